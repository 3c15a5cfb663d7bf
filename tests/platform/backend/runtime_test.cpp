/*
 * Checks the runtime that drives the app: the order of work within a tick, what still runs at
 * frame rate 0, how work from other threads comes back, how a run ends, and how the screen sets
 * window and display size. Callbacks mostly write to a log or set a flag, and comparing the whole
 * log shows both the order and that nothing else happened. Results from threads go through the
 * main queue, so they are seen only when a tick runs it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/runtime.hpp"
#include "platform/net/net.hpp"
#include "platform/core/timer.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "support/harness/harness.hpp"
#include "support/http/loopback_server.hpp"

namespace {

using Log = std::vector<std::string>;

// One tick runs: completions posted earlier, timers, input, playheads, the frame event,
// frame actions. Each step logs itself; a clip's frame-2 script stands for frame actions.
TEST(RuntimeTick, StepsRunInTheDocumentedOrder) {
    vt::Harness h;
    Log log;
    pf::Runtime& rt = h.runtime();
    h.step();  // the launch activation

    // The delay is one frame at 24 fps, so the timer is not yet due in the first logged tick and
    // fires in the second.
    pf::Timer timer(rt.timers(), 1000.0 / 24, 1);
    timer.onTimer = [&] { log.push_back("timer"); };
    auto clip = std::make_shared<pf::MovieClip>();
    clip->setTotalFrames(3);
    // The script belongs to frame 2 only, which is why the second tick, with the clip at 3, logs
    // no action.
    clip->addFrameScript(2, [&] { log.push_back("action " + std::to_string(clip->currentFrame())); });
    h.stage().addChild(clip);
    int frame = 0;
    h.stage().addEventListener(pf::ev::MOUSE_DOWN, [&](pf::Event&) { log.push_back("input"); });
    h.stage().addEventListener(pf::ev::ENTER_FRAME, [&](pf::Event&) {
        ++frame;
        log.push_back("enterFrame " + std::to_string(frame) + " clip at " + std::to_string(clip->currentFrame()));
        // Posting only in frame 1 leaves a single completion to find in the log.
        if (frame == 1) rt.queue().post([&] { log.push_back("completion"); });
    });
    timer.start();
    // The press is queued and waits for the input stage of the next tick.
    h.backend().queuePointerDown(5, 5);

    h.step();
    EXPECT_EQ(log, (Log{"input", "enterFrame 1 clip at 2", "action 2"}));
    log.clear();
    h.backend().queuePointerDown(5, 5);
    h.step();
    // The completion posted during frame 1 comes first in the next tick, then the timer.
    EXPECT_EQ(log, (Log{"completion", "timer", "input", "enterFrame 2 clip at 3"}));
}

TEST(RuntimeTick, FrameRateZeroStopsFramesButNotLifeCycleTimersOrCompletions) {
    vt::Harness h;
    pf::Runtime& rt = h.runtime();
    Log log;
    // The type is captured by value because the loop variable changes with each pass.
    for (const char* type : {pf::ev::ACTIVATE, pf::ev::DEACTIVATE, pf::ev::ENTER_FRAME})
        h.stage().addEventListener(type, [&log, type](pf::Event&) { log.push_back(type); });
    auto clip = std::make_shared<pf::MovieClip>();
    clip->setTotalFrames(10);
    h.stage().addChild(clip);
    h.step();
    ASSERT_EQ(log, (Log{"activate", "enterFrame"}));
    log.clear();

    h.stage().setFrameRate(0);
    std::uint64_t frames = rt.frameCount();
    int shownFrame = clip->currentFrame();
    int fired = 0;
    // The one-shot delay of 250 ms has to run out within the six ticks that follow at rate 0.
    pf::Timer timer(rt.timers(), 250, 1);
    timer.onTimer = [&] { ++fired; };
    timer.start();
    bool completed = false;
    rt.queue().post([&] { completed = true; });
    h.backend().queueDeactivate();
    h.step(5);
    h.backend().queueActivate();
    h.step();

    EXPECT_EQ(log, (Log{"deactivate", "activate"}));
    EXPECT_EQ(rt.frameCount(), frames);
    EXPECT_EQ(clip->currentFrame(), shownFrame);
    EXPECT_TRUE(completed);
    EXPECT_EQ(fired, 1) << "timers keep the clock while suspended";

    log.clear();
    h.stage().setFrameRate(24);
    h.step();
    EXPECT_EQ(log, (Log{"enterFrame"}));
    // The clip moves on by exactly one frame, so the suspended ticks are not made up for.
    EXPECT_EQ(clip->currentFrame(), shownFrame + 1);
}

// Package loads that take a while, as on a busy machine.
class SlowPackageFiles final : public pf::PackageFiles {
public:
    explicit SlowPackageFiles(pf::MainQueue& queue) : queue_(queue) {}
    // Destroying a std::thread that can still be joined ends the program. The wait also keeps
    // queue_ in use only while this object lives.
    ~SlowPackageFiles() override { waitIdle(); }
    // Assigning to a thread still to be joined would end the program as well, so a second load
    // first waits for the one before it. The callback is posted, so it runs where the queue is run
    // and not on this thread.
    void loadText(const std::string& path, std::function<void(bool, std::string, std::string)> done) override {
        waitIdle();
        thread_ = std::thread([this, path, done = std::move(done)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            queue_.post([path, done] { done(true, "text of " + path, ""); });
        });
    }
    // The thread posts before it ends, so once join() returns the completion is already in the
    // queue.
    void waitIdle() override {
        if (thread_.joinable()) thread_.join();
    }

private:
    pf::MainQueue& queue_;
    std::thread thread_;
};

// Headless, work started in one tick completes in the next, however long its thread takes.
TEST(RuntimeTick, HeadlessTickWaitsForTheWorkUnderWay) {
    vt::Harness h;
    pf::Runtime& rt = h.runtime();
    rt.setPackageFiles(std::make_unique<SlowPackageFiles>(rt.queue()));
    testhttp::LoopbackServer server;
    // The server also holds its reply back for 50 ms, so the single step below has to wait for a
    // file and a network answer.
    server.script("/late", testhttp::Reply::delayed("reply", 50));
    h.step();

    std::string text, body;
    rt.packageFiles().loadText("textfile/OP.txt", [&](bool, std::string t, std::string) { text = t; });
    pf::URLLoader loader(rt.net());
    loader.addEventListener(pf::netev::COMPLETE, [&](pf::Event&) { body = loader.data(); });
    loader.url = server.url("/late");
    loader.load();
    h.step();
    EXPECT_EQ(text, "text of textfile/OP.txt");
    EXPECT_EQ(body, "reply");
}

TEST(RuntimeLifeCycle, RunEndsOnExitAndFinishesTheLastWrite) {
    vt::Harness h;
    pf::Runtime& rt = h.runtime();
    bool written = false;
    // The listener acts in the third frame only. The write's callback must still run after exit(),
    // though no fourth frame comes, and run() returns the code given to exit().
    h.stage().addEventListener(pf::ev::ENTER_FRAME, [&](pf::Event&) {
        if (rt.frameCount() != 3) return;
        // The app's exit handler flushes asynchronously and exits at once.
        rt.storage().writeAsync("last", pf::Bytes{1, 2, 3},
                                [&](pf::WriteStatus s) { written = s == pf::WriteStatus::Ok; });
        rt.exit(7);
    });
    EXPECT_EQ(rt.run(), 7);
    EXPECT_EQ(rt.frameCount(), 3u);
    EXPECT_TRUE(written);
    EXPECT_EQ(h.readStorageFile("last"), (pf::Bytes{1, 2, 3}));
}

TEST(RuntimeLifeCycle, ExitingReachesTheAppOnce) {
    vt::Harness h;
    int exiting = 0;
    h.stage().addEventListener(pf::ev::EXITING, [&](pf::Event&) { ++exiting; });
    h.backend().queueExiting();
    h.step();
    // Two sources report the end, the backend's queue and this direct call, and only the first one
    // reaches the listener.
    h.runtime().exiting();  // the window close reported as well
    EXPECT_EQ(exiting, 1);
}

TEST(RuntimeLifeCycle, CurrentIsTheNewestLiveRuntimeWhateverOrderTheyEnd) {
    auto first = std::make_unique<vt::Harness>();
    auto second = std::make_unique<vt::Harness>();
    // The address is kept to compare with after the second harness has ended.
    pf::Runtime* firstRt = &first->runtime();
    EXPECT_EQ(pf::Runtime::current(), &second->runtime());
    second.reset();
    EXPECT_EQ(pf::Runtime::current(), firstRt);

    second = std::make_unique<vt::Harness>();
    pf::Runtime* secondRt = &second->runtime();
    // Ending the older runtime must leave the newer one current. Only when both are gone is there
    // none.
    first.reset();  // the older one ends first
    EXPECT_EQ(pf::Runtime::current(), secondRt);
    second.reset();
    EXPECT_EQ(pf::Runtime::current(), nullptr);
}

struct ScreenCase {
    const char* device;
    // The screen in device pixels; the desktop case passes 0 for both and gets 640x960.
    int w, h;
    int windowW, windowH;
    // Display size and offsets are in design units. The offset is half of what the display has
    // beyond the 640x960 design area.
    double displayW, displayH, offsetX, offsetY;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.device << " " << c.w << "x" << c.h; }

class RuntimeDisplay : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(RuntimeDisplay, WindowAndDisplayFollowTheScreen) {
    const ScreenCase& c = GetParam();
    vt::HarnessOptions o;
    o.device = pf::DeviceProfile::make(c.device, c.w, c.h);
    pf::BackendOptions win = pf::windowForDevice(o.device);
    EXPECT_EQ(win.windowWidth, c.windowW);
    EXPECT_EQ(win.windowHeight, c.windowH);
    vt::Harness h(o);
    EXPECT_EQ(h.stage().displayWidth(), c.displayW);
    EXPECT_EQ(h.stage().displayHeight(), c.displayH);
    EXPECT_EQ(h.stage().designOffsetX(), c.offsetX);
    EXPECT_EQ(h.stage().designOffsetY(), c.offsetY);
}

// For 1080x1920 the window is 960 high and 1080 * 960 / 1920 = 540 wide. The width maps to 640, so
// the height is 1137.8, cut to 1137, and half the surplus over 960 rounds to 89. The 1536x2048
// screen is wider than the design, so there the surplus is in the width: 720 - 640 = 80, offset
// 40.
INSTANTIATE_TEST_SUITE_P(Screens, RuntimeDisplay,
                         ::testing::Values(ScreenCase{"desktop", 0, 0, 640, 960, 640, 960, 0, 0},
                                           ScreenCase{"android", 1080, 1920, 540, 960, 640, 1137, 0, 89},
                                           ScreenCase{"ios", 1125, 2436, 443, 960, 640, 1385, 0, 213},
                                           ScreenCase{"ios", 1536, 2048, 720, 960, 720, 960, 40, 0},
                                           ScreenCase{"android", 1280, 1920, 640, 960, 640, 960, 0, 0}),
                         [](const auto& info) {
                             // Two devices appear twice, so the size has to be part of the name to
                             // keep it unique.
                             return std::string(info.param.device) + "_" + std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

}  // namespace
