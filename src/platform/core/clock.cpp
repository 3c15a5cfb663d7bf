/*
 * Reads the machine's clocks: a steady one counted from construction, which date changes cannot
 * move, and the system one for wall time.
 */
#include "platform/core/clock.hpp"

#include <chrono>

namespace pf {
namespace {
std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

SystemClock::SystemClock() : startNs_(steadyNs()) {}

// Dividing as double keeps fractions: 1,500,000 ns gives 1.5 ms.
double SystemClock::nowMs() const { return static_cast<double>(steadyNs() - startNs_) / 1e6; }

std::int64_t SystemClock::wallMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace pf
