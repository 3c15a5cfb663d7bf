#include "scenario/SkipViewController.hpp"

#include "platform/core/trace.hpp"
#include "scenario/SceneKit.hpp"
#include "system/AdFacade.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

// The lambdas keep the raw unit pointer, so the unit must outlive the returned Ads. With a null
// unit both stay empty, and showing or closing the popup skips them.
SkipViewController::Ads SkipViewController::Ads::forUnit(std::function<bool()> sinsaCheck, AdUnitFacade* unit) {
    Ads ads;
    ads.sinsaCheck = std::move(sinsaCheck);
    if (unit) {
        ads.start = [unit](pf::DisplayObjectContainer* place) { unit->_start(place); };
        ads.stop = [unit] { unit->_stop(); };
    }
    return ads;
}

SkipViewController::SkipViewController(PopupView* popupView, pf::MovieClip* skipView, MyClickManager* clickManager,
                                       Ads ads)
    : popupView_(popupView), skipView_(skipView), clickManager_(clickManager), ads_(std::move(ads)) {
    if (!skipView_) {
        pf::trace("skip: no skip view");
        return;
    }
    skipView_->addFrameScript(2, guarded(alive_, [this] {
        if (advertPending_) startAdvert();
    }));
    cancelButton_ = skipView_->find("cancelButton");
    if (cancelButton_ && clickManager_) {
        cancelButtonAlive_ = cancelButton_->weak_from_this();
        clickManager_->addEventListener(cancelButton_,
                                        ClickHandler(pf::ListenerKey{this, "onCancel"},
                                                     guarded(alive_, [this](pf::Event&) { onCancel(); })));
    }
}

SkipViewController::~SkipViewController() {
    *alive_ = false;
    if (clickManager_ && cancelButtonAlive_.lock()) clickManager_->removeEventListener(cancelButton_);
}

void SkipViewController::onCancel() {
    // cancelFunc is emptied before the call, so a callback that sets a new one does not lose it.
    auto fn = std::move(cancelFunc);
    cancelFunc = nullptr;
    if (fn) fn();
}

void SkipViewController::showSkipView() {
    if (!skipView_) return;
    if (popupView_) popupView_->pushNewView(skipView_);
    else skipView_->visible = true;
    auto* adBack = skipView_->find("adBack");
    const bool allowed = ads_.sinsaCheck && ads_.sinsaCheck();
    if (adBack) adBack->visible = allowed;
    if (!allowed) return;
    // An opening popup stands in its place only from its first opening frame on.
    if (popupView_ && skipView_->totalFrames() > 1) advertPending_ = true;
    else startAdvert();
}

void SkipViewController::startAdvert() {
    advertPending_ = false;
    if (ads_.start) ads_.start(dynamic_cast<pf::DisplayObjectContainer*>(skipView_->find("ad")));
}

void SkipViewController::closeSkipView() {
    advertPending_ = false;
    if (popupView_) popupView_->popView();
    else if (skipView_) skipView_->visible = false;
    if (ads_.stop) ads_.stop();
}

void SkipViewController::foreground() {
    if (!skipView_) return;
    if (auto* parent = skipView_->parent()) parent->setChildIndex(skipView_, parent->numChildren() - 1);
}
