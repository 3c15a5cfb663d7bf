// Frames of the story screens at 640x960 with the whole game running headless: the floor map
// while it coasts, the phone showing a 200-post chat, and the layout of a 200-post chat (each
// post rebuilds the list's scroller). Goals: a frame within 10 % of the 41.7 ms frame budget
// (4.2 ms), the layout within one frame (41.7 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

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

namespace {

// The game on a headless runtime with its own storage folder, on day 1's floor.
class Game {
public:
    Game() : dir_(std::filesystem::temp_directory_path() / ("velmora_story_bench_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        pf::RuntimeOptions ro;
        ro.storageFolder = dir_;
        ro.packageFolder = VELMORA_PACKAGE_DIR;
        ro.headless = true;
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
        surface_ = std::make_unique<pf::BitmapData>(640, 960);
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
    // One frame as the player sees it: the game's tick and the picture.
    void frame() {
        runtime_->tick();
        pf::renderStage(runtime_->stage(), *surface_);
        benchmark::DoNotOptimize(surface_->pixels().data());
    }

    std::shared_ptr<Main> main;
    FloorScene* floor = nullptr;

private:
    std::filesystem::path dir_;
    pf::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<pf::Runtime> runtime_;
    std::unique_ptr<pf::BitmapData> surface_;
};

void BM_FloorMapCoasting(benchmark::State& state) {
    Game g;
    auto* map = g.floor->findAs<MapScroll>("mapScroll");
    g.frame();  // warms the text cache, as a running game has
    for (auto _ : state) {
        state.PauseTiming();
        // Mid-range and moving: every frame coasts and checks which rooms show.
        map->mapAria->y = -300;
        map->myScroll->loopMovementY = 25;
        state.ResumeTiming();
        g.frame();
    }
}
BENCHMARK(BM_FloorMapCoasting)->Unit(benchmark::kMillisecond);

void fillChat(TalkScroll& list, int posts) {
    const char* senders[] = {"ryo_a", "Sora", "Hina", "midori", "Akane"};
    for (int i = 0; i < posts; ++i)
        list.setCell(senders[i % 5], "Post " + std::to_string(i) + ": who was in the men's bath at ten past ten?");
}

void BM_PhoneWith200Posts(benchmark::State& state) {
    Game g;
    auto* popup = g.floor->findAs<PopupView>("popupView");
    popup->pushNewView(g.floor->findAs<pf::MovieClip>("phoneAnime"));
    g.frames(20);
    TalkScroll& list = *g.floor->phone()->talkScroll;
    list.visible = true;
    fillChat(list, 200);
    g.frames(60);  // the list settles at its newest post
    for (auto _ : state) g.frame();
}
BENCHMARK(BM_PhoneWith200Posts)->Unit(benchmark::kMillisecond);

void BM_LayOut200PostChat(benchmark::State& state) {
    Game g;
    TalkScroll& list = *g.floor->phone()->talkScroll;
    for (auto _ : state) {
        fillChat(list, 200);
        state.PauseTiming();
        list.removeAllCell();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayOut200PostChat)->Unit(benchmark::kMillisecond);

}  // namespace
