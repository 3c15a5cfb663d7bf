#pragma once
// The reply choice view: up to three labelled replies, optionally against a time limit with a
// shrinking bar; reports "1" to "3" for the tapped reply or "0" when time ran out.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {
class MovieClip;
}
class AnimationController;
class MyClickManager;
class SoundMaster;

class SelectController {
public:
    static constexpr int TIME_LIMIT = 240;

    // The scene passes the app's click manager and sound table (sound may be null: silent).
    SelectController(pf::MovieClip* selectMC, pf::MovieClip* talkAriaMC, MyClickManager& clickManager,
                     SoundMaster* soundMaster);
    ~SelectController();
    SelectController(const SelectController&) = delete;
    SelectController& operator=(const SelectController&) = delete;

    // Entries 1 to 3 are the labels; entry 0 is a placeholder and never shown.
    void startShowSelectView(const std::vector<std::string>& selectArray, bool timeLimit = false);
    void play_loop();

    // Stays set between uses: called at every close with "0" to "3".
    std::function<void(const std::string&)> finishAnimationFunc;

    pf::MovieClip* selectView;
    int selectNo = 1;

    bool isCounting() const { return counting_; }
    int count() const { return count_; }

private:
    void onTap(int key);
    void setChoicesTappable(bool on);
    // Tappable and at full lightness, or untappable and greyed.
    void setChoicesReady(bool ready);
    void drawBar();
    void afterOpen();
    void startClose();
    void afterClose();
    void playSE(const char* name);
    void stopSE(const char* name);

    pf::MovieClip* talkAria_;
    MyClickManager& clicks_;
    SoundMaster* sound_;
    std::unique_ptr<AnimationController> viewAnime_;
    std::array<std::unique_ptr<AnimationController>, 3> choiceAnime_;
    std::array<pf::MovieClip*, 3> choices_{};
    bool counting_ = false;
    bool timed_ = false;
    int shown_ = 0;  // replies shown by the last opening
    int count_ = 0;
};
