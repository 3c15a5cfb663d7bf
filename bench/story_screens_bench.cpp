// Frames of the story screens with the whole game running headless, at 640 x 960 (mean) and
// on a 1080 x 1920 phone (p95): the floor map while it coasts and the phone showing a chat of
// 50, 200 and 1,000 posts, each frame one tick of the game and its picture; and the layout of
// a chat of as many posts (each post rebuilds the list's scroller). Budgets: a frame 2 ms mean
// at 640 x 960 and 4.2 ms p95 at 1080 x 1920; 200 posts laid out within 4 ms, growing linearly.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/display/display.hpp"
#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "story/FloorScene.hpp"
#include "story/MapScroll.hpp"
#include "story/PhoneController.hpp"
#include "story/TalkScroll.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/MyScroll.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "talk_screen.hpp"

namespace {

// The game on a headless runtime with its own storage folder, on day 1's floor, on a screen
// of w x h pixels (640 x 960: the desktop).
class Game {
public:
    explicit Game(int w = 640, int h = 960) : dir_(std::filesystem::temp_directory_path() / ("velmora_story_bench_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        pf::RuntimeOptions ro;
        ro.storageFolder = dir_;
        ro.packageFolder = VELMORA_PACKAGE_DIR;
        ro.headless = true;
        if (w != 640) ro.device = pf::DeviceProfile::make("android", w, h);
        ro.backend = pf::windowForDevice(ro.device);
        auto backend = std::make_unique<pf::HeadlessBackend>(ro.backend, std::filesystem::path(VELMORA_PACKAGE_DIR) / "assets" / "sounds.json");
        backend_ = backend.get();
        runtime_ = std::make_unique<pf::Runtime>(std::move(ro), std::move(backend));
        main = std::make_shared<Main>(*runtime_);
        runtime_->stage().addChild(main);
        frames(400);
        main->foManager()->setDayCount(1);
        main->foManager()->setStartingChapter(1, 2);
        main->foManager()->finishLineTutorial();
        main->foManager()->finishFirstLine();
        main->sceneController()->toScene("FloorScene");
        frames(400);
        floor = dynamic_cast<FloorScene*>(main->sceneController()->currentScene());
        surface_ = std::make_unique<pf::BitmapData>(w, h);
    }
    ~Game() {
        surface_.reset();
        runtime_->stage().removeChild(main.get());
        main.reset();
        runtime_.reset();
        std::filesystem::remove_all(dir_);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            runtime_->packageFiles().waitIdle();
            runtime_->storage().waitForWrites();
            runtime_->tick();
            backend_->waitNextFrame(runtime_->stage().frameRate());
        }
    }
    // One frame as the player sees it: the game's tick and the picture; its time in ms.
    double frame() {
        const auto t0 = std::chrono::steady_clock::now();
        runtime_->tick();
        pf::renderStage(runtime_->stage(), *surface_);
        benchmark::DoNotOptimize(surface_->pixels().data());
        const double ms = bench::msSince(t0);
        backend_->waitNextFrame(runtime_->stage().frameRate());  // the virtual clock moves on
        return ms;
    }

    pf::Stage& stage() { return runtime_->stage(); }

    std::shared_ptr<Main> main;
    FloorScene* floor = nullptr;

private:
    std::filesystem::path dir_;
    pf::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<pf::Runtime> runtime_;
    std::unique_ptr<pf::BitmapData> surface_;
};

// With VELMORA_SHOTS set, the last frame goes there as a PNG (to look at, or to compare).
void saveShot(Game& g, const std::string& name, int w, int h) {
    if (const char* dir = std::getenv("VELMORA_SHOTS"))
        pf::savePng(g.stage(), std::string(dir) + "/" + name + "_" + std::to_string(w) + ".png", w, h);
}

int screenW(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int screenH(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void BM_FloorMapCoasting(benchmark::State& state) {
    Game g(screenW(state), screenH(state));
    auto* map = g.floor->findAs<MapScroll>("mapScroll");
    g.frame();  // warms the text cache, as a running game has
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        // Mid-range and moving: every frame coasts and checks which rooms show.
        map->mapAria->y = -300;
        map->myScroll->loopMovementY = 25;
        state.ResumeTiming();
        ms.push_back(g.frame());
    }
    bench::reportFrames(state, ms);
    saveShot(g, "bench_floor", screenW(state), screenH(state));
}
BENCHMARK(BM_FloorMapCoasting)->Args({640, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

void fillChat(TalkScroll& list, int posts) {
    const char* senders[] = {"ryo_a", "Sora", "Hina", "midori", "Akane"};
    for (int i = 0; i < posts; ++i)
        list.setCell(senders[i % 5], "Post " + std::to_string(i) + ": who was in the men's bath at ten past ten?");
}

// Still at the newest post, then coasting back through the list after a fling.
void BM_PhoneChat(benchmark::State& state) {
    Game g(screenW(state), screenH(state));
    auto* popup = g.floor->findAs<PopupView>("popupView");
    popup->pushNewView(g.floor->findAs<pf::MovieClip>("phoneAnime"));
    g.frames(20);
    TalkScroll& list = *g.floor->phone()->talkScroll;
    list.visible = true;
    fillChat(list, static_cast<int>(state.range(2)));
    g.frames(60);  // the list settles at its newest post
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 100 == 50) {
            state.PauseTiming();
            list.myScroll->loopMovementY = 30;  // a fling towards the older posts
            state.ResumeTiming();
        }
        ms.push_back(g.frame());
    }
    bench::reportFrames(state, ms);
    saveShot(g, "bench_chat" + std::to_string(state.range(2)), screenW(state), screenH(state));
}
BENCHMARK(BM_PhoneChat)
    ->ArgNames({"w", "h", "posts"})
    ->ArgsProduct({{640}, {960}, {50, 200, 1000}})
    ->ArgsProduct({{1080}, {1920}, {50, 200, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);

void BM_LayOutChat(benchmark::State& state) {
    Game g;
    TalkScroll& list = *g.floor->phone()->talkScroll;
    const int posts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fillChat(list, posts);
        state.PauseTiming();
        list.removeAllCell();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayOutChat)->ArgName("posts")->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
