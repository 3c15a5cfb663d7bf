// Crash trials of the save: a child process changes the save and flushes it in a loop (now
// and then through the exit path's synchronous write, with the reserve backups running on
// the virtual clock) and is killed with SIGKILL at a random moment. After each kill the save
// is opened again, as the next launch would: it must hold one of the states the child flushed
// before the kill, no older than the last flush that completed, whole, and never nothing.
//
//   save_crash_trial [--kills N] [--seed S]      (defaults: 1000 kills, seed 1)
//
// The child tells the parent through a pipe, before each flush, which state it flushes
// ("S n") and, once the write has completed, that it is done ("D n").
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "platform/core/clock.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"

namespace fs = std::filesystem;

namespace {

// What state n holds besides its number, so that a torn or mixed file shows.
std::string checkOf(long n) { return "state-" + std::to_string(n * 2654435761u % 1000003u); }
std::size_t padOf(long n) { return static_cast<std::size_t>(n % 7) * 3000; }

void say(int fd, char what, long n) {
    char line[32];
    int len = std::snprintf(line, sizeof line, "%c %ld\n", what, n);
    if (write(fd, line, static_cast<std::size_t>(len)) != len) _exit(3);
}

[[noreturn]] void child(const fs::path& folder, int fd, unsigned seed) {
    pf::setTraceSink([](std::string_view) {});
    std::mt19937 rng(seed);
    pf::MainQueue queue;
    auto storage = pf::makeFolderStorage(folder, queue);
    pf::VirtualClock clock;
    auto kv = pf::makeMemoryKeyValueStores();
    MyFileObject::Registry registry({storage.get(), &clock, kv.get(), false});
    MyFileObject* so = registry.getLocal("vexa");
    long n = readInt64(so->data, "n");
    for (;;) {
        ++n;
        so->data["n"] = n;
        so->data["check"] = checkOf(n);
        so->data["pad"] = std::string(padOf(n), 'x');
        say(fd, 'S', n);
        if (rng() % 8 == 0) {
            so->flushNow();
        } else {
            so->flush();
            so->play_loop();  // the write goes out
            while (so->writePhase() == MyFileObject::SAVING) {
                storage->waitForWrites();
                queue.drain();
            }
        }
        say(fd, 'D', n);
        clock.advance(5000);  // a reserve backup every sixth flush or so
        so->play_loop();
    }
}

struct Seen {
    long started = -1;  // the last state a child began to flush
    long done = -1;     // the last state whose flush completed
    long completed = 0; // flushes completed
};

// Reads the child's lines until it is gone or the deadline passes.
void readLines(int fd, Seen& seen, std::string& partial, std::chrono::steady_clock::time_point until, bool toEnd) {
    for (;;) {
        int wait = -1;
        if (!toEnd) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() < 0) return;
            wait = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait) <= 0) return;
        char buf[4096];
        ssize_t got = read(fd, buf, sizeof buf);
        if (got <= 0) return;
        partial.append(buf, static_cast<std::size_t>(got));
        std::size_t at;
        while ((at = partial.find('\n')) != std::string::npos) {
            std::string line = partial.substr(0, at);
            partial.erase(0, at + 1);
            long n = std::atol(line.c_str() + 2);
            if (line[0] == 'S') seen.started = n;
            if (line[0] == 'D') {
                seen.done = n;
                ++seen.completed;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 1000;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--kills")) kills = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seed")) seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    std::string tmpl = (fs::temp_directory_path() / "velmora-crash-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 2;
    const fs::path folder = tmpl;
    pf::setTraceSink([](std::string_view) {});

    std::mt19937 rng(seed);
    long lastDone = -1, lastStarted = -1;
    int midWrite = 0, failures = 0, fromReserve = 0;
    long flushes = 0;
    for (int trial = 0; trial < kills && failures == 0; ++trial) {
        int fds[2];
        if (pipe(fds) != 0) return 2;
        pid_t pid = fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            close(fds[0]);
            child(folder, fds[1], seed * 7919u + static_cast<unsigned>(trial));
        }
        close(fds[1]);
        Seen seen;
        std::string partial;
        // Kill at a random moment of the first 40 ms: before the first flush, inside a write,
        // or between writes.
        auto delay = std::chrono::microseconds(rng() % 40000);
        readLines(fds[0], seen, partial, std::chrono::steady_clock::now() + delay, false);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        readLines(fds[0], seen, partial, {}, true);
        close(fds[0]);
        if (seen.started > seen.done) ++midWrite;
        flushes += seen.completed;
        lastDone = std::max(lastDone, seen.done);
        lastStarted = std::max(lastStarted, seen.started);

        // The next launch opens the save.
        pf::MainQueue queue;
        auto storage = pf::makeFolderStorage(folder, queue);
        pf::VirtualClock clock;
        auto kv = pf::makeMemoryKeyValueStores();
        long n = -1;
        std::string why;
        {
            MyFileObject::Registry registry({storage.get(), &clock, kv.get(), false});
            MyFileObject* so = registry.getLocal("vexa");
            if (so->loadStatus(MyFileObject::PRIMARY) != MyFileObject::FILE_LOADED) ++fromReserve;
            const auto& d = so->data;
            n = d.contains("n") ? readInt64(d, "n") : -1;
            if (lastDone >= 0 && d.empty())
                why = "the save is empty";
            else if (n < lastDone)
                why = "the save is older than the last completed flush";
            else if (n > lastStarted)
                why = "the save holds a state never flushed";
            else if (n >= 0 && (readString(d, "check") != checkOf(n) || !d.contains("pad") ||
                                d["pad"].get<std::string>().size() != padOf(n)))
                why = "the save mixes two states";
        }
        storage->waitForWrites();
        queue.drain();
        if (!why.empty()) {
            std::printf("trial %d: %s (loaded %ld, last completed %ld, last started %ld)\n", trial, why.c_str(), n,
                        lastDone, lastStarted);
            ++failures;
        }
    }
    std::printf("%d kills (seed %u): %ld flushes completed, %d kills during a write, %d opens from a backup, "
                "%d lost or damaged saves\n",
                kills, seed, flushes, midWrite, fromReserve, failures);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return failures == 0 ? 0 : 1;
}
