// Start-up of the game as a process: from the spawn to its first presented frame (the game
// tells it on a pipe), headless and with SDL's offscreen video driver (a real window back
// end without a display); the end of the run of one frame is reported beside it. The
// storage folder is kept between runs, so every run after the first is an ordinary launch.
// Also reports the process's peak memory. Targets: headless under 20 ms, window under 50 ms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

std::filesystem::path gameBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmora";
}

struct Run {
    double ms = 0;      // to the first presented frame
    double exitMs = 0;  // to the end of the process
    long maxRssKb = 0;
    int status = 0;
};

Run runGame(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    // The child's end of the pipe stays open across exec under a number of its own.
    constexpr int kChildFd = 9;
    std::vector<std::string> add = extraEnv;
    add.push_back("VELMORA_FIRST_FRAME_FD=" + std::to_string(kChildFd));
    Run r;
    bool ok = false, told = false;
    rusage ru{};
    std::chrono::steady_clock::time_point t0;
    const auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); };
    bench::runTelling(
        gameBinary().string(), args, bench::environmentWithout({"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="}, add), kChildFd, ok,
        [&] { t0 = std::chrono::steady_clock::now(); },
        [&] {
            r.ms = since();
            told = true;
        },
        &ru);
    r.exitMs = since();
    if (!told) r.ms = r.exitMs;
    r.maxRssKb = ru.ru_maxrss;
    r.status = ok ? 0 : -1;
    return r;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    const std::filesystem::path storage =
        std::filesystem::temp_directory_path() / ("velmora_startup_" + std::to_string(::getpid()));
    std::vector<std::string> args = {"--frames", "1", "--storage", storage.string()};
    if (!window) args.insert(args.begin(), "--headless");
    const std::vector<std::string> env = {window ? "SDL_VIDEODRIVER=offscreen" : "SDL_VIDEODRIVER=dummy",
                                          "SDL_AUDIODRIVER=dummy"};
    if (runGame(args, env).status != 0) {  // first launch: writes the first-run save
        state.SkipWithError("the game did not run (is build/<preset>/velmora built?)");
        return;
    }
    std::vector<double> ms, exitMs;
    long rss = 0;
    for (auto _ : state) {
        Run r = runGame(args, env);
        if (r.status != 0) {
            state.SkipWithError("the game failed");
            break;
        }
        ms.push_back(r.ms);
        exitMs.push_back(r.exitMs);
        rss = std::max(rss, r.maxRssKb);
        state.SetIterationTime(r.ms / 1000);
    }
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        state.counters["min_ms"] = ms.front();
        state.counters["median_ms"] = ms[ms.size() / 2];
        std::sort(exitMs.begin(), exitMs.end());
        state.counters["exit_min_ms"] = exitMs.front();
        state.counters["exit_median_ms"] = exitMs[exitMs.size() / 2];
        state.counters["peak_rss_mb"] = static_cast<double>(rss) / 1024;
    }
    std::filesystem::remove_all(storage);
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace
