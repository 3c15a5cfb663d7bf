// One frame of the meeting during the debate roll, with the suspicion meter on screen and a
// members' cut-in playing over it in every measured frame (started again whenever it has
// left): the game's tick (clips, frame handlers, the roll's typewriters) and the drawing of
// the stage. Budgets: 2 ms mean at 640 x 960, 4.2 ms p95 at 1080 x 1920.
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/display/display.hpp"
#include "meeting/GameScene.hpp"
#include "meeting/MemberView.hpp"
#include "meeting/VSController.hpp"
#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "system/Main.hpp"
#include "system/SceneController.hpp"
#include "system/TextManager.hpp"
#include "talk_screen.hpp"

namespace {

struct App {
    std::filesystem::path storage;
    pf::HeadlessBackend* backend = nullptr;
    std::unique_ptr<pf::Runtime> runtime;
    std::shared_ptr<Main> main;

    App(int w, int h) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("bench: no temporary folder");
        storage = tmpl;
        pf::RuntimeOptions ro;
        ro.device = w == 640 ? pf::DeviceProfile{} : pf::DeviceProfile::make("android", w, h);
        ro.storageFolder = storage;
        ro.packageFolder = VELMORA_PACKAGE_DIR;
        ro.headless = true;
        ro.backend = pf::windowForDevice(ro.device);
        auto b = std::make_unique<pf::HeadlessBackend>(ro.backend, std::filesystem::path{});
        backend = b.get();
        runtime = std::make_unique<pf::Runtime>(std::move(ro), std::move(b));
        main = std::make_shared<Main>(*runtime);
        runtime->stage().addChild(main);
        until([&] { return !main->sceneController()->changing(); }, 600);
    }
    ~App() {
        runtime->stage().removeChild(main.get());
        main.reset();
        runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(storage, ec);
    }
    void step() {
        runtime->packageFiles().waitIdle();
        runtime->storage().waitForWrites();
        runtime->tick();
        backend->waitNextFrame(runtime->stage().frameRate());  // the virtual clock moves on
    }
    template <class F>
    bool until(F holds, int max) {
        for (int i = 0; i < max && !holds(); ++i) step();
        return holds();
    }
    GameScene* game() { return dynamic_cast<GameScene*>(main->sceneController()->currentScene()); }
};

void BM_MeetingFrameDuringDebate(benchmark::State& state) {
    App app(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (const char* f : {"Day2.txt", "Day3.txt", "Day4.txt", "Day5.txt"}) app.main->textManager()->addFile(f);
    app.until([&] { return app.main->textManager()->isAllLoaded(); }, 100);
    app.main->pro()->setText2();
    app.main->foManager()->setDayCount(2);
    app.main->sceneController()->toScene("GameScene", false);
    app.until([&] { return app.game() && !app.main->sceneController()->changing(); }, 600);
    // Day 2 opens with the debate: step the talk until the roll runs.
    GameScene* g = app.game();
    for (int i = 0; i < 3000 && g && !(g->vsController()->vsTextRollCon() && g->find("biteButton")->visible); ++i) {
        app.step();
        // A player's tap reaches the talk only while the talk area shows and nothing covers it.
        const bool tappable = g->find("talkAriaAnime")->visible && !g->find("noTouchView")->visible &&
                              !g->find("popupView")->visible;
        if (i % 8 == 0 && tappable) g->finishTalk(g->talkManager()->shouldNextTalk());
    }
    if (!g || !g->find("biteButton")->visible) {
        std::fprintf(stderr, "scene %s game %p line %s\n", app.main->sceneController()->currentClass().c_str(),
                     static_cast<void*>(g), g ? g->talkManager()->lastLine().c_str() : "");
        state.SkipWithError("the debate roll did not start");
        return;
    }
    MemberView& cutIn = *g->memberView();
    cutIn.startShowMemberView(2);
    pf::Stage& stage = app.runtime->stage();
    pf::BitmapData surface(static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)));
    renderStage(stage, surface);
    std::vector<double> ms;
    long withCutIn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!g->find("biteButton")->visible) {
            // The roll ran out: start it over so every measured frame is a roll frame.
            g->vsController()->finishFunc = nullptr;
            g->vsController()->retryVSAnime(1, 3, 2);
        }
        // The cut-in leaves after about 116 frames (or is fading out): start it again.
        if (!cutIn.memberView() || cutIn.animationStatus == ViewAnimationStatus::FADEOUT) {
            if (cutIn.memberView()) {
                if (auto* p = cutIn.memberView()->parent()) p->removeChild(cutIn.memberView());
            }
            cutIn.finishFunc = nullptr;
            cutIn.animationStatus = ViewAnimationStatus::WAIT;
            cutIn.delayCount = 0;
            cutIn.startShowMemberView(2);
        }
        app.runtime->packageFiles().waitIdle();
        app.runtime->storage().waitForWrites();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        app.runtime->tick();
        renderStage(stage, surface);
        benchmark::DoNotOptimize(surface.pixels().data());
        ms.push_back(bench::msSince(t0));
        withCutIn += cutIn.memberView() && cutIn.memberView()->parent() ? 1 : 0;
        app.backend->waitNextFrame(app.runtime->stage().frameRate());
    }
    bench::reportFrames(state, ms);
    state.counters["with_cut_in"] = static_cast<double>(withCutIn) / static_cast<double>(ms.size());
}
BENCHMARK(BM_MeetingFrameDuringDebate)->Args({640, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
