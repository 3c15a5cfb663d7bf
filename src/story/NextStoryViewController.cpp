#include "story/NextStoryViewController.hpp"

#include "platform/text/text_field.hpp"
#include "scenario/SceneKit.hpp"
#include "system/AdFacade.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SoundMaster.hpp"

NextStoryViewController::NextStoryViewController(pf::MovieClip* clip, PopupView* popup, Services services)
    : nextStoryAnime(clip), popupView(popup), services_(std::move(services)) {
    viewAnimeCon = std::make_unique<AnimationController>(nullptr, clip);
    if (!clip) return;
    closeButton_ = clip->getChildByName("closeButton");
    detailText_ = dynamic_cast<pf::TextField*>(clip->getChildByName("detailText"));
    isText = detailText_ != nullptr;
    registerTap(services_.clickManager, closeButton_, alive_, [this] { onCloseButton(); });
}

// The click manager may be gone before the scene's parts (it holds them weakly and forgets
// dropped objects), so nothing is taken off it here; the handler checks it is still wanted.
NextStoryViewController::~NextStoryViewController() = default;

void NextStoryViewController::play_loop() { viewAnimeCon->play_loop(); }

void NextStoryViewController::startShowAnimation(const std::string& text) {
    if (!nextStoryAnime || !popupView) return;
    // One rule for where it stands: the bottom offset, at every opening.
    nextStoryAnime->y = services_.marginY;
    nextStoryAnime->mouseEnabled = false;
    nextStoryAnime->mouseChildren = false;
    if (closeButton_) closeButton_->visible = false;
    popupView->finishAnimationFunction = guarded(alive_, [this] { finishShowAnimation(); });
    popupView->pushNewView(nextStoryAnime, true);
    if (detailText_) {
        detailText_->setText(text);
        detailText_->visible = false;
    }
    if (services_.soundMaster) services_.soundMaster->playSE("getItem");
    sinsaCheck = services_.sinsaCheck && services_.sinsaCheck();
    if (auto* adBack = nextStoryAnime->getChildByName("adBack")) adBack->visible = sinsaCheck;
}

void NextStoryViewController::finishShowAnimation() {
    if (sinsaCheck && services_.rectangle) services_.rectangle->_start(nextStoryAnime->getChildByName("ad"));
    viewAnimeCon->finishFunc = guarded(alive_, [this] { finishShowTitle(); });
    viewAnimeCon->startAnimationWithNumber(11);
}

void NextStoryViewController::finishShowTitle() {
    nextStoryAnime->mouseEnabled = true;
    nextStoryAnime->mouseChildren = true;
    if (closeButton_) closeButton_->visible = true;
    if (detailText_) detailText_->visible = true;
}

void NextStoryViewController::onCloseButton() {
    if (services_.soundMaster) services_.soundMaster->playSE("click");
    if (popupView) popupView->popView(true);
    finishCloseAnimation();
}

void NextStoryViewController::finishCloseAnimation() {
    if (nextStoryAnime) nextStoryAnime->visible = false;
    if (services_.rectangle) services_.rectangle->_stop();
    if (finishCloseFunc) {
        // Taken out and cleared before the call: it runs once, and the callback may set a new
        // finishCloseFunc or destroy this object, since no member is read after fn().
        auto fn = std::move(finishCloseFunc);
        finishCloseFunc = nullptr;
        fn();
    }
}
