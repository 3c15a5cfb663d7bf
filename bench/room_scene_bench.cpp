// The real room scene as the game builds it: a day-1 room zoomed in on a hotspot's talk, with
// the talk area, a portrait, the name field, the header and a typed line. Draws one frame at
// 640 x 960 and at 1080 x 1920 (mean and p95), and times the scene's build (_start), which
// must take less than one frame (41.7 ms).
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "platform/display/display.hpp"
#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "story/RoomScene.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/SceneController.hpp"
#include "talk_screen.hpp"

namespace {

// A whole game on the headless runtime, on a scratch storage folder.
class Game {
public:
    Game(int screenW, int screenH) : dir_(std::filesystem::temp_directory_path() / ("velmora_room_bench_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        pf::RuntimeOptions ro;
        ro.device = pf::DeviceProfile::make(screenW == 640 ? "desktop" : "android", screenW, screenH);
        ro.storageFolder = dir_;
        ro.packageFolder = VELMORA_PACKAGE_DIR;
        ro.headless = true;
        ro.randomSeed = 1;
        ro.backend = pf::windowForDevice(ro.device);
        rt = std::make_unique<pf::Runtime>(ro);
        main = std::make_shared<Main>(*rt);
        rt->stage().addChild(main);
        settle();
    }
    ~Game() {
        rt->storage().waitForWrites();
        rt->stage().removeChild(main.get());
        main.reset();
        rt.reset();
        std::filesystem::remove_all(dir_);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            rt->packageFiles().waitIdle();
            rt->storage().waitForWrites();
            rt->tick();
            rt->backend().waitNextFrame(rt->stage().frameRate());
        }
    }
    void settle() {
        for (int i = 0; i < 600 && (main->sceneController()->changing() || !main->sceneController()->started()); ++i) step();
        step(10);
    }
    RoomScene* enterRoom() {
        bench::toDayOneRoom(*main);
        settle();
        return dynamic_cast<RoomScene*>(main->sceneController()->currentScene());
    }

    std::unique_ptr<pf::Runtime> rt;
    std::shared_ptr<Main> main;

private:
    std::filesystem::path dir_;
};

// Zoomed in on a hotspot's talk with a portrait up and the line typed out.
void openTalk(Game& g, RoomScene& room) {
    g.step(20);
    if (auto* chara = room.talkManager()->charaController) chara->startTalking(1);
    room.talkManager()->setNameString("Akane");
    room.talkManager()->setBodyString("The pages are soaked through. Someone poured the bath water on them.");
    g.step(60);
}

void renderRoom(benchmark::State& state, int w, int h) {
    Game g(w, h);
    RoomScene* room = g.enterRoom();
    if (!room) {
        state.SkipWithError("no room scene");
        return;
    }
    openTalk(g, *room);
    pf::BitmapData surface(w, h);
    pf::renderStage(g.rt->stage(), surface);  // warms the caches, as a running game has
    if (const char* dir = std::getenv("VELMORA_SHOTS"))
        pf::savePng(g.rt->stage(), std::string(dir) + "/bench_room_" + std::to_string(w) + ".png", w, h);
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pf::renderStage(g.rt->stage(), surface);
        benchmark::DoNotOptimize(surface.pixels().data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_RoomTalkFrame_640x960(benchmark::State& s) { renderRoom(s, 640, 960); }
void BM_RoomTalkFrame_1080x1920(benchmark::State& s) { renderRoom(s, 1080, 1920); }
BENCHMARK(BM_RoomTalkFrame_640x960)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomTalkFrame_1080x1920)->Unit(benchmark::kMillisecond);

// The room scene's build: the library makes the layout, _start wires it.
void BM_RoomSceneStart(benchmark::State& state) {
    Game g(640, 960);
    g.enterRoom();
    pf::Library& lib = g.rt->library();
    for (auto _ : state) {
        auto scene = lib.createAs<RoomScene>("RoomScene");
        g.main->addChild(scene);
        scene->_start();
        scene->_remove();
        g.main->removeChild(scene.get());
        benchmark::DoNotOptimize(scene.get());
    }
}
BENCHMARK(BM_RoomSceneStart)->Unit(benchmark::kMillisecond);

}  // namespace
