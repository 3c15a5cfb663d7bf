#include "ads/AdPlatform.hpp"

#include "platform/backend/runtime.hpp"
#include "system/MyUtil.hpp"

AdPlatform AdPlatform::of(pf::Runtime& rt) {
    return AdPlatform{rt.net(), rt.library(), rt.timers(), rt.clock(), rt.random(), rt.keyValueStores(), rt.device()};
}

std::int64_t AdPlatform::nowSec() const { return clock.wallMs() / 1000; }

int AdPlatform::xGetRandom(int nMin, int nMax) const { return MyUtil::xGetRandom(random, nMin, nMax); }
