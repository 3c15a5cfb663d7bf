#include "ads/Ad.hpp"

#include <stdexcept>

#include "ads/AdHost.hpp"
#include "ads/AdManager.hpp"
#include "ads/AdPage.hpp"
#include "platform/core/timer.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/webview.hpp"
#include "system/MyUtil.hpp"

Ad::Ad(AdManager& manager, std::string url, int reload, int w, int h)
    : adUrl(std::move(url)), reload_sec(reload), url_width(w), url_height(h), adManager(&manager) {
    if (reload_sec < 30) throw std::invalid_argument("AD ERROR:リロード秒数は30秒以上にしてください");
    webView = std::make_unique<pf::WebView>(manager.platform.net);
    webView->viewPort = {-1000, -1000, static_cast<double>(url_width), static_cast<double>(url_height)};
    webView->addEventListener(pf::webev::ERROR, [this](pf::Event&) { onError(); });
    webView->addEventListener(pf::webev::COMPLETE, [this](pf::Event&) { onComplete(); });
    webView->addEventListener(pf::webev::LOCATION_CHANGING, [this](pf::Event& e) { onLocationChanging(e); });
}

// Defined here because the header only forward-declares the timer and web view, and unique_ptr
// needs the complete types to delete them.
Ad::~Ad() = default;

// The interstitial holds back only units whose shurui is 0; the other two overlays hold back every
// unit.
bool Ad::suppressed() const {
    return adManager->_is_disp_jishaZengamen() || adManager->_is_disp_jishaWall() ||
           (shurui == 0 && adManager->_is_disp_interAdMC());
}

bool Ad::shown() const { return webView->viewPort.y > -1000 && webView->visible() && adW > 0; }

void Ad::show() { webView->viewPort = {double(adX), double(adY), double(adW), double(adH)}; }

// Parks the view at y = -1000, the value shown() tests for, and keeps its size. A unit that has no
// size yet takes the one it was constructed with.
void Ad::hide() { webView->viewPort = {double(adX), -1000, double(adW > 0 ? adW : url_width), double(adH > 0 ? adH : url_height)}; }

void Ad::dispatch(const char* type) { dispatchEvent(type); }

void Ad::_set_position(const pf::DisplayObject* guide) {
    if (!guide) return;
    guideName_ = guide->name;
    pf::Point p = MyUtil::getStagePoint(guide);
    pf::Rect b = guide->getBounds(nullptr);
    _set_position_old(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(b.width * guide->scaleX),
                      static_cast<int>(b.height * guide->scaleY));
}

void Ad::_set_position_old(int x, int y, int width, int height) {
    adX = x;
    adY = y;
    adW = width;
    adH = height;
    const std::string& n = guideName_;
    if (width != url_width)
        pf::trace("※警告！！！！！！！！！！！！[" + n + "] のサイズが違うよ！！" + "[" + n + "]のwidth=" +
                  std::to_string(width) + "  正しいのはwidth=" + std::to_string(url_width));
    if (height != url_height)
        pf::trace("※警告！！！！！！！！！！！！[" + n + "] のサイズが違うよ！！" + "[" + n + "]のheight=" +
                  std::to_string(height) + "  正しいhのはheight=" + std::to_string(url_height));
    // A size mismatch is only traced; the new rectangle is applied at once if a good page is up.
    if (StartFlg == 1 && is_conmplete()) show();
    else hide();
}

void Ad::_setDisplayFotter() {
    AdHost& host = adManager->host();
    int dW = host.displayWidth(), dH = host.displaynHeight();
    // The 640 x 960 stage sits centred in the display, so the margins are split in half. A 768 x
    // 1136 display gives x = -64 and y = 960 + 88 - 100 = 948, a strip ending at the display's
    // lower edge, 1048.
    _set_position_old(-(dW - 640) / 2, 960 + (dH - 960) / 2 - 100, dW, 100);
    _reload_sec_over();
}

void Ad::_reload() {
    timerCnt = 0;
    ngFlg = 0;
    compFlg = 0;
    adUrl_ram = adUrl + "&xram=" + std::to_string(adManager->platform.xGetRandom(1, 1000));
    try {
        webView->loadURL(adUrl_ram);
    } catch (const std::exception&) {
        hide();
        dispatch(DISPLAY_NG);
        ngFlg = 1;
    }
}

void Ad::_reload_sec_over() {
    // 99 is the starting value, before any request; 1 is a failed page.
    if (ngFlg == 99 || ngFlg == 1 || timerCnt >= reload_sec) _reload();
}

void Ad::onComplete() {
    if (ngFlg == 1) {
        hide();
        return;
    }
    const std::string& title = webView->title();
    if (compFlg == 1 && title.empty()) return;
    // A reply other than a whole 200 page is never an advert, whatever its title says.
    if (adpage::titleFails(title, 0) || !adpage::pageAccepted(*webView)) {
        ngFlg = 1;
        hide();
        dispatch(DISPLAY_NG);
        return;
    }
    if (adManager->checkOKFlg == 0) adManager->checkOKFlg = 1;
    ngFlg = 0;
    compFlg = 1;
    timeStamp = adManager->platform.nowSec();
    if (StartFlg == 1 && timerFlg == 1 && chudanFlg == 0) {
        if (suppressed()) {
            _chudan();
        } else {
            show();
            dispatch(DISPLAY_OK);
        }
        return;
    }
    hide();
    dispatch(DISPLAY_NG);
}

void Ad::onError() {
    ngFlg = 1;
    hide();
    dispatch(DISPLAY_NG);
}

void Ad::_start(const pf::DisplayObject* guide) {
    if (guide) _set_position(guide);
    if (!adManager->adNG) throw std::logic_error("no adNG!!!!!!!!!!!!!!");
    if (adX < -200 || adY < -200 || adW < 1 || adH < 1) {
        pf::trace("※警告！！！！！！！！！！！！広告スタート命令きたけど、引数の位置指定がない！！");
        return;
    }
    StartFlg = 1;
    if (is_conmplete()) {
        if (chudanFlg == 0) {
            if (suppressed()) {
                _chudan();
            } else {
                show();
                dispatch(DISPLAY_OK);
            }
        } else {
            hide();
            dispatch(DISPLAY_NG);
        }
    } else if (ngFlg == 99 || ngFlg == 1) {
        _reload();
    }
    if (reload_sec > 0 && timerFlg == 0) {
        // One timer per unit: a new start replaces the stopped one.
        timer_ = std::make_unique<pf::Timer>(adManager->platform.timers, 1000);
        timer_->onTimer = [this] { timerStep(); };
        timer_->start();
        timerFlg = 1;
    }
}

// The timer runs on and timerCnt keeps counting, so after a restart an old page is replaced at the
// next tick.
void Ad::_stop() {
    StartFlg = 0;
    chudanFlg = 0;
    dispatch(DISPLAY_NG);
    hide();
}

void Ad::_chudan() {
    hide();
    dispatch(DISPLAY_NG);
    if (timerFlg == 1) chudanFlg = 1;
}

void Ad::_onActive() {
    chudanFlg = 0;
    if (StartFlg == 1 && is_conmplete()) {
        show();
        dispatch(DISPLAY_OK);
    } else if (StartFlg == 1 && ngFlg == 1) {
        _reload();
    }
    if (timer_ && timerFlg == 0) startTimer();
}

void Ad::startTimer() {
    timer_->start();
    timerFlg = 1;
}

// Ticks count from the request, not from its failure: a page failing at tick 3 is asked for again
// at tick 10, one failing at tick 25 at the next tick. Failed pages are retried even while the
// unit is stopped; good ones are renewed only while it is started.
void Ad::timerStep() {
    if (adManager->host().chudanFlg() == 1) {
        if (timer_) timer_->stop();
        timerFlg = 0;
        return;
    }
    ++timerCnt;
    if (ngFlg == 1) {
        if (timerCnt >= reload_sec_ng) _reload();
    } else if (timerCnt >= reload_sec && StartFlg == 1) {
        _reload();
    }
}

void Ad::onLocationChanging(pf::Event& e) {
    const std::string& target = e.data;
    const std::string& present = webView->location();
    const std::vector<std::string>& list = adManager->adNG ? adManager->adNG->get_ng_list() : std::vector<std::string>{};
    // An empty list leaves every navigation to the view (the first run offline).
    if (list.empty()) return;
    if (adpage::listAllows(list, target)) return;
    std::string page = adpage::withoutRandom(present);
    // The unit's own page asked again runs in the view.
    if (target == adUrl || target == adUrl_ram || page == target) return;
    // Anything else leaves the view for the browser, also after an in-view navigation,
    // but only for a tap in the shown advert and only for a good page.
    e.preventDefault();
    if (!is_conmplete() || !shown()) return;
    if (adpage::openForTap(adManager->platform.net, *webView, target)) dispatch(CLICK);
}
