// Start-up of the game as a process: from the spawn to its first presented frame (the game
// tells it on a pipe), headless and with SDL's offscreen video driver (a real window back
// end without a display); the end of the run of one frame is reported beside it. The
// storage folder is kept between runs, so every run after the first is an ordinary launch.
// Also reports the process's peak memory. Targets: headless under 20 ms, window under 50 ms.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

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
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
        env.push_back(v);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    int firstFrame[2];
    if (pipe2(firstFrame, O_CLOEXEC) != 0) return Run{0, 0, 0, -1};
    // The child's end stays open across exec under a number of its own.
    constexpr int kChildFd = 9;
    env.push_back("VELMORA_FIRST_FRAME_FD=" + std::to_string(kChildFd));
    std::vector<char*> argv, envp;
    const std::string bin = gameBinary().string();
    argv.push_back(const_cast<char*>(bin.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, firstFrame[1], kChildFd);
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        close(firstFrame[0]);
        close(firstFrame[1]);
        r.status = -1;
        return r;
    }
    close(firstFrame[1]);
    char byte = 0;
    const bool told = read(firstFrame[0], &byte, 1) == 1;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    close(firstFrame[0]);
    rusage ru{};
    wait4(pid, &r.status, 0, &ru);
    r.exitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!told) r.ms = r.exitMs;
    r.maxRssKb = ru.ru_maxrss;
    posix_spawn_file_actions_destroy(&fa);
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
