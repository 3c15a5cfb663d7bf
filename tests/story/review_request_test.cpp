// The store-review request over a floor-like scene: when it is due, that its buttons take taps
// only once it has opened, and that either answer ends it for good, written at once.
#include <gtest/gtest.h>

#include "platform/display/library.hpp"
#include "story/ReviewRequest.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

namespace {

// Sets a review request on a bare sprite with a popup stack, and replaces the outside services
// with counters and a flag. The request works on the fixture's own save object, so a test can
// change the review value between calls and read back what an answer stored. A test shows the
// popup, waits for the stack to report it as open, taps one of the two buttons, and then checks
// the counters, the save and whether the popup has left the sprite.
class ReviewRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::Library& lib = h.runtime().library();
        PopupView::bindClass(lib);
        floor->name = "floor";
        h.stage().addChild(floor);
        popup = lib.createAs<PopupView>("PopupView");
        popup->name = "popupView";
        floor->addChild(popup);
        popup->_init(floor.get());
        floor->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { popup->play_loop(); });
        ReviewRequest::Services s;
        s.library = &lib;
        s.clickManager = &clicks;
        s.saveData = &save;
        s.flush = [this] { ++flushes; };
        // Reads the flag at the time of the call, so a test can switch the adverts off and on
        // after the request has been built.
        s.sinsaCheck = [this] { return adsLoaded; };
        s.review = [this] { ++reviews; };
        request = std::make_unique<ReviewRequest>(floor.get(), popup.get(), s);
    }
    // The request goes first, then the click records still tied to the floor, while the click
    // manager and the floor both exist.
    void TearDown() override {
        request.reset();
        clicks.removeEventListenerAll(floor.get());
    }
    bool opened() {
        return h.stepUntil([&] { return popup->popupViewStatus == PopupViewStatus::SHOWING; }, 100);
    }

    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> floor = std::make_shared<pf::Sprite>();
    std::shared_ptr<PopupView> popup;
    std::unique_ptr<ReviewRequest> request;
    // With 1 the request is still open, and either answer turns it into 2; neither 0 nor 2 is ever
    // due.
    nlohmann::json save = {{"review", 1}};
    int flushes = 0, reviews = 0;
    bool adsLoaded = true;
};

TEST_F(ReviewRequestTest, DueOnDaysTwoAndFourOnlyWhileAskedAndAdvertsHaveLoaded) {
    for (int day = 0; day <= 7; ++day) EXPECT_EQ(request->isDue(day), day == 2 || day == 4) << "day " << day;
    adsLoaded = false;
    EXPECT_FALSE(request->showReviewPop(2));
    EXPECT_EQ(save["review"], 1) << "still due for a later visit";
    adsLoaded = true;
    save["review"] = 0;
    EXPECT_FALSE(request->isDue(2));
    save["review"] = 2;
    EXPECT_FALSE(request->isDue(4));
}

TEST_F(ReviewRequestTest, TheReviewButtonOpensThePageAndTakesThePopupOffAtOnce) {
    ASSERT_TRUE(request->showReviewPop(2));
    ASSERT_NE(floor->getChildByName("reviewPop"), nullptr);
    // Not tappable while it opens.
    h.step();
    // No click record exists yet, which is stronger than a button that is merely switched off.
    EXPECT_EQ(clicks.recordOf(floor->find("reviewPop.reviewView.reviewButton")), nullptr);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(h.tap("floor.reviewPop.reviewView.reviewButton"));
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(save["review"], 2);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(floor->getChildByName("reviewPop"), nullptr);
    EXPECT_EQ(request->reviewPop(), nullptr);
    // Day 2 would be due again, so the refusal comes from the stored 2.
    EXPECT_FALSE(request->showReviewPop(2));
}

TEST_F(ReviewRequestTest, CancelClosesWithItsAnimationAndEndsTheRequest) {
    ASSERT_TRUE(request->showReviewPop(4));
    ASSERT_TRUE(opened());
    // The picture is written only when the environment names a directory for it; otherwise the
    // test runs without that step.
    if (const char* dir = std::getenv("VELMORA_SHOTS")) {
        EXPECT_TRUE(h.backend().renderToPng(h.stage(), std::filesystem::path(dir) / "review_request_640x960.png"));
    }
    ASSERT_TRUE(h.tap("floor.reviewPop.reviewView.cancelButton"));
    EXPECT_EQ(reviews, 0);
    EXPECT_EQ(save["review"], 2);
    EXPECT_EQ(flushes, 1);
    // Unlike the review button, cancel leaves the popup on the floor until its closing animation
    // has run, so the removal has to be waited for.
    ASSERT_TRUE(h.stepUntil([&] { return request->reviewPop() == nullptr; }, 100));
    EXPECT_EQ(floor->getChildByName("reviewPop"), nullptr);
}

}  // namespace
