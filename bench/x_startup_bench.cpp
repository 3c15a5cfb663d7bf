// Start-up in a real window on an X server: a virtual X server of the benchmark's own
// (Xvfb), then the game (`--frames 1`, its first presented frame told on a pipe) and the bare
// SDL2 program built beside it (bare_sdl_window: a window, SDL's software renderer, one
// cleared frame) run in turn, interleaved, so a busy moment of the shared machine falls on
// both alike. Reports each one's min and median to the first presented frame and the ratio of
// the medians. Target: the game within 1.2 x the bare program.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "support/xwindow/x_session.hpp"

namespace {

namespace fs = std::filesystem;

fs::path besideMe(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

// Spawn to the first presented frame in ms (the program writes a byte to the pipe then); -1
// when it fails or never tells.
double firstFrameMs(const fs::path& program, const std::vector<std::string>& args, const std::string& display) {
    constexpr int kChildFd = 9;
    // The machine's own choice of drivers, as a player's desktop would make it.
    std::vector<std::string> env =
        bench::environmentWithout({"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="},
                                  {"DISPLAY=" + display, "VELMORA_FIRST_FRAME_FD=" + std::to_string(kChildFd)});
    std::chrono::steady_clock::time_point t0, told;
    bool ok = false;
    const std::string text = bench::runTelling(
        program.string(), args, std::move(env), kChildFd, ok, [&] { t0 = std::chrono::steady_clock::now(); },
        [&] { told = std::chrono::steady_clock::now(); });
    if (!ok || text.empty()) return -1;
    return std::chrono::duration<double, std::milli>(told - t0).count();
}

struct Figures {
    double min = 0, median = 0;
};
Figures of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

void BM_XStartToFirstFrame(benchmark::State& state) {
    vx::VirtualXServer x;
    if (!x.running()) {
        state.SkipWithError(("no X server: " + x.error()).c_str());
        return;
    }
    const fs::path storage = fs::temp_directory_path() / ("velmora_x_startup_" + std::to_string(::getpid()));
    const std::vector<std::string> gameArgs = {"--frames", "1", "--storage", storage.string()};
    const fs::path game = besideMe("velmora"), bare = besideMe("bare_sdl_window");
    // The first launch writes the first-run save; every measured one is an ordinary launch.
    if (firstFrameMs(game, gameArgs, x.display()) < 0 || firstFrameMs(bare, {}, x.display()) < 0) {
        state.SkipWithError("the game or bare_sdl_window did not show a frame (both built in build/release?)");
        return;
    }
    std::vector<double> gameMs, bareMs;
    for (auto _ : state) {
        const double b = firstFrameMs(bare, {}, x.display());
        const double g = firstFrameMs(game, gameArgs, x.display());
        if (g < 0 || b < 0) {
            state.SkipWithError("a run showed no frame");
            break;
        }
        gameMs.push_back(g);
        bareMs.push_back(b);
        state.SetIterationTime(g / 1000);
    }
    if (!gameMs.empty()) {
        const Figures g = of(gameMs), b = of(bareMs);
        state.counters["game_min_ms"] = g.min;
        state.counters["game_median_ms"] = g.median;
        state.counters["bare_min_ms"] = b.min;
        state.counters["bare_median_ms"] = b.median;
        state.counters["ratio_to_bare_sdl"] = g.median / b.median;
        state.counters["ratio_of_mins"] = g.min / b.min;
    }
    std::error_code ec;
    fs::remove_all(storage, ec);
}
BENCHMARK(BM_XStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
