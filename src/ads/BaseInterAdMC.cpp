#include "ads/BaseInterAdMC.hpp"

#include "ads/Ad.hpp"
#include "ads/AdHost.hpp"
#include "ads/AdManager.hpp"
#include "platform/core/trace.hpp"

BaseInterAdMC::BaseInterAdMC() = default;

std::int64_t BaseInterAdMC::nowSec() const {
    if (adManager) return adManager->platform.nowSec();
    // A clip not yet bound has no clock: its mark stays.
    pf::trace("interstitial: no advert manager for the clock");
    return lastCMTime;
}

BaseInterAdMC::~BaseInterAdMC() { release(); }

// Returns at once when no manager is bound, so the destructor may follow an explicit call. The
// listeners capture this and go before the units; ad only points into ad1 or ad2 and has to be
// cleared with them.
void BaseInterAdMC::release() {
    if (!adManager) return;
    listenTouches(false);
    if (closeButton) adManager->host().unregisterTap(closeButton);
    removeListenersOf(this);
    ad1.reset();
    ad2.reset();
    ad = nullptr;
    adManager = nullptr;
}

void BaseInterAdMC::bind(AdManager& manager, std::string pageUrl) {
    adManager = &manager;
    url = std::move(pageUrl);
    visible = false;
    gotoAndStop(1);
}

void BaseInterAdMC::_ini(pf::DisplayObject* guideClip, pf::DisplayObject* closeBtn) {
    guide = guideClip;
    closeButton = closeBtn;
    int w = 600, h = 500;
    if (guide) {
        pf::Rect b = guide->getBounds(nullptr);
        w = static_cast<int>(b.width * guide->scaleX);
        h = static_cast<int>(b.height * guide->scaleY);
    }
    ad1 = std::make_unique<Ad>(*adManager, url, 3600, w, h);
    ad2 = std::make_unique<Ad>(*adManager, url, 3600, w, h);
    ad1->shurui = 1;
    ad2->shurui = 1;
    ad1->_set_position(guide);
    ad2->_set_position(guide);
    // Only the first unit is asked to load here; the second gets its turn in ad_reload once ad1
    // has the newer timeStamp.
    ad1->_reload();
    ad = ad1.get();
    lastCMTime = nowSec();
    kirikaeCntNow = 0;
    adManager->host().adLayer().addChild(shared_from_this());
    adChangeCntNow = 0;
    // Sixty seconds in frames, 1440 at 24 fps; ad_reload does nothing until the count has passed
    // it.
    adChangeCntMax = 60 * adManager->host().fps();
    listenTouches(true);
    addEventListener(pf::ev::ENTER_FRAME, {this, "BaseInterAdMC::frameStep"}, [this](pf::Event&) { frameStep(); });
}

void BaseInterAdMC::listenTouches(bool on) {
    pf::DisplayObjectContainer& layer = adManager->host().adLayer();
    // Removing first keeps repeated calls from stacking listeners, as _ini and setHouchiOn both
    // switch them on.
    layer.removeEventListener(pf::ev::MOUSE_MOVE, {this, "BaseInterAdMC::touch"});
    layer.removeEventListener(pf::ev::MOUSE_DOWN, {this, "BaseInterAdMC::touch"});
    if (!on) return;
    auto reset = [this](pf::Event&) { houchiFPSCntNow = 0; };
    layer.addEventListener(pf::ev::MOUSE_MOVE, {this, "BaseInterAdMC::touch"}, reset);
    layer.addEventListener(pf::ev::MOUSE_DOWN, {this, "BaseInterAdMC::touch"}, reset);
}

void BaseInterAdMC::setSceneChangeOn(bool on) {
    sceneChangeOn = on;
    if (!on) {
        kirikaeCntNow = 0;
        lastCMTime = nowSec();
    }
}

void BaseInterAdMC::setHouchiOn(bool on) {
    houchiOn = on;
    if (!on) houchiFPSCntNow = 0;
    if (adManager) listenTouches(on);
}

void BaseInterAdMC::setHouchiDispSec(int seconds) {
    lastCMTime = nowSec();
    // The limit is kept in frames: 30 seconds at 24 fps give 720. Zero seconds turn idle showings
    // off in frameStep.
    houchiFPSCntMax = seconds * (adManager ? adManager->host().fps() : 24);
}

void BaseInterAdMC::clear() {
    kirikaeCntNow = 0;
    lastCMTime = nowSec();
    houchiFPSCntNow = 0;
}

void BaseInterAdMC::ad_reload() {
    pf::trace("インタースティシャルリロード！！！！！！！！！！！");
    if (adChangeCntNow <= adChangeCntMax || !ad1) return;
    // The unit with the older stamp is renewed, ad1 on a tie, so the newer page stays available to
    // choose. The next renewal then needs more than 90 seconds of counted frames.
    if (ad1->timeStamp > ad2->timeStamp) ad2->_reload();
    else ad1->_reload();
    adChangeCntNow = 0;
    adChangeCntMax = 90 * adManager->host().fps();
}

Ad* BaseInterAdMC::choose() const {
    if (!ad1) return nullptr;
    bool g1 = ad1->is_conmplete(), g2 = ad2->is_conmplete();
    if (g1 && g2) return ad1->timeStamp > ad2->timeStamp ? ad1.get() : ad2.get();
    if (g1) return ad1.get();
    if (g2) return ad2.get();
    return nullptr;
}

bool BaseInterAdMC::is_ad_conmplete() const { return ad && ad->is_conmplete(); }

void BaseInterAdMC::closeOthers() {
    if (adManager->_is_disp_jishaWall()) adManager->_stop_jishaWall();
    if (adManager->_is_disp_jishaZengamen()) adManager->_stop_jishaZengamen();
    adManager->_adChudanAll();
}

void BaseInterAdMC::registerClose() {
    if (!closeButton) return;
    AdHost& host = adManager->host();
    host.unregisterTap(closeButton);
    host.registerTap(closeButton, [this] { _tap(); });
}

bool BaseInterAdMC::_start() {
    clear();
    houtiDisp = 0;
    // Already up: the other overlays are closed again, but the unit on show is not swapped.
    if (dispFlg == 1) {
        closeOthers();
        return true;
    }
    Ad* chosen = choose();
    if (!chosen) {
        pf::trace("インタースティシャルのロードがされてない！");
        return false;
    }
    closeOthers();
    dispFlg = 1;
    visible = true;
    ad = chosen;
    ad->_start(guide);
    if (auto* p = parent()) p->addChild(shared_from_this());
    registerClose();
    return true;
}

bool BaseInterAdMC::_start_houchi() {
    clear();
    Ad* chosen = choose();
    if (!chosen) return false;
    registerClose();
    closeOthers();
    visible = true;
    ad = chosen;
    ad->_start(guide);
    if (auto* p = parent()) p->addChild(shared_from_this());
    dispFlg = 1;
    houtiDisp = 1;
    adManager->host().chudanBGM();
    return true;
}

void BaseInterAdMC::_tap() {
    if (dispFlg != 1) return;
    _stop_and_ad_active();
}

// Leaves the banners suspended; a caller that wants them back uses _stop_and_ad_active. Clearing
// the counters makes the next idle showing wait its full time.
void BaseInterAdMC::_stop() {
    if (dispFlg != 1) return;
    // An idle showing paused the music; whoever ends it (button or scene change) resumes it.
    if (houtiDisp == 1) adManager->host().rePlayBGM();
    visible = false;
    if (ad) ad->_stop();
    dispFlg = 0;
    houtiDisp = 0;
    lastCMTime = nowSec();
    kirikaeCntNow = 0;
    houchiFPSCntNow = 0;
}

void BaseInterAdMC::_stop_and_ad_active() {
    _stop();
    adManager->_adActiveAll();
}

void BaseInterAdMC::frameStep() {
    if (!adManager) return;
    AdHost& host = adManager->host();
    if (host.chudanFlg() == 1 || dispFlg == 1) return;
    ++adChangeCntNow;
    if (houchiFPSCntMax == 0 || !houchiOn || !adManager->sinsaCheck()) return;
    ++houchiFPSCntNow;
    // Equality lets this happen once per idle run, three seconds ahead: with a limit of 720 at 24
    // fps it falls on frame 648.
    if (houchiFPSCntNow + 3 * host.fps() == houchiFPSCntMax) ad_reload();
    if (houchiFPSCntNow >= houchiFPSCntMax) {
        // _start_houchi begins with clear, so the idle count is zero even when no unit was ready,
        // and the next try comes a full idle period later.
        if (_start_houchi()) houchiFPSCntNow = 0;
    }
}
