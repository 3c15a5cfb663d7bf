/*
 * Gives the fuzz targets a trace sink that discards its lines, set once per process, and a failure
 * report that ends in abort().
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "platform/core/trace.hpp"

namespace vfuzz {

void quietTraces() {
    static const bool once = [] {
        pf::setTraceSink([](std::string_view) {});
        return true;
    }();
    (void)once;
}

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

}  // namespace vfuzz
