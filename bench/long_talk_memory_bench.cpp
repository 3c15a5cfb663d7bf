// Memory of a long talk of distinct lines, drawn every frame at 640 x 960 as the window does:
// 6,000 frames with a tap every 6 (about 500 lines typed on). Reports the process's peak
// (VmHWM) and how much the resident memory grew between frame 600 and the end; a cache that
// keeps every typed prefix, or pictures no one shows, would make the growth climb with the
// talk's length. One talk in one room without adverts: what it watches is the growth; the
// whole game's peak (every scene, adverts up) is whole_story_memory_bench's.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display/display.hpp"
#include "platform/render/software_renderer.hpp"
#include "proc_status.hpp"
#include "talk_screen.hpp"

namespace {

void BM_LongTalkMemory(benchmark::State& state) {
    for (auto _ : state) {
        bench::TalkScreen screen(0, 0, 1500);
        if (!screen.ready()) {
            state.SkipWithError("no room scene with its talk area");
            return;
        }
        pf::BitmapData surface(640, 960);
        double rssAt600 = 0;
        for (int frame = 1; frame <= 6000; ++frame) {
            if (frame % 6 == 0) screen.tap();
            screen.tick();
            pf::renderStage(screen.stage(), surface);
            if (frame == 600) rssAt600 = bench::statusKb("VmRSS");
        }
        state.counters["peak_mb"] = bench::statusKb("VmHWM") / 1024;
        state.counters["growth_mb"] = (bench::statusKb("VmRSS") - rssAt600) / 1024;
        state.counters["lines_shown"] = static_cast<double>(screen.linesShown());
        state.counters["text_cache_entries"] = static_cast<double>(pf::textCacheEntries());
    }
}
BENCHMARK(BM_LongTalkMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
