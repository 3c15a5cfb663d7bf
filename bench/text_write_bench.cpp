// Cost of typing one character of a talk line: each placed character measures the current
// line once in the hidden field and redraws the target. A 200-character line of Japanese and
// English with speaker names in colour, wrapped over a three-line talk area, typed to the end.
// Goal: under 0.1 ms a character (the "per_char" counter, in seconds).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/text/font_engine.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TextWrite.hpp"

namespace {

std::string line200() {
    const std::u32string sample =
        U"Akaneは廊下でHinataとすれ違った。「Ryo, did you hear that noise last night?」湯気の向こうに誰かがいた。";
    std::u32string s;
    while (s.size() < 200) s += sample;
    s.resize(200);
    return pf::encodeUtf8(s);
}

void BM_TypeLine(benchmark::State& state) {
    auto field = std::make_shared<pf::TextField>();
    pf::TextFormat f;
    f.size = 28;
    field->setDefaultTextFormat(f);
    field->setMultiline(true);
    field->setWidth(560);
    field->setHeight(3 * 40 + 8);
    TextWrite tw(*field);
    for (std::size_t i = 0; i < Pro::nameArray.size(); ++i) {
        std::string rgb = "#";
        rgb += Pro::nameColor[i];
        tw.setColor(std::string(Pro::nameArray[i]), rgb);
    }
    const std::string line = line200();

    for (auto _ : state) {
        tw.clearText();
        tw.addText(line);
        tw.writeStart();
        while (tw.writeLoop() == 1) {
        }
        benchmark::DoNotOptimize(field->lines().size());
    }
    state.counters["per_char"] =
        benchmark::Counter(200.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeLine)->Unit(benchmark::kMillisecond);

}  // namespace
