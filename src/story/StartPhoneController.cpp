#include "story/StartPhoneController.hpp"

#include "platform/core/trace.hpp"
#include "system/AnimationController.hpp"

StartPhoneController::StartPhoneController(pf::MovieClip* phonePop, const TalkScroll::Services& services)
    : phonePop_(phonePop) {
    if (phonePop_) talkView_ = phonePop_->findAs<TalkScroll>("phoneView.talkView");
    if (talkView_) {
        talkView_->setup(services);
        if (talkView_->leftButton) talkView_->leftButton->visible = false;
    } else {
        pf::trace("StartPhoneController: no chat list phoneView.talkView");
    }
    anime_ = std::make_unique<AnimationController>(phonePop_, phonePop_);
}

StartPhoneController::~StartPhoneController() = default;

// The callback is moved out before the call, so it may set a new finishFunc without having it
// wiped afterwards.
void StartPhoneController::finish() {
    auto fn = std::move(finishFunc);
    finishFunc = nullptr;
    if (fn) fn();
}

void StartPhoneController::startShowPhonePop() {
    // Set at the start of the opening, so a second post during the animation does not start it
    // again.
    isShow = true;
    anime_->finishFunc = [this] { finish(); };
    anime_->startAnimation("startShowStartPhone");
    if (talkView_) {
        talkView_->visible = true;
        talkView_->initScroll();
    }
}

void StartPhoneController::startClosePhonePop() {
    anime_->finishFunc = [this] {
        // Cleared before finish(), so the callback already finds the popup closed.
        isShow = false;
        finish();
    };
    anime_->startAnimation("startCloseStartPhone");
}

void StartPhoneController::addTalkCell(const std::string& nameString, const std::string& bodyString) {
    if (!isShow) startShowPhonePop();
    if (talkView_) talkView_->setCell(nameString, bodyString);
}

void StartPhoneController::play_loop() {
    if (talkView_) talkView_->play_loop();
    anime_->play_loop();
}
