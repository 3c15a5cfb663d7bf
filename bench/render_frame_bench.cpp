// One rendered frame of the talk screen as the game builds it (room picture, portraits, the
// talk area with its name and typed line, a header bar), at the desktop's 640 x 960 and on a
// 1080 x 1920 phone. The game runs one tick between frames (outside the timing), so the line
// types on and the portraits move as they do in play. Targets: mean under 2 ms at 640 x 960,
// p95 under 4.2 ms at 1080 x 1920. The list screen stays as a second case.
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"
#include "talk_screen.hpp"

namespace {

using namespace pf;

void BM_TalkScreenFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool phone = w != 640;
    bench::TalkScreen screen(phone ? w : 0, phone ? h : 0, 400);
    if (!screen.ready()) {
        state.SkipWithError("no room scene with its talk area");
        return;
    }
    pf::BitmapData surface(w, h);
    renderStage(screen.stage(), surface);
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++frame % 6 == 0) screen.tap();
        screen.tick();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        renderStage(screen.stage(), surface);
        ms.push_back(bench::msSince(t0));
        benchmark::DoNotOptimize(surface.pixels().data());
    }
    if (const char* png = std::getenv("TALK_SCREEN_PNG")) savePng(screen.stage(), std::string(png) + "_" + std::to_string(w) + ".png", w, h);
    bench::reportFrames(state, ms);
}
BENCHMARK(BM_TalkScreenFrame)
    ->Args({640, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// A list screen: a full-screen background, a few hundred small parts (buttons, icons, cells),
// a masked list and several text fields.
void buildListScreen(Stage& stage) {
    auto back = std::make_shared<Bitmap>(std::make_shared<BitmapData>(640, 960, 0xFF334455));
    stage.addChild(back);
    auto icon = std::make_shared<BitmapData>(48, 48, 0xC0FFAA00);
    auto list = std::make_shared<Sprite>();
    auto mask = std::make_shared<Shape>();
    mask->fillRect({0, 100, 640, 600}, 0xFFFFFF);
    stage.addChild(mask);
    list->mask = mask;
    stage.addChild(list);
    for (int i = 0; i < 300; ++i) {
        auto cell = std::make_shared<Sprite>();
        cell->x = (i % 10) * 64;
        cell->y = (i / 10) * 40;
        auto plate = std::make_shared<Shape>();
        plate->fillRect({0, 0, 60, 36}, 0x202020 + i, 0.8);
        cell->addChild(plate);
        if (i % 5 == 0) {
            auto b = std::make_shared<Bitmap>(icon);
            b->scaleX = b->scaleY = 0.5;
            cell->addChild(b);
        }
        if (i % 7 == 0) {
            ColorTransform ct;
            ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = 0.5;
            cell->colorTransform = ct;
        }
        list->addChild(cell);
    }
    for (int i = 0; i < 6; ++i) {
        auto tf = std::make_shared<TextField>();
        tf->x = 20;
        tf->y = 720 + i * 36;
        tf->setWidth(600);
        tf->setHeight(36);
        TextFormat f;
        f.size = 22;
        f.color = 0xFFFFFF;
        tf->setDefaultTextFormat(f);
        tf->setHtmlText("<font color=\"#FFCC00\">アリア</font>「調査を続けましょう。」 line " + std::to_string(i));
        stage.addChild(tf);
    }
}

void BM_ListScreenFrame(benchmark::State& state) {
    Stage stage;
    buildListScreen(stage);
    pf::BitmapData surface(640, 960);
    renderStage(stage, surface);  // warms the text cache, as a running game has
    for (auto _ : state) {
        renderStage(stage, surface);
        benchmark::DoNotOptimize(surface.pixels().data());
    }
}
BENCHMARK(BM_ListScreenFrame)->Unit(benchmark::kMillisecond);

}  // namespace
