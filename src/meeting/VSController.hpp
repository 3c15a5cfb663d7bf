/*
 * Declares the debate's two controllers and the state each keeps between calls. VSController holds
 * the current roll in roll_ and lends it out through vsTextRollCon(), and the roll offers
 * finishFunc as its slot for a callback. Both classes have a play_loop() and their own paused
 * flag. Display objects, script data and services arrive as plain pointers that neither class
 * owns, so they must stay valid while in use.
 */
#pragma once
// The statement-biting debate: intro cards, then a roll of up to three two-speaker exchanges
// during which the player bites the weak statement; one of four outcome talks goes back to
// the talk engine. VSTextRollController types the exchanges; VSController runs the game.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario/MeetingControllers.hpp"
#include "scenario/ScriptValue.hpp"

class AnimationController;
class MyClickManager;
class MyFileObjectManager;
class PopupView;
class Pro;
class SoundMaster;
class TextWrite;
namespace pf {
class DisplayObject;
class DisplayObjectContainer;
class Library;
class MovieClip;
class TextField;
}  // namespace pf

class VSTextRollController {
public:
    using Json = ScriptValue::Json;
    static constexpr int MAX_EXCHANGES = 3;
    static constexpr int FIRST_PAUSE = 24;
    static constexpr int SECOND_PAUSE = 48;

    VSTextRollController(pf::MovieClip* vsMC, const Json* object, pf::DisplayObject* biteButton,
                         pf::MovieClip* fastButton);
    // Defined out of line because the unique_ptr members point to classes that are only declared
    // here, and deleting those needs the full types.
    ~VSTextRollController();
    // False (with a trace line) when the roll list cannot be played; nothing starts then.
    bool startVSAnime();
    bool retryVSAnime();
    void play_loop();
    int getTalkNo() const { return talkNo_; }
    void setTextSpeed(int speed);
    // Pausing sets a flag rather than counting, so one replayVSAnime() undoes two pauses.
    void pauseVSAnime() { paused_ = true; }
    void replayVSAnime() { paused_ = false; }
    void getTextWriteInfo(const std::string& arg);

    bool isDecide = false;
    bool isFast = false;
    std::function<void()> finishFunc;
    int delayCount() const { return delayCount_; }

private:
    bool start(bool retry);
    bool checkList() const;
    void firstTalk();
    void secondTalk();
    void nextText();
    void closeTalk();
    void afterClose();
    void setMarks();
    pf::TextField* field(int speaker) const;

    pf::MovieClip* clip_;
    const Json* list_;
    pf::DisplayObject* biteButton_;
    pf::MovieClip* fastButton_;
    std::unique_ptr<TextWrite> writer1_, writer2_;
    std::unique_ptr<AnimationController> wait_;
    // Starts at -1, which is no valid index, while talkNo_ starts at 1, so getTalkNo() returns 1
    // even before a start.
    int position_ = -1;
    int speaker_ = 0;
    int talkNo_ = 1;
    int delayCount_ = 0;
    int speed_ = 3;
    bool paused_ = false;
};

class VSController : public TalkVS {
public:
    using Json = ScriptValue::Json;
    static constexpr int detailNo = 4;
    // Passed by value and kept as s_, so the struct may be a temporary but the objects behind its
    // pointers may not. A pointer left unset is null.
    struct Services {
        MyClickManager* clickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        const pf::Library* library = nullptr;
        MyFileObjectManager* foManager = nullptr;
        Pro* pro = nullptr;
        pf::DisplayObjectContainer* scene = nullptr;  // where the detail card goes on day 1
    };

    VSController(pf::DisplayObject* noTouch, std::vector<pf::MovieClip*> MCs, pf::MovieClip* vsAnime,
                 pf::DisplayObject* button, pf::MovieClip* biteAnime, PopupView* popupView, pf::MovieClip* fastButton,
                 Services services);
    ~VSController() override;
    void play_loop();
    void startShowVSAnime(int arrayNo, int charaNo, int succeedNo) override;
    void startVS() override;
    void retryVSAnime(int arrayNo, int charaNo, int succeedNo) override;
    void hideVSView() override;
    // While a popup lies over the meeting the roll holds still.
    void setPaused(bool paused);

    int dayCount = 1;
    int arrayNo = 0;
    int succeedNo = 1;
    int animeIndex = 0;
    // Null while no roll exists. The pointer dangles once roll_ is replaced or reset, so fetch it
    // anew instead of storing it.
    VSTextRollController* vsTextRollCon() const { return roll_.get(); }

private:
    const Json* debate() const;
    const Json* outcome(int i) const;
    void runRoll(bool retry);
    void startNextShowVSAnime();
    void finishDetailView();
    void onBiteButton();
    void downFastButton();
    void finishBiteAnime();
    void finishTalk();
    void report(const Json* list, bool flag);

    pf::DisplayObject* noTouch_;
    std::vector<pf::MovieClip*> animeMCs_;
    std::vector<std::unique_ptr<AnimationController>> animeCons_;
    pf::MovieClip* vsAnime_;
    pf::DisplayObject* button_;
    pf::MovieClip* biteAnime_;
    PopupView* popupView_;
    pf::MovieClip* fastButton_;
    Services s_;
    std::shared_ptr<pf::MovieClip> detailView_;
    std::unique_ptr<AnimationController> biteWait_;
    std::unique_ptr<VSTextRollController> roll_;
    bool paused_ = false;
    // A callback holding a copy of this shared_ptr can still read the flag after the controller is
    // gone, without touching the controller itself.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
