#include "story/ReviewRequest.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SaveValue.hpp"

namespace {
// These numbers are stored in the save, so changing them would misread saves already written.
constexpr int REVIEW_DUE = 1;
constexpr int REVIEW_ANSWERED = 2;
}  // namespace

ReviewRequest::ReviewRequest(pf::DisplayObjectContainer* floorScene, PopupView* popup, Services services)
    : floor_(floorScene), popupView_(popup), s_(std::move(services)) {}

ReviewRequest::~ReviewRequest() {
    // A request destroyed while its clip is showing must not leave it on the floor.
    if (reviewPop_ && reviewPop_->parent()) reviewPop_->parent()->removeChild(reviewPop_.get());
}

bool ReviewRequest::isDue(int dayCount) const {
    if (dayCount != 2 && dayCount != 4) return false;
    if (!s_.saveData || readInt(*s_.saveData, "review") != REVIEW_DUE) return false;
    // An empty sinsaCheck counts as not due.
    return s_.sinsaCheck && s_.sinsaCheck();
}

bool ReviewRequest::showReviewPop(int dayCount) {
    if (reviewPop_ || !isDue(dayCount) || !floor_ || !popupView_) return false;
    if (!s_.library || !s_.library->has("ReviewPop")) {
        pf::trace("ReviewRequest: the library has no ReviewPop");
        return false;
    }
    reviewPop_ = s_.library->createAs<pf::MovieClip>("ReviewPop");
    if (!reviewPop_) return false;
    reviewPop_->name = "reviewPop";
    // Beside the popup stack (its views share its parent), just under it.
    floor_->addChildAt(reviewPop_, floor_->getChildIndex(popupView_) >= 0 ? floor_->getChildIndex(popupView_) : floor_->numChildren());
    popupView_->pushNewView(reviewPop_.get());
    popupView_->finishAnimationFunction = guarded(alive_, [this] { finishShowReviewView(); });
    return true;
}

void ReviewRequest::finishShowReviewView() {
    if (!reviewPop_ || !s_.clickManager) return;
    registerTap(s_.clickManager, reviewPop_->find("reviewView.reviewButton"), alive_, [this] { onReviewButton(); });
    registerTap(s_.clickManager, reviewPop_->find("reviewView.cancelButton"), alive_, [this] { onCancelReviewButton(); });
}

void ReviewRequest::onReviewButton() {
    if (!reviewPop_) return;
    popupView_->popView(false);
    if (s_.review) s_.review();
    startCloseReviewView();
    // No closing segment runs: the clip leaves the floor now.
    finishCloseReviewView();
}

void ReviewRequest::onCancelReviewButton() {
    if (!reviewPop_) return;
    popupView_->popView();
    startCloseReviewView();
    popupView_->finishAnimationFunction = guarded(alive_, [this] { finishCloseReviewView(); });
}

void ReviewRequest::startCloseReviewView() {
    if (reviewPop_ && s_.clickManager) {
        // The listeners go first, so a second tap during the closing does not run a handler again.
        if (auto* b = reviewPop_->find("reviewView.reviewButton")) s_.clickManager->removeEventListener(b);
        if (auto* b = reviewPop_->find("reviewView.cancelButton")) s_.clickManager->removeEventListener(b);
    }
    // Cancel counts as an answer too: isDue wants exactly 1, so 2 ends the request on day 4 as
    // well.
    if (s_.saveData) (*s_.saveData)["review"] = REVIEW_ANSWERED;
    // Written now, so an app that ends before its next save does not ask again.
    if (s_.flush) s_.flush();
}

void ReviewRequest::finishCloseReviewView() {
    // A second call finds no clip and does nothing.
    if (!reviewPop_) return;
    if (reviewPop_->parent()) reviewPop_->parent()->removeChild(reviewPop_.get());
    reviewPop_.reset();
}
