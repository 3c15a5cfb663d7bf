// The story-advanced popup: closable only once its title has played, with a one-shot close.
#include <gtest/gtest.h>

#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "story/NextStoryViewController.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

namespace {

// Puts a popup clip and the popup stack on one sprite, hands both to the view controller, and
// ticks stack and controller from that sprite's frame listener. A test therefore only opens the
// controller and steps the harness. Both tests then probe the close button by hit test and check
// the text field once the button can be reached.
class NextStoryTest : public ::testing::Test {
protected:
    NextStoryTest() {
        pf::Library& lib = h.runtime().library();
        PopupView::bindClass(lib);
        scene = std::make_shared<pf::Sprite>();
        scene->name = "scene";
        h.stage().addChild(scene);
        clip = lib.createAs<pf::MovieClip>("NextStoryAnime");
        clip->name = "pop";
        clip->visible = false;
        scene->addChild(clip);
        popup = lib.createAs<PopupView>("PopupView");
        popup->name = "popupView";
        scene->addChild(popup);
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) {
            popup->play_loop();
            if (con) con->play_loop();
        });
        NextStoryViewController::Services s;
        s.clickManager = &clicks;
        s.marginY = 89;
        con = std::make_unique<NextStoryViewController>(clip.get(), popup.get(), s);
    }
    // Probes the centre of the button in stage coordinates: bounds at x 100 with width 80 are
    // tested at x 140. A hit on a part inside the button counts too; a hit on anything else gives
    // false.
    bool closable() {
        pf::DisplayObject* b = clip->getChildByName("closeButton");
        pf::Rect r = b->getBounds(&h.stage());
        pf::DisplayObject* got = h.stage().hitTestPoint(r.x + r.width / 2, r.y + r.height / 2);
        auto* c = dynamic_cast<pf::DisplayObjectContainer*>(b);
        return got == b || (got && c && c->contains(got));
    }

    // Members are destroyed in reverse order, so con goes before the stack, clip and click manager
    // whose raw pointers it was given.
    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> scene;
    std::shared_ptr<pf::MovieClip> clip;
    std::shared_ptr<PopupView> popup;
    std::unique_ptr<NextStoryViewController> con;
};

TEST_F(NextStoryTest, ClosableOnlyAfterTheTitleAndTheCallbackRunsOnce) {
    int closed = 0;
    con->startShowAnimation();
    con->finishCloseFunc = [&] { ++closed; };
    EXPECT_EQ(clip->y, 89);  // the bottom offset, at every opening
    auto* text = dynamic_cast<pf::TextField*>(clip->getChildByName("detailText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "");
    EXPECT_FALSE(text->visible);
    int frames = 0;
    // The limit of 100 turns a popup that never becomes closable into a failed check instead of an
    // endless loop. Stopping at the first closable frame lets the check for frame 30 catch a
    // button that opens too early.
    while (!closable() && frames < 100) {
        h.step();
        ++frames;
    }
    EXPECT_EQ(clip->currentFrame(), 30);
    EXPECT_TRUE(text->visible);
    ASSERT_TRUE(h.tap("scene.pop.closeButton"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(clip->visible);
    // A second close without a new callback calls nothing.
    con->onCloseButton();
    EXPECT_EQ(closed, 1);
}

TEST_F(NextStoryTest, TheTextShowsWithTheCloseButton) {
    con->startShowAnimation("The drain was blocked.");
    auto* text = dynamic_cast<pf::TextField*>(clip->getChildByName("detailText"));
    EXPECT_FALSE(text->visible);
    ASSERT_TRUE(h.stepUntil([&] { return closable(); }, 100));
    EXPECT_TRUE(text->visible);
    EXPECT_EQ(text->text(), "The drain was blocked.");
}

}  // namespace

namespace {

// Both popups keep their plate (and its title) once the title has played, where the reader
// reads the story text and looks for the close button.
class PopupPlate : public ::testing::TestWithParam<const char*> {};

TEST_P(PopupPlate, StandsOpaqueOnceTheTitleHasPlayed) {
    vt::Harness h;
    pf::Library& lib = h.runtime().library();
    PopupView::bindClass(lib);
    auto scene = std::make_shared<pf::Sprite>();
    h.stage().addChild(scene);
    auto clip = lib.createAs<pf::MovieClip>(GetParam());
    scene->addChild(clip);
    auto popup = lib.createAs<PopupView>("PopupView");
    scene->addChild(popup);
    MyClickManager clicks{-0.3};
    NextStoryViewController::Services s;
    s.clickManager = &clicks;
    NextStoryViewController con(clip.get(), popup.get(), s);
    scene->addEventListener(pf::ev::ENTER_FRAME, [&](pf::Event&) {
        popup->play_loop();
        con.play_loop();
    });
    con.startShowAnimation("Find the camera.");
    auto* close = clip->getChildByName("closeButton");
    ASSERT_TRUE(h.stepUntil([&] { return close->visible && clip->currentFrame() == 30; }, 100));
    h.step(3);
    auto* plate = clip->getChildByName("plate");
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(plate->visible);
    EXPECT_EQ(plate->alpha, 1);
}

INSTANTIATE_TEST_SUITE_P(Room, PopupPlate, ::testing::Values("NextStoryAnime", "EmptyRoomAnime"));

}  // namespace
