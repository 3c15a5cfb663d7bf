// The popup stack and animation waits on the headless runtime: views follow the frame
// layout "1 stops, 2..13 open (13 stops), 14..20 close (20 stops)", and the owner scene
// drives play_loop from its frame handler as the game does.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "support/harness/harness.hpp"
#include "system/AnimationController.hpp"
#include "system/PopupView.hpp"

namespace {

using Log = std::vector<std::string>;

// With the defaults the clip rests on frame 1, opens over 2 to 13 and closes over 14 to 20. The
// close label follows the open stop, so another openStop moves both parts together.
std::shared_ptr<pf::MovieClip> makeView(const std::string& name, int frames = 20, int openStop = 13) {
    pf::FrameAction stop;
    stop.kind = pf::FrameAction::Kind::Stop;
    auto v = std::make_shared<pf::MovieClip>();
    v->name = name;
    v->setTotalFrames(frames);
    v->addFrameAction(1, stop);
    // A clip with one frame has no segments, so it needs only the stop on frame 1.
    if (frames > 1) {
        v->addFrameAction(openStop, stop);
        v->addFrameAction(frames, stop);
    }
    v->addLabel("open", 2);
    v->addLabel("close", openStop + 1);
    auto face = std::make_shared<pf::Shape>();
    face->fillRect({0, 0, 200, 100}, 0xDDDDDD);
    v->addChild(face);
    return v;
}

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class is bound before createAs asks the library for a PopupView.
        PopupView::bindClass(h.runtime().library());
        scene = std::make_shared<pf::Sprite>();
        h.stage().addChild(scene);
        popup = h.runtime().library().createAs<PopupView>("PopupView");
        popup->name = "popupView";
        // The popup and the views are children of the same scene, which pushNewView requires: it
        // refuses a view with another parent.
        scene->addChild(popup);
        a = add(makeView("a"));
        b = add(makeView("b"));
        // The popup notices the end of a segment only through play_loop, so it has to be called on
        // each frame.
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { popup->play_loop(); });
        h.step();  // code-built views settle on their stopped frame 1
    }

    std::shared_ptr<pf::MovieClip> add(std::shared_ptr<pf::MovieClip> v) {
        scene->addChild(v);
        return v;
    }
    // n is the total length of the log, not the number of new entries; a test that has already
    // logged one waits for 2. The result is false when the frame limit comes first.
    bool stepUntilLogged(std::size_t n, int maxFrames = 120) {
        return h.stepUntil([&] { return log.size() >= n; }, maxFrames);
    }
    // The last child is drawn on top. The view must be last and the popup directly below it, so
    // that its backdrop covers the rest of the scene and not the view.
    bool onTop(const pf::DisplayObject& view) const {
        int n = scene->numChildren();
        return scene->getChildIndex(&view) == n - 1 && scene->getChildIndex(popup.get()) == n - 2;
    }
    // Raw pointers in queue order, the bottom view first, used only for comparing.
    std::vector<pf::MovieClip*> stack() const {
        std::vector<pf::MovieClip*> out;
        for (auto& v : popup->viewQueue) out.push_back(v.get());
        return out;
    }
    // Gives entries such as "a@13", which record the frame a view was on when its callback ran.
    std::string at(const pf::MovieClip& v) const { return v.name + "@" + std::to_string(v.currentFrame()); }

    vt::Harness h;
    std::shared_ptr<pf::Sprite> scene;
    std::shared_ptr<PopupView> popup;
    std::shared_ptr<pf::MovieClip> a, b;
    Log log;
};

TEST_F(PopupTest, LibraryPopupStartsHiddenOverTheCentreWithItsBackdrop) {
    EXPECT_FALSE(popup->visible);
    EXPECT_FALSE(popup->mouseChildren);
    EXPECT_EQ(popup->x, 320);
    EXPECT_EQ(popup->y, 480);
    // The cast gives null both when the child is missing and when it is no MovieClip, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<pf::MovieClip*>(popup->getChildByName("background")), nullptr);
    EXPECT_EQ(popup->popupViewStatus, PopupViewStatus::NOT_SHOWING);
}

// Each callback starts the next segment and then sets the callback for it, replacing
// finishAnimationFunction while it is being called. The replacement must survive the return of the
// running one, or the chain would stop after its first entry.
TEST_F(PopupTest, OpenAndCloseInOrderWithCallbacksThatStartTheNextSegment) {
    popup->pushNewView(a.get());
    EXPECT_EQ(popup->popupViewStatus, PopupViewStatus::START_ANIMATION);
    EXPECT_TRUE(popup->visible);
    EXPECT_TRUE(onTop(*a));
    popup->finishAnimationFunction = [this] {
        log.push_back("opened " + at(*a) + " " + popup->popupViewStatus);
        popup->pushNewView(b.get());
        popup->finishAnimationFunction = [this] {
            log.push_back("opened " + at(*b));
            popup->popView();
            // The status changes within popView itself, before the next frame runs.
            EXPECT_EQ(popup->popupViewStatus, PopupViewStatus::CLOSE_ANIMATION);
            popup->finishAnimationFunction = [this] {
                // The lower view is still up, yet the status reads "notShowing".
                log.push_back("closed " + at(*b) + " " + popup->popupViewStatus + (b->visible ? " b shown" : "") +
                              (a->visible && onTop(*a) ? " a on top" : ""));
                // a is the last view, so closing it empties the stack and hides the popup as well.
                popup->popView();
                popup->finishAnimationFunction = [this] { log.push_back("closed " + at(*a)); };
            };
        };
    };
    // Four segments end in turn: a opens, b opens, b closes, a closes.
    ASSERT_TRUE(stepUntilLogged(4));
    // The third entry has no "b shown", so b was already hidden and a back on top when the
    // callback ran.
    EXPECT_EQ(log, (Log{"opened a@13 showing", "opened b@13", "closed b@20 notShowing a on top", "closed a@20"}));
    EXPECT_TRUE(popup->viewQueue.empty());
    EXPECT_FALSE(popup->visible);
    EXPECT_FALSE(a->visible);
    // A callback serves one segment; after the last one nothing is left to be called again.
    EXPECT_FALSE(popup->finishAnimationFunction);
    EXPECT_TRUE(h.traces().contains(PopupView::TRACE_ANIMATION_END));
}

// The backdrop shades the scene under one view, and more lightly a view under another, so
// what the lower view shows (a chat's question under its reply choices) stays readable.
TEST_F(PopupTest, AViewOverAnotherShadesTheOneBelowLightly) {
    auto* bg = dynamic_cast<pf::MovieClip*>(popup->getChildByName("background"));
    ASSERT_NE(bg, nullptr);
    popup->pushNewView(a.get(), false);
    EXPECT_EQ(bg->currentFrame(), 1);
    popup->pushNewView(b.get());
    EXPECT_EQ(bg->currentFrame(), 2);
    ASSERT_TRUE(h.stepUntil([&] { return popup->popupViewStatus == PopupViewStatus::SHOWING; }, 60));
    popup->popView();  // b closes with its segment
    EXPECT_EQ(bg->currentFrame(), 2);
    ASSERT_TRUE(h.stepUntil([&] { return popup->viewQueue.size() == 1; }, 60));
    EXPECT_EQ(bg->currentFrame(), 1);
    popup->pushNewView(b.get(), false);
    popup->popView(false);
    EXPECT_EQ(bg->currentFrame(), 1);
}

struct ImmediateCase {
    const char* name;
    // Brings the stack to the state under test; the views are a (20 frames) and one (1 frame).
    std::function<void(PopupView&, pf::MovieClip& a, pf::MovieClip& one, vt::Harness&)> act;
    bool popupVisible;
    std::size_t stackSize;
};

void PrintTo(const ImmediateCase& c, std::ostream* os) { *os << c.name; }

// Covers the pushes and pops that take effect at once, with no segment to wait for.
class ImmediateTest : public PopupTest, public ::testing::WithParamInterface<ImmediateCase> {};

TEST_P(ImmediateTest, NoSegmentAndNoCallback) {
    auto one = add(makeView("one", 1));
    h.step();
    int calls = 0;
    GetParam().act(*popup, *a, *one, h);
    // Set only after the action is over, so a call would mean that a segment was still running. 40
    // frames are more than the 20 of the longest view.
    popup->finishAnimationFunction = [&] { ++calls; };
    h.step(40);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(popup->animationView, nullptr);
    EXPECT_EQ(popup->visible, GetParam().popupVisible);
    EXPECT_EQ(popup->viewQueue.size(), GetParam().stackSize);
}

// Plays the opening to its end without a callback; a null animationView marks that end. With the
// default view it leaves v on frame 13.
void openFully(PopupView& p, pf::MovieClip& v, vt::Harness& h) {
    p.pushNewView(&v);
    h.stepUntil([&] { return !p.animationView; }, 60);
}

// Each row gives the state that must hold 40 frames later: whether the popup is visible and how
// many views are left on the stack.
INSTANTIATE_TEST_SUITE_P(
    Popup, ImmediateTest,
    ::testing::Values(
        ImmediateCase{"OneFrameViewShowsAtOnce",
                      [](PopupView& p, pf::MovieClip&, pf::MovieClip& one, vt::Harness&) {
                          p.pushNewView(&one);
                          EXPECT_EQ(p.popupViewStatus, PopupViewStatus::SHOWING);
                          EXPECT_TRUE(one.visible);
                      },
                      true, 1},
        ImmediateCase{"PopAtLastFrameClosesAtOnce",
                      [](PopupView& p, pf::MovieClip& a, pf::MovieClip&, vt::Harness& h) {
                          openFully(p, a, h);
                          // Frame 20 is the last one, so there is no closing part left to play and
                          // popView finishes at once.
                          a.gotoAndStop(20);
                          p.popView();
                          EXPECT_FALSE(a.visible);
                      },
                      false, 0},
        ImmediateCase{"PopWithoutAnimationClosesAtOnce",
                      [](PopupView& p, pf::MovieClip& a, pf::MovieClip&, vt::Harness& h) {
                          openFully(p, a, h);
                          // The view rests on frame 13 with 14 to 20 still to play; passing false
                          // skips them.
                          p.popView(false);
                          EXPECT_FALSE(a.visible);
                      },
                      false, 0},
        ImmediateCase{"PopWithoutAnimationDuringOpening",
                      [](PopupView& p, pf::MovieClip& a, pf::MovieClip& one, vt::Harness& h) {
                          p.pushNewView(&one);
                          p.pushNewView(&a);
                          // a is still opening here. The pop abandons that segment and leaves one,
                          // the lower view, as the only entry.
                          h.step(3);
                          p.popView(false);
                          EXPECT_TRUE(one.visible);
                      },
                      true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct EmptyCase {
    const char* name;
    std::function<void(PopupView&)> op;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyStackTest : public PopupTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyStackTest, OnlyHidesThePopup) {
    // The popup starts hidden, so it is shown by hand first; otherwise the check below would pass
    // even if the operation did nothing.
    popup->visible = true;
    GetParam().op(*popup);
    EXPECT_FALSE(popup->visible);
    EXPECT_TRUE(h.traces().contains(PopupView::TRACE_NO_VIEW));
}

INSTANTIATE_TEST_SUITE_P(Popup, EmptyStackTest,
                         ::testing::Values(EmptyCase{"PopView", [](PopupView& p) { p.popView(); }},
                                           EmptyCase{"RemoveAllView", [](PopupView& p) { p.removeAllView(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupTest, ViewOfAnotherParentIsRefused) {
    auto elsewhere = std::make_shared<pf::Sprite>();
    h.stage().addChild(elsewhere);
    auto v = makeView("stranger");
    elsewhere->addChild(v);
    // The view's parent is not the popup's parent, so the push leaves a trace and changes neither
    // the stack nor the popup.
    popup->pushNewView(v.get());
    EXPECT_TRUE(h.traces().contains(PopupView::TRACE_OTHER_PARENT));
    EXPECT_FALSE(popup->visible);
    EXPECT_TRUE(popup->viewQueue.empty());
}

TEST_F(PopupTest, PushDuringACloseTakesTheClosingViewOff) {
    openFully(*popup, *a, h);
    openFully(*popup, *b, h);
    popup->popView();
    h.step(3);  // b is half closed
    auto c = add(makeView("c"));
    // The new push does not wait for b to finish closing: b is hidden at once and c takes its
    // place, so the stack is a, c and not a, b, c.
    popup->pushNewView(c.get());
    popup->finishAnimationFunction = [&] { log.push_back("opened " + at(*c)); };
    EXPECT_FALSE(b->visible);
    EXPECT_EQ(stack(), (std::vector<pf::MovieClip*>{a.get(), c.get()}));
    ASSERT_TRUE(stepUntilLogged(1));
    // Only the opening of c is reported; the interrupted closing of b adds no entry.
    EXPECT_EQ(log, Log{"opened c@13"});

    popup->popView();
    popup->finishAnimationFunction = [&] { log.push_back("closed " + at(*c)); };
    // The log still holds the opening entry, so the closing makes it two.
    ASSERT_TRUE(stepUntilLogged(2));
    EXPECT_EQ(stack(), std::vector<pf::MovieClip*>{a.get()});
    EXPECT_TRUE(a->visible);
    EXPECT_TRUE(onTop(*a));
}

TEST_F(PopupTest, RemoveAllViewDuringASegmentReportsNothingLater) {
    popup->pushNewView(a.get());
    popup->finishAnimationFunction = [&] { log.push_back("late"); };
    h.step(2);
    popup->removeAllView();
    // Long enough for the opening to have ended, had it still been running; an empty log shows
    // that the pending callback was dropped with the view.
    h.step(40);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(a->visible);
    EXPECT_FALSE(popup->visible);
    // The stack works again afterwards.
    popup->pushNewView(b.get());
    popup->finishAnimationFunction = [&] { log.push_back("opened " + at(*b)); };
    ASSERT_TRUE(stepUntilLogged(1));
    EXPECT_EQ(log, Log{"opened b@13"});
}

TEST_F(PopupTest, TouchBlockerDrawsNothingButCatchesTapsOverTheWholeDesign) {
    auto blocker = h.runtime().library().createAs<pf::MovieClip>("NoTouchView");
    blocker->name = "noTouchView";
    scene->addChild(blocker);
    h.step();
    EXPECT_EQ(blocker->alpha, 0);
    // Two opposite corners, 1 px inside a design of 640 by 960, and its middle.
    for (pf::Point p : {pf::Point{1, 1}, pf::Point{639, 959}, pf::Point{320, 480}}) {
        pf::DisplayObject* hit = h.stage().hitTestPoint(p.x, p.y);
        // Either the blocker or something inside it may be the hit. With alpha 0 it is invisible
        // but must still catch the tap.
        EXPECT_TRUE(hit == blocker.get() || blocker->contains(hit)) << p.x << "," << p.y;
    }
}

// --- AnimationController -------------------------------------------------------------

class AnimationTest : public PopupTest {
protected:
    // The base SetUp is called explicitly because this one overrides it; it creates the scene and
    // the clip used below.
    void SetUp() override {
        PopupTest::SetUp();
        // Hidden first, so that a test can see startAnimation make the clip visible.
        a->visible = false;
        anim = std::make_unique<AnimationController>(scene.get(), a.get());
        // A second frame listener beside the popup's. The popup stack stays empty in these tests,
        // so only the controller drives the clip.
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { anim->play_loop(); });
    }
    std::unique_ptr<AnimationController> anim;
};

TEST_F(AnimationTest, CallbackMayStartTheNextSegmentWithANewCallback) {
    anim->startAnimation("open");
    EXPECT_TRUE(a->visible);
    anim->finishFunc = [this] {
        log.push_back("open ended " + at(*a));
        // Starts the next segment from inside the callback of the last one. The controller must
        // not clear the new callback once the old one returns, or "close ended" would never be
        // logged.
        anim->startAnimation("close");
        anim->finishFunc = [this] { log.push_back("close ended " + at(*a)); };
    };
    ASSERT_TRUE(stepUntilLogged(2));
    EXPECT_EQ(log, (Log{"open ended a@13", "close ended a@20"}));
    EXPECT_FALSE(anim->isRunning());
}

TEST_F(AnimationTest, SegmentStartingOnAStopFrameEndsAtTheNextLoop) {
    // Frame 13 already carries a stop, so the clip never moves. The end has to be seen from the
    // clip standing still, not from a change of frame.
    anim->startAnimationWithNumber(13);
    anim->finishFunc = [this] { log.push_back("ended " + at(*a)); };
    h.step(2);
    EXPECT_EQ(log, Log{"ended a@13"});
}

TEST_F(AnimationTest, EndWithoutCallbackIsQuietAndALaterCallbackWaitsForTheNextEnd) {
    anim->startAnimation("open");
    // Opening runs from frame 2 to 13, so 20 steps take it past its end.
    h.step(20);
    EXPECT_FALSE(anim->isRunning());
    // The segment is already over, so this callback is not called for it. It stays set through the
    // next startAnimation and reports the closing on frame 20.
    anim->finishFunc = [this] { log.push_back("ended " + at(*a)); };
    h.step(20);
    EXPECT_TRUE(log.empty());
    anim->startAnimation("close");
    ASSERT_TRUE(stepUntilLogged(1));
    EXPECT_EQ(log, Log{"ended a@20"});
}

TEST_F(AnimationTest, ClipDroppedMidSegmentEndsWithoutCallback) {
    anim->startAnimation("open");
    anim->finishFunc = [this] { log.push_back("ended"); };
    h.step(2);
    scene->removeChild(a.get());
    // The scene and the fixture were the holders of the clip, so it is gone in the middle of the
    // segment. The controller must notice this and stop running, without calling the callback.
    a.reset();
    h.step(20);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(anim->isRunning());
}

}  // namespace
