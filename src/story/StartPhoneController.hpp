#pragma once
// The day opening's phone popup: opens when the opening talk posts a chat message (or asks
// for it), shows the posts in a chat list, and closes when the talk says so. Its one-shot
// finishFunc runs once after each opening or closing, cleared before the call.
#include <memory>
#include <string>

#include "scenario/TalkManager.hpp"
#include "story/TalkScroll.hpp"

class AnimationController;

class StartPhoneController : public TalkPhonePopup {
public:
    // What it uses of its scene's services is what its chat list uses.
    StartPhoneController(pf::MovieClip* phonePop, const TalkScroll::Services& services);
    StartPhoneController(pf::MovieClip* phonePop, const SceneServices& services)
        : StartPhoneController(phonePop, TalkScroll::Services::from(services)) {}
    ~StartPhoneController() override;

    void startShowPhonePop() override;
    void startClosePhonePop() override;
    void addTalkCell(const std::string& nameString, const std::string& bodyString) override;
    void play_loop();

    bool isShow = false;
    pf::MovieClip* phonePop() const { return phonePop_; }
    TalkScroll* talkView() const { return talkView_; }

private:
    void finish();

    pf::MovieClip* phonePop_;
    TalkScroll* talkView_ = nullptr;
    std::unique_ptr<AnimationController> anime_;
};
