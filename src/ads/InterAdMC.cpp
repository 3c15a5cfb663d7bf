#include "ads/InterAdMC.hpp"

#include "platform/backend/runtime.hpp"
#include "platform/core/trace.hpp"

namespace {
std::int64_t nowSec() { return pf::rt().clock().wallMs() / 1000; }
}  // namespace

InterAdMC::InterAdMC() : lastCMTime(nowSec()) {}

void InterAdMC::setSceneChangeOn(bool on) {
    sceneChangeOn = on;
    if (!on) {
        kirikaeCntNow = 0;
        lastCMTime = nowSec();
    }
}

void InterAdMC::setHouchiOn(bool on) {
    houchiOn = on;
    if (!on) houchiFPSCntNow = 0;
}

void InterAdMC::setHouchiDispSec(int seconds) {
    lastCMTime = nowSec();
    houchiFPSCntMax = seconds * 24;
}

void InterAdMC::clear() {
    kirikaeCntNow = 0;
    lastCMTime = nowSec();
    houchiFPSCntNow = 0;
}

void InterAdMC::ad_reload() { pf::trace("インタースティシャルリロード！！！！！！！！！！！"); }

bool InterAdMC::_start() {
    clear();
    pf::trace("インタースティシャルのロードがされてない！");
    return false;
}

void InterAdMC::_stop() {
    if (!dispFlg) return;
    dispFlg = 0;
    lastCMTime = nowSec();
    kirikaeCntNow = 0;
    houchiFPSCntNow = 0;
}
