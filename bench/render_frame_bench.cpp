// One frame of a typical screen at 640x960: a full-screen background, a few hundred small
// parts (buttons, icons, cells), a masked list and several text fields. Target: under 4 ms.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>

#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"

namespace {

using namespace pf;

void buildScene(Stage& stage) {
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

void BM_RenderFrame(benchmark::State& state) {
    Stage stage;
    buildScene(stage);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    renderStage(stage, surface);  // warms the text cache, as a running game has
    for (auto _ : state) {
        renderStage(stage, surface);
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace
