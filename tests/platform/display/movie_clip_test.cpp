#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"

using namespace pf;

namespace {

FrameAction act(FrameAction::Kind k) {
    FrameAction a;
    a.kind = k;
    return a;
}

// A popup-style clip built in code: 20 frames, stops at 1, 10 and 20, labels open/close.
struct ClipFixture : ::testing::Test {
    Stage stage;
    std::shared_ptr<MovieClip> clip = std::make_shared<MovieClip>();
    // Frame numbers in the order their scripts ran; a missing or doubled entry means a frame was
    // skipped or acted on twice.
    std::vector<int> entered;
    void SetUp() override {
        clip->setTotalFrames(20);
        clip->addLabel("open", 2);
        clip->addLabel("close", 11);
        for (int f : {1, 10, 20}) clip->addFrameAction(f, act(FrameAction::Kind::Stop));
        for (int f = 1; f <= 20; ++f) clip->addFrameScript(f, [this, f] { entered.push_back(f); });
        stage.addChild(clip);
        // Without this step frame 1 would still be pending, and its Stop would run only in the
        // test's first tick.
        stage.runFrameActions();  // frame 1 entered
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) stage.tickFrame();
    }
};

// The target is given by label only; the action's frame number keeps its default.
FrameAction gotoLabel(const std::string& label, bool play) {
    FrameAction a;
    a.kind = play ? FrameAction::Kind::GotoAndPlay : FrameAction::Kind::GotoAndStop;
    a.label = label;
    return a;
}

}  // namespace

TEST_F(ClipFixture, SegmentsPlayToTheirStops) {
    EXPECT_EQ(entered, (std::vector<int>{1}));
    EXPECT_FALSE(clip->isPlaying());
    ticks(3);
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->gotoAndPlay("open");
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_EQ(clip->currentFrameLabel(), "open");
    ticks(1);  // a goto's frame is shown for a tick and acted on
    EXPECT_EQ(clip->currentFrame(), 2);
    // Eight ticks lead from 2 to 10, where the Stop holds the clip; the other four change nothing.
    ticks(12);
    EXPECT_EQ(clip->currentFrame(), 10);
    EXPECT_FALSE(clip->isPlaying());
    // currentLabel() gives the latest label at or before the playhead, while currentFrameLabel()
    // needs one on this very frame.
    EXPECT_EQ(clip->currentLabel(), "open");
    EXPECT_EQ(clip->currentFrameLabel(), "");
    clip->gotoAndPlay("close");
    ticks(20);
    EXPECT_EQ(clip->currentFrame(), 20);
    EXPECT_EQ(clip->currentLabel(), "close");
    std::vector<int> expected{1};
    for (int f = 2; f <= 10; ++f) expected.push_back(f);
    for (int f = 11; f <= 20; ++f) expected.push_back(f);
    EXPECT_EQ(entered, expected);  // each frame's actions once
}

TEST_F(ClipFixture, GotoTheShownFrameDoesNotRerunItsActions) {
    clip->gotoAndStop(10);
    stage.runFrameActions();
    clip->gotoAndStop(10);
    // Frame 10 is already shown and acted on, so nothing is queued. Its Stop doesn't run again,
    // and the clip keeps playing.
    clip->gotoAndPlay(10);
    stage.runFrameActions();
    EXPECT_EQ(entered, (std::vector<int>{1, 10}));
    EXPECT_TRUE(clip->isPlaying());  // the goto still sets play/stop
}

TEST_F(ClipFixture, ActionsOfAFrameLeftBeforeTheyRanAreDropped) {
    clip->gotoAndPlay(9);
    // Only the frame the playhead rests on when the actions run counts, so 9 leaves no entry
    // behind.
    clip->gotoAndStop(15);  // 9 never acted on
    stage.runFrameActions();
    EXPECT_EQ(entered, (std::vector<int>{1, 15}));
}

TEST_F(ClipFixture, WrapsPastTheLastFrameAndClampsBadInput) {
    clip->gotoAndPlay(19);
    // Frame 20 is acted on below, so a null script must not be called.
    clip->addFrameScript(20, nullptr);
    // Actions on one frame run in the order they were added, so this Play undoes the fixture's
    // Stop.
    clip->addFrameAction(20, act(FrameAction::Kind::Play));  // after the stop: plays on
    ticks(3);  // 19 shown, 20, then 1
    EXPECT_EQ(clip->currentFrame(), 1);  // wrapped, and frame 1 stops it again
    EXPECT_FALSE(clip->isPlaying());
    // Numbers are clamped to 1..20: 999 gives 20 and -4 gives 1.
    clip->gotoAndStop(999);
    EXPECT_EQ(clip->currentFrame(), 20);
    clip->gotoAndStop(-4);
    EXPECT_EQ(clip->currentFrame(), 1);
    TraceCapture tc;
    // An unknown label leaves the playhead where it is and names the label in the trace.
    clip->gotoAndStop("nowhere");
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_TRUE(tc.contains("nowhere"));
}

TEST_F(ClipFixture, FrameActionGotoRunsTheTargetFramesActionsInTheSameStep) {
    clip->addFrameAction(5, gotoLabel("close", true));
    clip->gotoAndPlay(4);
    // The first tick runs frame 4's pending actions. The second advances to 5, whose goto leads to
    // 11, and 11's script runs before that tick ends.
    ticks(2);  // 4 acted on, then 5 -> goto 11 in the same step
    EXPECT_EQ(clip->currentFrame(), 11);
    EXPECT_EQ(entered, (std::vector<int>{1, 4, 5, 11}));
}

TEST(MovieClipTest, OneFrameClipDoesNotReenterItsFrame) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>();
    int runs = 0;
    clip->addFrameScript(1, [&] {
        ++runs;
        clip->visible = false;
    });
    stage.addChild(clip);
    for (int i = 0; i < 5; ++i) stage.tickFrame();
    // Wrapping from frame 1 to frame 1 is no new entry, although the clip counts as playing
    // throughout. The visible flag set by code below would otherwise be lost on the next tick.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(clip->isPlaying());
    clip->visible = true;
    stage.tickFrame();
    EXPECT_TRUE(clip->visible);
}

TEST(MovieClipTest, NewClipShowsFrame1OnlyWhenItHasWorkThere) {
    Stage stage;
    auto plain = std::make_shared<MovieClip>();
    plain->setTotalFrames(3);
    auto scripted = std::make_shared<MovieClip>();
    scripted->setTotalFrames(3);
    int runs = 0;
    scripted->addFrameScript(1, [&] { ++runs; });
    // No runFrameActions() came before this, so frame 1 is still pending. The plain clip has
    // nothing to run and moves to 2, while the scripted one spends the tick on its script.
    stage.tickFrame();
    EXPECT_EQ(plain->currentFrame(), 2);
    EXPECT_EQ(scripted->currentFrame(), 1);
    EXPECT_EQ(runs, 1);
    stage.tickFrame();
    EXPECT_EQ(scripted->currentFrame(), 2);
}

TEST(MovieClipTest, ClipsOffTheTreeKeepAdvancing) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>();
    clip->setTotalFrames(5);
    stage.runFrameActions();
    for (int i = 0; i < 3; ++i) stage.tickFrame();
    // Three ticks take it from 1 to 4 even though it was never added to the stage.
    EXPECT_EQ(clip->currentFrame(), 4);
    stage.setFrameRate(0);  // nothing moves
    stage.tickFrame();
    EXPECT_EQ(clip->currentFrame(), 4);
}

TEST(MovieClipTest, FrameActionLoopsDoNotHangTheTick) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>();
    clip->setTotalFrames(2);
    FrameAction to2 = act(FrameAction::Kind::GotoAndPlay);
    to2.frame = 2;
    FrameAction to1 = act(FrameAction::Kind::GotoAndPlay);
    to1.frame = 1;
    // The two frames send the playhead to each other for ever. The step has to give up after a
    // limit and leave the remainder for later, which the trace reports.
    clip->addFrameAction(1, to2);
    clip->addFrameAction(2, to1);
    TraceCapture tc;
    stage.runFrameActions();
    EXPECT_TRUE(tc.contains("rest wait"));
}

TEST(MovieClipTest, TickOrderPlayheadThenFrameEventThenActions) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>();
    clip->setTotalFrames(3);
    std::vector<std::string> log;
    clip->addFrameScript(2, [&] { log.push_back("action2 frame=" + std::to_string(clip->currentFrame())); });
    EventDispatcher watcher;
    watcher.addEventListener(ev::ENTER_FRAME, [&](Event&) {
        log.push_back("enterFrame frame=" + std::to_string(clip->currentFrame()) +
                      (clip->isPlaying() ? " playing" : " stopped"));
    });
    stage.runFrameActions();
    stage.tickFrame();
    // The listener already sees frame 2, but before that frame's script has run.
    EXPECT_EQ(log, (std::vector<std::string>{"enterFrame frame=2 playing", "action2 frame=2"}));
}

TEST(MovieClipTest, TimelineChildrenKeepIdentityAndFollowKeyframes) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>();
    clip->setTotalFrames(10);
    int made = 0;
    auto maker = [&made] {
        // Counts the objects built, which tells a kept child from one that was rebuilt under the
        // same name.
        ++made;
        auto s = std::make_shared<Shape>();
        s->fillRect({0, 0, 10, 10}, 0);
        return s;
    };
    Keyframe k1;
    k1.frame = 1;
    k1.x = 0;
    k1.alpha = 0;
    k1.tween = true;
    Keyframe k5;
    k5.frame = 5;
    k5.x = 100;
    k5.alpha = 1;
    // The numbers after the name are the first and last frame; 0 as the last leaves the panel in
    // place to the end of the clip.
    clip->addTimelineChild({"panel", 1, 0, maker, {k1, k5}});
    clip->addTimelineChild({"badge", 3, 6, maker, {}});
    auto* panel = clip->getChildByName("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(clip->getChildByName("badge"), nullptr);

    auto own = std::make_shared<Shape>();  // added by code: stays until code removes it
    own->name = "own";
    clip->addChild(own);

    stage.runFrameActions();
    stage.tickFrame();  // frame 2
    EXPECT_EQ(clip->getChildByName("panel"), panel);
    // The tween from frame 1 to 5 has four steps, so frame 2 is a quarter of the way: x = 25 and
    // alpha = 0.25.
    EXPECT_DOUBLE_EQ(panel->x, 25);
    EXPECT_DOUBLE_EQ(panel->alpha, 0.25);
    stage.tickFrame();  // frame 3: the badge appears below code's child, above the panel
    auto* badge = clip->getChildByName("badge");
    ASSERT_NE(badge, nullptr);
    // Addresses of freed objects may be reused: the weak reference tells this badge's end.
    std::weak_ptr<DisplayObject> firstBadge = badge->weak_from_this();
    EXPECT_EQ(clip->getChildIndex(badge), 1);
    EXPECT_EQ(clip->getChildIndex(own.get()), 2);
    // Frames 3 and 5 both lie in the badge's span of 3 to 6, so the jump may not rebuild it.
    clip->gotoAndPlay(5);
    EXPECT_FALSE(firstBadge.expired());  // the same object across its span
    EXPECT_EQ(clip->getChildByName("badge"), badge);
    EXPECT_DOUBLE_EQ(panel->x, 100);
    stage.runFrameActions();
    stage.tickFrame();  // 6
    stage.tickFrame();  // 7: the badge's span is over
    EXPECT_EQ(clip->getChildByName("badge"), nullptr);
    EXPECT_TRUE(firstBadge.expired());
    EXPECT_DOUBLE_EQ(panel->x, 100);  // holds after the last keyframe
    for (int i = 0; i < 4; ++i) stage.tickFrame();  // 8, 9, 10, 1
    EXPECT_EQ(clip->currentFrame(), 1);
    // Frames 10 and 1 both belong to the panel's span, so the wrap keeps the object and made stays
    // at 2.
    EXPECT_EQ(clip->getChildByName("panel"), panel);
    EXPECT_EQ(clip->getChildByName("own"), own.get());
    EXPECT_EQ(made, 2);
    clip->gotoAndStop(4);
    EXPECT_NE(clip->getChildByName("badge"), nullptr);  // a new span, a new badge
    EXPECT_EQ(made, 3);
}

TEST(MovieClipTest, ActionCanRemoveItsOwnClip) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>();
    std::weak_ptr<MovieClip> watch = clip;
    clip->setTotalFrames(3);
    clip->addFrameAction(2, act(FrameAction::Kind::Remove));
    // By now the removal has dropped the stage's reference, so the step itself must keep the clip
    // alive until its last action is done.
    clip->addFrameAction(2, act(FrameAction::Kind::Hide));  // runs after the removal
    stage.addChild(clip);
    // From here the stage is the only owner, so the clip's life depends on its place in the tree.
    clip.reset();
    stage.runFrameActions();
    stage.tickFrame();
    EXPECT_EQ(stage.numChildren(), 0);
    // The reference held while the actions ran must be released by the end of the tick, or the
    // removed clip would leak.
    EXPECT_TRUE(watch.expired());
}

// The tick visits only clips that move or have actions due; what it skips must be exactly the
// clips that stand still, through stop and play, a frame count set late, and the registry
// closing its holes.
TEST(MovieClipTest, TheTickFindsEveryMovingClipThroughStopPlayAndCompaction) {
    Stage stage;
    std::vector<std::shared_ptr<MovieClip>> clips;
    for (int i = 0; i < 300; ++i) {
        clips.push_back(std::make_shared<MovieClip>());
        clips.back()->setTotalFrames(4);
    }
    auto late = std::make_shared<MovieClip>();  // one frame until told more
    int lateRuns = 0;
    late->addFrameScript(1, [&] { ++lateRuns; });
    stage.runFrameActions();
    EXPECT_EQ(lateRuns, 1);
    // Every other clip goes: enough holes for the registry to close them up.
    std::vector<std::shared_ptr<MovieClip>> kept;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (i % 3 == 0) kept.push_back(clips[i]);
    clips.clear();
    kept[1]->stop();
    late->setTotalFrames(3);
    int scriptRuns = 0;
    kept[2]->addFrameScript(3, [&] { ++scriptRuns; });
    stage.tickFrame();
    EXPECT_EQ(kept[0]->currentFrame(), 2);
    EXPECT_EQ(kept[1]->currentFrame(), 1);
    EXPECT_EQ(late->currentFrame(), 2);
    kept[1]->play();
    stage.tickFrame();
    EXPECT_EQ(kept[1]->currentFrame(), 2);
    EXPECT_EQ(kept[2]->currentFrame(), 3);
    EXPECT_EQ(scriptRuns, 1);
    EXPECT_EQ(kept.back()->currentFrame(), 3);
    kept[3]->gotoAndStop(4);
    stage.tickFrame();
    EXPECT_EQ(kept[3]->currentFrame(), 4);
    EXPECT_EQ(kept[0]->currentFrame(), 4);
}
