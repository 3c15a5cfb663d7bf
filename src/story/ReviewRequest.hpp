#pragma once
// The store-review request of the floor map: once per player, on days 2 and 4, while the save
// key `review` is 1 (due) and an advert page has loaded, a `ReviewPop` is laid over the floor;
// either of its buttons ends the request for good (`review` 2). The floor scene holds one and
// calls showReviewPop after its chapter title card.
//
// What is hard: the clip leaves the floor on both paths, at once after the review button
// (which drops it without a closing animation) and at the end of the closing after cancel.
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

class MyClickManager;
class PopupView;
namespace pf {
class DisplayObjectContainer;
class Library;
class MovieClip;
}  // namespace pf

class ReviewRequest {
public:
    struct Services {
        const pf::Library* library = nullptr;
        MyClickManager* clickManager = nullptr;
        nlohmann::json* saveData = nullptr;
        std::function<void()> flush;
        std::function<bool()> sinsaCheck;
        std::function<void()> review;  // opens the store-review page in the browser
    };

    ReviewRequest(pf::DisplayObjectContainer* floorScene, PopupView* popup, Services services);
    ~ReviewRequest();
    ReviewRequest(const ReviewRequest&) = delete;
    ReviewRequest& operator=(const ReviewRequest&) = delete;

    // Whether the request is due on this day.
    bool isDue(int dayCount) const;
    // Shows it when due; true when it was shown.
    bool showReviewPop(int dayCount);
    void finishShowReviewView();
    void onReviewButton();
    void onCancelReviewButton();
    void startCloseReviewView();
    void finishCloseReviewView();

    pf::MovieClip* reviewPop() const { return reviewPop_.get(); }

private:
    pf::DisplayObjectContainer* floor_;
    PopupView* popupView_;
    Services s_;
    std::shared_ptr<pf::MovieClip> reviewPop_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
