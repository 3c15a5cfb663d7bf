// Memory of a long talk of distinct lines, drawn every frame at 640 x 960 as the window does:
// 6,000 frames with a tap every 6 (about 500 lines typed on). Reports the process's peak
// (VmHWM) and how much the resident memory grew between frame 600 and the end; a cache that
// keeps every typed prefix, or pictures no one shows, would make the growth climb with the
// talk's length. Target: the whole game under 64 MB peak.
#include <benchmark/benchmark.h>


#include <fstream>
#include <string>

#include "platform/display/display.hpp"
#include "platform/render/software_renderer.hpp"
#include "talk_screen.hpp"

namespace {

// A field of /proc/self/status in kB.
double statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
    return 0;
}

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
            if (frame == 600) rssAt600 = statusKb("VmRSS");
        }
        state.counters["peak_mb"] = statusKb("VmHWM") / 1024;
        state.counters["growth_mb"] = (statusKb("VmRSS") - rssAt600) / 1024;
        state.counters["lines_shown"] = static_cast<double>(screen.linesShown());
        state.counters["text_cache_entries"] = static_cast<double>(pf::textCacheEntries());
    }
}
BENCHMARK(BM_LongTalkMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
