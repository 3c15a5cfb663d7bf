// Opening the save object when all four save files are hostile: within the byte limit but
// holding millions of values, nested far past any save, or far over the byte limit. The
// goal for any such set is a start within 64 MB and 0.2 s: peak_heap_MB counts the heap the
// opening takes on top of what was in use before it (operator new is counted below), and
// the time is the opening's. bench/hostile_saves.sh measures the whole game starting on the
// same sets.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/core/clock.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/io/storage.hpp"
#include "system/MyFileObject.hpp"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void counted(std::size_t n) {
    std::size_t now = liveBytes.fetch_add(n) + n;
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// Every allocation of the program is counted; free() pairs with the malloc() below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    counted(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    liveBytes.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFileBytes = MyFileObject::MAX_FILE_BYTES;

// {"talkLog": [n one-byte items]}
pf::Bytes manyValues(std::size_t n, std::uint8_t item) {
    pf::Bytes b = {0xA1, 0x67, 't', 'a', 'l', 'k', 'L', 'o', 'g', 0x9A, static_cast<std::uint8_t>(n >> 24),
                   static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    b.insert(b.end(), n, item);
    return b;
}

void write(const fs::path& file, const pf::Bytes& b) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

enum Set { kArrays, kObjects, kTexts, kDeep, kJustUnderTheLimit, kOverTheByteLimit };

// Four save files of one kind of hostility, in a folder of their own.
fs::path makeSet(Set set) {
    fs::path dir = fs::temp_directory_path() / ("velmora_hostile_" + std::to_string(set) + "_" +
                                                std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const char* names[] = {"vexa_prim", "vexa_seco", "vexa_reserve1", "vexa_reserve2"};
    const std::size_t n = kFileBytes - 64;
    for (const char* name : names) {
        switch (set) {
            case kArrays: write(dir / name, manyValues(n, 0x80)); break;
            case kObjects: write(dir / name, manyValues(n, 0xA0)); break;
            case kTexts: write(dir / name, manyValues(n, 0x60)); break;
            case kDeep: write(dir / name, pf::Bytes(n, 0x81)); break;
            // Readable files as large as the value limit allows: the two that may be chosen
            // are decoded whole.
            case kJustUnderTheLimit: write(dir / name, manyValues(pf::kMaxDecodedValues - 2, 0xA0)); break;
            case kOverTheByteLimit: {
                int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    if (::ftruncate(fd, 60 * 1024 * 1024) != 0) {
                    }
                    ::close(fd);
                }
                break;
            }
        }
    }
    if (set == kJustUnderTheLimit) fs::remove(dir / "vexa_prim");  // recover from the backups
    return dir;
}

void BM_OpenHostileSaves(benchmark::State& state) {
    const Set set = static_cast<Set>(state.range(0));
    fs::path dir = makeSet(set);
    pf::MainQueue queue;
    pf::VirtualClock clock;
    auto storage = pf::makeFolderStorage(dir, queue);
    auto kv = pf::makeMemoryKeyValueStores();
    const MyFileObject::Services services{storage.get(), &clock, kv.get(), false};
    std::size_t peak = 0;
    for (auto _ : state) {
        peakBytes = liveBytes.load();
        const std::size_t before = liveBytes.load();
        {
            MyFileObject::Registry registry(services);
            MyFileObject* so = registry.getLocal("vexa");
            benchmark::DoNotOptimize(so->data);
            peak = std::max(peak, peakBytes.load() - before);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_OpenHostileSaves)
    ->ArgName("set")
    ->Arg(kArrays)
    ->Arg(kObjects)
    ->Arg(kTexts)
    ->Arg(kDeep)
    ->Arg(kJustUnderTheLimit)
    ->Arg(kOverTheByteLimit)
    ->Unit(benchmark::kMillisecond);
