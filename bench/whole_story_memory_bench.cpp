// Peak memory of the whole story played through by the test player in one process, with the
// local app server's adverts up (the footer on every screen, the rectangles in the popups,
// the interstitials, the own-app advert on the title): the tutorial, days 1 to 5 by taps with
// every meeting won, the first clear's day 6 and normal ending back to the title, then the
// final meeting of the true route (from the save perfect days 1 to 5 leave, written by the
// store and launched again in the same process) to the true ending and the title.
// Each mode plays in a child process of its own, so each peak is the process's whole
// (VmHWM): headless, and in a window on SDL's offscreen video driver (the picture and the
// sound go through the window's back end; the player's taps and the clock stay virtual).
// Target: 64 MB in both.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/day_steps.hpp"
#include "e2e/final_meeting_steps.hpp"
#include "e2e/road_steps.hpp"
#include "platform/backend/headless_backend.hpp"
#include "story/StartScene.hpp"
#include "child_process.hpp"
#include "proc_status.hpp"
#include "support/player/player.hpp"

namespace {

constexpr const char* kChildMode = "VELMORA_WHOLE_STORY_MODE";  // headless | window
constexpr int kResultFd = 9;

// The window's back end for the picture and the sound; the headless one keeps the virtual
// clock and the queued input the player taps with.
class WindowPresenting final : public pf::Backend {
public:
    explicit WindowPresenting(std::unique_ptr<pf::HeadlessBackend> input, const pf::BackendOptions& o)
        : input_(std::move(input)), window_(pf::makeSdlBackend(o)) {}
    const char* name() const override { return window_->name(); }
    pf::Clock& clock() override { return input_->clock(); }
    pf::Mixer& mixer() override { return window_->mixer(); }
    void pollEvents(pf::InputSink& sink) override {
        pf::InputSink ignored;
        window_->pollEvents(ignored);
        input_->pollEvents(sink);
    }
    void present(pf::Stage& stage) override { window_->present(stage); }
    void waitNextFrame(double rate) override { input_->waitNextFrame(rate); }
    bool quitRequested() const override { return false; }
    bool virtualTime() const override { return true; }

private:
    std::unique_ptr<pf::HeadlessBackend> input_;
    std::unique_ptr<pf::Backend> window_;
};

bool failed() { return ::testing::Test::HasFatalFailure(); }

// A scene change (the player closes an interstitial that comes with it).
bool arriveAt(vt::Player& p, const std::string& scene) {
    return p.waitForScene(scene, 900);
}

// Days 1 to 5 and day 6's normal ending, back to the title with its first-clear popup.
void playDaysOneToSix(vt::AdvertPlayer& p) {
    using namespace vt::road;
    using namespace vt::day;
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    ASSERT_TRUE(p.closeOwnAppAdvert());
    playToDayOne(p);
    ASSERT_FALSE(failed());
    for (int day = 1; day <= 5; ++day) {
        ASSERT_TRUE(arriveAt(p, "StartScene")) << "day " << day;
        auto* start = current<StartScene>(p);
        ASSERT_EQ(start->day(), day);
        playOpening(p, *start, nullptr);
        ASSERT_FALSE(failed()) << "day " << day;
        playFloor(p, day);
        ASSERT_FALSE(failed()) << "day " << day;
        toMeeting(p);
        ASSERT_FALSE(failed()) << "day " << day;
        winMeeting(p, day);
        ASSERT_FALSE(failed()) << "day " << day;
        ASSERT_TRUE(p.tapWhenReady("resultPop.nextButton", 600)) << "day " << day;
    }
    ASSERT_TRUE(arriveAt(p, "StartScene"));
    auto* six = current<StartScene>(p);
    ASSERT_EQ(six->day(), 6);
    playOpening(p, *six, nullptr);
    ASSERT_FALSE(failed());
    ASSERT_TRUE(arriveAt(p, "ENDScene"));
    ASSERT_TRUE(p.tapWhenReady("tapAria", 1200));
    ASSERT_TRUE(arriveAt(p, "TitleScene"));
    ASSERT_TRUE(p.tapWhenReady("clearPop.closeButton", 2000));
}

// The final meeting on the true route to the true ending and the title.
void playFinalMeeting(vt::AdvertPlayer& p) {
    vt::FinalMeetingSteps f(p);
    f.launchOnTheTrueRoute();
    ASSERT_FALSE(failed());
    f.continueIntoTheMeeting();
    ASSERT_FALSE(failed());
    f.tellTheStory();
    ASSERT_FALSE(failed());
    f.presentTheGuestBookAndOpenTheDebate();
    ASSERT_FALSE(failed());
    f.winTheDebate();
    ASSERT_FALSE(failed());
    f.leaveTheTrueEnding();
}

// The child: plays the story in the given mode and writes "<peak kB> <frames>" to kResultFd.
int playChild(const std::string& mode) {
    vt::HarnessOptions o;
    if (mode == "window")
        o.wrapBackend = [](std::unique_ptr<pf::HeadlessBackend> input) -> std::unique_ptr<pf::Backend> {
            return std::make_unique<WindowPresenting>(std::move(input), pf::BackendOptions{});
        };
    std::uint64_t frames = 0;
    {
        vt::AdvertPlayer p(o);
        p.closeInterstitials = true;
        playDaysOneToSix(p);
        if (!failed()) {
            frames += p.h.runtime().frameCount();
            playFinalMeeting(p);
            frames += p.h.runtime().frameCount();
        }
    }
    const std::string out = failed() ? "failed\n" : std::to_string(bench::statusKb("VmHWM")) + " " + std::to_string(frames) + "\n";
    if (write(kResultFd, out.data(), out.size()) < 0) std::fputs(out.c_str(), stderr);  // run by hand
    return failed() ? 1 : 0;
}

struct ChildResult {
    double peakKb = 0;
    double frames = 0;
    bool ok = false;
};

ChildResult runChild(const std::string& mode) {
    std::vector<std::string> env =
        bench::environmentWithout({"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="}, {std::string(kChildMode) + "=" + mode,
                                                                             "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    ChildResult r;
    bool ok = false;
    const std::string text = bench::runTelling("/proc/self/exe", {}, std::move(env), kResultFd, ok);
    r.ok = ok && std::sscanf(text.c_str(), "%lf %lf", &r.peakKb, &r.frames) == 2;
    return r;
}

void BM_WholeStoryMemory(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* mode : {"headless", "window"}) {
            const ChildResult r = runChild(mode);
            if (!r.ok) {
                state.SkipWithError((std::string("the story did not play through (") + mode + "; run the program with " +
                                     kChildMode + "=" + mode + " to see why)")
                                        .c_str());
                return;
            }
            state.counters[std::string("peak_mb_") + mode] = r.peakKb / 1024;
            state.counters[std::string("frames_") + mode] = r.frames;
        }
    }
}
BENCHMARK(BM_WholeStoryMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (const char* mode = std::getenv(kChildMode)) return playChild(mode);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
