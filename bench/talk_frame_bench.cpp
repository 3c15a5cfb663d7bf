// The talk scene's whole frame without drawing: one runtime tick (completions, timers, input,
// playheads, the frame event with the talk engine, typewriter and portraits, frame actions,
// the save's frame end) over a long talk of distinct lines, with a tap every 6 frames (each
// tap steps the talk and flushes the save, as the room scene does). The file output runs
// on the storage's worker as in play. Reports the mean, p95 and worst tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "talk_screen.hpp"

namespace {

void BM_TalkSceneTick(benchmark::State& state) {
    bench::TalkScreen screen(0, 0, 2000);
    if (!screen.ready()) {
        state.SkipWithError("no room scene with its talk area");
        return;
    }
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 6 == 0) screen.tap();
        auto t0 = std::chrono::steady_clock::now();
        screen.tick();
        ms.push_back(bench::msSince(t0));
    }
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_us"] = 1000 * sum / static_cast<double>(ms.size());
    state.counters["p95_us"] = 1000 * bench::percentile(ms, 0.95);
    state.counters["max_us"] = 1000 * *std::max_element(ms.begin(), ms.end());
    state.counters["lines_shown"] = static_cast<double>(screen.linesShown());
}
BENCHMARK(BM_TalkSceneTick)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
