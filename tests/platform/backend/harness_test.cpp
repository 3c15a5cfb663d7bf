/*
 * Checks the test harness itself: taps that go through hit testing, the dump of the display tree,
 * the simulated clock, frame stepping, and storage with faults switched on. The tests put small
 * objects on the harness's stage, step it, and compare logs, times or file contents. A tap that
 * cannot reach its target reports a test failure on its own, so those cases are wrapped in a macro
 * that expects the failure. Time moves by a computed amount per step, which lets the clock tests
 * state their results in advance.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless_backend.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "support/harness/harness.hpp"

namespace {

// The fill gives the object an area that can be hit, and the name is what failure messages and the
// dump show.
std::shared_ptr<pf::Shape> box(const std::string& name, pf::Rect r) {
    auto s = std::make_shared<pf::Shape>();
    s->name = name;
    s->fillRect(r, 0x336699);
    return s;
}

// A button (sprite "menu.ok" holding a 100x50 shape at 200,300) with presses counted.
class TapTest : public ::testing::Test {
protected:
    void SetUp() override {
        menu = std::make_shared<pf::Sprite>();
        menu->name = "menu";
        ok = std::make_shared<pf::Sprite>();
        ok->name = "ok";
        ok->x = 200;
        ok->y = 300;
        ok->addChild(box("face", {0, 0, 100, 50}));
        menu->addChild(ok);
        h.stage().addChild(menu);
        // The listeners sit on the sprite, whose only area is that of the shape inside it.
        ok->addEventListener(pf::ev::MOUSE_DOWN, [this](pf::Event&) { log.push_back("down"); });
        ok->addEventListener(pf::ev::MOUSE_UP, [this](pf::Event&) { log.push_back("up"); });
        h.step();
    }

    vt::Harness h;
    std::shared_ptr<pf::Sprite> menu, ok;
    std::vector<std::string> log;
};

TEST_F(TapTest, PressAndReleaseReachTheObjectInsideIt) {
    ASSERT_TRUE(h.tap("menu.ok"));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
    std::optional<pf::Point> p = h.tapPoint("menu.ok");
    ASSERT_TRUE(p);
    // The menu stands at 0,0, so the button's own position is also its place on the stage: x from
    // 200 to 300, y from 300 to 350.
    EXPECT_TRUE(pf::Rect({200, 300, 100, 50}).contains(p->x, p->y));
}

TEST_F(TapTest, AnAlphaZeroBlockerCatchesTheTap) {
    // Added last and as large as the design area, the blocker lies over the button's centre at
    // 250,325.
    auto blocker = box("blocker", {0, 0, 640, 960});
    blocker->alpha = 0;
    h.stage().addChild(blocker);
    // The macro passes only if exactly one non-fatal failure with this text is reported. The empty
    // log then shows that no press reached the button.
    EXPECT_NONFATAL_FAILURE(h.tap("menu.ok"), "its centre goes to \"blocker\"");
    EXPECT_TRUE(log.empty());

    blocker->visible = false;  // hidden objects take no presses
    EXPECT_TRUE(h.tap("menu.ok"));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(TapTest, AHalfCoveredObjectIsTappedWhereItShows) {
    auto blocker = box("blocker", {0, 0, 640, 330});  // covers the button's upper 30 px
    blocker->alpha = 0;
    h.stage().addChild(blocker);
    // The centre at y 325 is under the blocker, so the point has to come from the strip between
    // 330 and 350 that still shows.
    std::optional<pf::Point> p = h.tapPoint("menu.ok");
    ASSERT_TRUE(p);
    EXPECT_GE(p->y, 330);
    ASSERT_TRUE(h.tap("menu.ok"));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(TapTest, MissingHiddenOrDisabledObjectsFailTheTest) {
    EXPECT_NONFATAL_FAILURE(h.tap("menu.cancel"), "no object at \"menu.cancel\"");
    // Hiding the parent is enough, as the button's own flag stays true. It is shown again before
    // the next case so that each failure has a single cause.
    menu->visible = false;
    EXPECT_NONFATAL_FAILURE(h.tap("menu.ok"), "cannot be hit");
    menu->visible = true;
    menu->mouseChildren = false;  // the menu takes the press itself, not the button
    EXPECT_NONFATAL_FAILURE(h.tap("menu.ok"), "cannot be hit");
    EXPECT_TRUE(log.empty());
}

TEST(HarnessTree, DumpShowsClassNameFrameVisibilityAndPosition) {
    vt::Harness h;
    auto clip = std::make_shared<pf::MovieClip>();
    clip->name = "curtain";
    clip->className = "Loading";
    clip->setTotalFrames(5);
    clip->x = 320;
    clip->y = 480.5;
    clip->visible = false;
    clip->addChild(box("cloth", {0, 0, 10, 10}));
    // Stopping the clip keeps the playhead on 3 through the step that follows.
    clip->gotoAndStop(3);
    h.stage().addChild(clip);
    h.step();
    // Each level is indented by two spaces. The class name given to the clip replaces its type,
    // objects without a timeline show "-", and children of a hidden object are listed with their
    // own flag.
    EXPECT_EQ(h.dumpTree(),
              "Stage \"stage\" frame=- visible=1 x=0 y=0\n"
              "  Loading \"curtain\" frame=3 visible=0 x=320 y=480.5\n"
              "    Shape \"cloth\" frame=- visible=1 x=0 y=0\n");
}

struct FrameTimeCase {
    // msPerStep is the expected result: 24 fps with 40 ms extra gives 41.67 + 40 = 81.67 ms, so
    // 980 ms for 12 steps. At 0 fps no frame runs, so a step takes the idle poll time and the
    // extra does not count.
    double fps, extraMs, msPerStep;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct.
void PrintTo(const FrameTimeCase& c, std::ostream* os) { *os << c.fps << " fps, " << c.extraMs << " ms more per frame"; }

class HeadlessClock : public ::testing::TestWithParam<FrameTimeCase> {};

TEST_P(HeadlessClock, EachStepTakesOneFramePlusTheSlowFrameExtra) {
    const FrameTimeCase& c = GetParam();
    vt::Harness h;
    h.stage().setFrameRate(c.fps);
    h.setSlowFrames(c.extraMs);
    double start = h.clock().nowMs();
    std::int64_t wall = h.clock().wallMs();
    h.step(12);
    EXPECT_NEAR(h.clock().nowMs() - start, 12 * c.msPerStep, 1e-6);
    // Wall time is in whole milliseconds, so both readings are cut before subtracting. From 0.6 to
    // 42.3 that gives 42 - 0 = 42, while cutting the difference of 41.7 would give 41.
    EXPECT_EQ(h.clock().wallMs() - wall, static_cast<std::int64_t>(h.clock().nowMs()) - static_cast<std::int64_t>(start));
}

INSTANTIATE_TEST_SUITE_P(Rates, HeadlessClock,
                         ::testing::Values(FrameTimeCase{24, 0, 1000.0 / 24}, FrameTimeCase{24, 40, 1000.0 / 24 + 40},
                                           FrameTimeCase{60, 0, 1000.0 / 60},
                                           FrameTimeCase{0, 40, pf::HeadlessBackend::kIdlePollMs}),
                         [](const auto& info) {
                             return "Fps" + std::to_string(static_cast<int>(info.param.fps)) + "Extra" +
                                    std::to_string(static_cast<int>(info.param.extraMs));
                         });

// A gate that wants 20 frames within one second passes on a normal device and not on a slow one.
TEST(HeadlessClockGate, SlowFramesFitFewerFramesInASecond) {
    // At 24 fps a frame takes 41.7 ms, so about 23 fit below 1000 ms; with 20 ms more it takes
    // 61.7 and about 16 fit. Thirty steps run past the second in both cases.
    for (double extra : {0.0, 20.0}) {
        vt::Harness h;
        h.setSlowFrames(extra);
        int frames = 0;
        double start = h.clock().nowMs();
        h.stage().addEventListener(pf::ev::ENTER_FRAME, [&](pf::Event&) {
            if (h.clock().nowMs() - start < 1000) ++frames;
        });
        h.step(30);
        if (extra == 0)
            EXPECT_GE(frames, 20);
        else
            EXPECT_LT(frames, 20);
    }
}

// The predicate is tried before the first frame, so a limit of 0 can still succeed without a step,
// and again after the last, so five frames are enough to reach a count of 5.
TEST(HarnessStep, StepUntilStopsWhenThePredicateHoldsOrTheFramesRunOut) {
    vt::Harness h;
    pf::Runtime& rt = h.runtime();
    EXPECT_TRUE(h.stepUntil([&] { return rt.frameCount() == 5; }, 5));
    EXPECT_EQ(rt.frameCount(), 5u);
    EXPECT_FALSE(h.stepUntil([] { return false; }, 3));
    EXPECT_EQ(rt.frameCount(), 8u);
    EXPECT_TRUE(h.stepUntil([] { return true; }, 0));
    EXPECT_EQ(rt.frameCount(), 8u);
}

TEST(HarnessClock, WallClockJumpsLeaveLaunchTimeAlone) {
    vt::Harness h;
    h.step(3);
    double now = h.clock().nowMs();
    std::int64_t wall = h.clock().wallMs();
    h.jumpWallClock(900'000);
    // Exact equality is right here, since no step runs between the two readings.
    EXPECT_EQ(h.clock().nowMs(), now);
    EXPECT_EQ(h.clock().wallMs(), wall + 900'000);
}

TEST(HarnessStorage, FaultKnobsKeepTheOldFileAndReportTheFailure) {
    vt::Harness h;
    h.writeStorageFile("save", pf::Bytes{9, 9});
    std::vector<pf::WriteStatus> done;
    // The wait ends the background write and the step delivers its callback. Without the step,
    // done would not yet hold the status.
    auto write = [&](pf::Bytes b) {
        h.runtime().storage().writeAsync("save", std::move(b), [&](pf::WriteStatus s) { done.push_back(s); });
        h.runtime().storage().waitForWrites();
        h.step();
    };

    h.failWrites(true);
    write({1, 2, 3});
    h.failWrites(false);
    // This breaks off one write after its first byte of three. It needs no reset, and the write of
    // {7} further down goes through.
    h.killNextWriteAfter(1);
    write({4, 5, 6});
    EXPECT_EQ(done, (std::vector<pf::WriteStatus>{pf::WriteStatus::IoError, pf::WriteStatus::IoError}));
    EXPECT_EQ(h.readStorageFile("save"), (pf::Bytes{9, 9}));

    write({7});
    EXPECT_EQ(done.back(), pf::WriteStatus::Ok);
    EXPECT_EQ(h.readStorageFile("save"), (pf::Bytes{7}));
}

TEST(HarnessStorage, RestartKeepsTheStorageFolder) {
    vt::Harness h;
    h.runtime().storage().writeAsync("save", pf::Bytes{1}, [](pf::WriteStatus) {});
    // No wait or step comes between the write and the restart, so finishing it is left to
    // restart() itself.
    h.restart();  // the write under way is finished before the app goes
    EXPECT_TRUE(h.runtime().storage().exists("save"));
    EXPECT_EQ(h.runtime().storage().read("save").bytes, (pf::Bytes{1}));
}

}  // namespace
