// The real room scene as the game builds it: a day-1 room zoomed in on a hotspot's talk, with
// the talk area, a portrait, the name field, the header and a typed line. Each measured frame
// is one tick of the game (the line types on, the portrait moves, a tap every 6 frames steps
// the talk) and the picture, at 640 x 960 (mean; budget 2 ms) and at 1080 x 1920 (p95; 4.2
// ms). Also times the scene's build (_start), which must take less than one frame (41.7 ms).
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

void renderRoom(benchmark::State& state, int w, int h) {
    const bool phone = w != 640;
    bench::TalkScreen screen(phone ? w : 0, phone ? h : 0, 2000);
    if (!screen.ready()) {
        state.SkipWithError("no room scene with its talk area");
        return;
    }
    pf::BitmapData surface(w, h);
    pf::renderStage(screen.stage(), surface);  // warms the caches, as a running game has
    if (const char* dir = std::getenv("VELMORA_SHOTS"))
        pf::savePng(screen.stage(), std::string(dir) + "/bench_room_" + std::to_string(w) + ".png", w, h);
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 6 == 0) screen.tap();
        const auto t0 = std::chrono::steady_clock::now();
        screen.runtime().tick();
        pf::renderStage(screen.stage(), surface);
        benchmark::DoNotOptimize(surface.pixels().data());
        ms.push_back(bench::msSince(t0));
        screen.runtime().backend().waitNextFrame(screen.stage().frameRate());
    }
    bench::reportFrames(state, ms);
}

void BM_RoomTalkFrame_640x960(benchmark::State& s) { renderRoom(s, 640, 960); }
void BM_RoomTalkFrame_1080x1920(benchmark::State& s) { renderRoom(s, 1080, 1920); }
BENCHMARK(BM_RoomTalkFrame_640x960)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_RoomTalkFrame_1080x1920)->Unit(benchmark::kMillisecond)->Iterations(1000);

// The room scene's build: the library makes the layout, _start wires it.
void BM_RoomSceneStart(benchmark::State& state) {
    bench::TalkScreen screen(0, 0, 10);
    pf::Library& lib = screen.runtime().library();
    pf::DisplayObjectContainer* main = screen.main();
    for (auto _ : state) {
        auto scene = lib.createAs<RoomScene>("RoomScene");
        main->addChild(scene);
        scene->_start();
        scene->_remove();
        main->removeChild(scene.get());
        benchmark::DoNotOptimize(scene.get());
    }
}
BENCHMARK(BM_RoomSceneStart)->Unit(benchmark::kMillisecond);

}  // namespace
