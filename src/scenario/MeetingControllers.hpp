#pragma once
// The meeting's controllers as the talk engine drives them. The meeting scenes build the real
// ones (suspicion meter, opinion choice, evidence and witness pickers, debate) and hand them to
// the engine; the engine opens them and takes the answer through their one-shot callbacks.
// None of them knows right from wrong answers: the script and the engine decide.
#include <functional>

#include "scenario/ScriptValue.hpp"

namespace pf {
class MovieClip;
}

// Suspicion meter.
class TalkGiwaku {
public:
    virtual ~TalkGiwaku() = default;
    // Stores a signed change; applied by the next startChangeGiwakuAnime.
    virtual void setGiwakuDistance(int value) = 0;
    // Applies and animates the stored change; finishFunc runs once when the effect ends.
    virtual void startChangeGiwakuAnime() = 0;

    int giwakuValue = 0;
    pf::MovieClip* giwakuMeter = nullptr;
    std::function<void()> finishFunc;
};

// Agree / oppose / ignore; finishFunc gets the button 1 to 3.
class TalkIken {
public:
    virtual ~TalkIken() = default;
    virtual void startShowIkenView() = 0;
    std::function<void(int)> finishFunc;
};

// Evidence picker; finishFunc gets the presented item number.
class TalkShowItem {
public:
    virtual ~TalkShowItem() = default;
    virtual void startShowItemView() = 0;
    std::function<void(int)> finishFunc;
};

// Witness picker; startFunc when it starts closing, finishFunc with the chosen character.
class TalkCharaSelect {
public:
    virtual ~TalkCharaSelect() = default;
    virtual void startShowCharaSelect() = 0;
    std::function<void()> startFunc;
    std::function<void(int)> finishFunc;
};

// Statement-biting debate; finishFunc gets the list that follows and whether the roll ran out.
class TalkVS {
public:
    virtual ~TalkVS() = default;
    virtual void startShowVSAnime(int arrayNo, int charaNo, int succeedNo) = 0;
    virtual void startVS() = 0;
    virtual void retryVSAnime(int arrayNo, int charaNo, int succeedNo) = 0;
    // Takes the debate off the screen (a bad end that starts from a retry).
    virtual void hideVSView() {}
    std::function<void(const ScriptValue::Json*, bool)> finishFunc;
};
