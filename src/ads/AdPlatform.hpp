#pragma once
// What the advert layer uses of the platform, handed in once where the manager (or a part
// made without it) is made; the layer never reads the runtime global. Each reference points
// into the runtime that runs the app and lives as long as it (a test that replaces the
// runtime's random source does so before it makes the advert layer).
#include <cstdint>

namespace pf {
class Clock;
class KeyValueStores;
class Library;
class Net;
class Random;
class Runtime;
class TimerService;
struct DeviceProfile;
}  // namespace pf

struct AdPlatform {
    pf::Net& net;
    pf::Library& library;
    pf::TimerService& timers;
    pf::Clock& clock;
    pf::Random& random;
    pf::KeyValueStores& stores;
    const pf::DeviceProfile& device;

    // The services of that runtime (the root and tests make it from theirs).
    static AdPlatform of(pf::Runtime& runtime);

    // Whole seconds of the wall clock, as advert and suspend times are counted.
    std::int64_t nowSec() const;
    // A uniform query number from nMin to nMax, both included.
    int xGetRandom(int nMin, int nMax) const;
};
