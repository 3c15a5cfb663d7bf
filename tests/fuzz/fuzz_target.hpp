#pragma once
// One fuzz target per file. Under libFuzzer (VELMORA_LIBFUZZER) the macro is the fuzzer's
// entry point; in the test build it registers the body by name, so the corpus replay test
// links every target into one program and feeds it each file of its corpus.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace vfuzz {

using Target = int (*)(const std::uint8_t*, std::size_t);

inline std::map<std::string, Target>& targets() {
    static std::map<std::string, Target> all;
    return all;
}

inline bool registerTarget(const char* name, Target t) {
    targets()[name] = t;
    return true;
}

// Reads a fuzzer's bytes as a few fields; past the end every read gives zero or nothing.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    std::uint8_t byte() { return n_ ? (--n_, *p_++) : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    // Up to n bytes.
    std::string bytes(std::size_t n) {
        n = n < n_ ? n : n_;
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        n_ -= n;
        return s;
    }
    // A field of at most max bytes, its length first.
    std::string field(std::size_t max = 0xFFFF) { return bytes(u16() % (max + 1)); }
    std::string rest() { return bytes(n_); }
    bool empty() const { return n_ == 0; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

// Trace lines cost more than the code under test and say nothing to a fuzzer: dropped.
void quietTraces();

}  // namespace vfuzz

#ifdef VELMORA_LIBFUZZER
#define VELMORA_FUZZ_TARGET(name)                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#else
#define VELMORA_FUZZ_TARGET(name)                                                        \
    static int fuzz_##name(const std::uint8_t* data, std::size_t size);                  \
    [[maybe_unused]] static const bool registered_##name = vfuzz::registerTarget(#name, fuzz_##name); \
    static int fuzz_##name(const std::uint8_t* data, std::size_t size)
#endif

// A failed property of a target: a crash the fuzzer reports with its input.
#define VELMORA_FUZZ_CHECK(cond)                                                          \
    do {                                                                                  \
        if (!(cond)) vfuzz::fail(#cond, __FILE__, __LINE__);                              \
    } while (0)

namespace vfuzz {
[[noreturn]] void fail(const char* what, const char* file, int line);
}
