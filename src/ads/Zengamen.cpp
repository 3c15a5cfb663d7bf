#include "ads/Zengamen.hpp"

#include "ads/AdHost.hpp"
#include "ads/AdManager.hpp"
#include "ads/AdPage.hpp"
#include "platform/core/timer.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/net/webview.hpp"
#include "system/MyUtil.hpp"

// ---- OwnAppView ----

OwnAppView::OwnAppView(const AdPlatform& platform, std::string url, std::function<void()> onComplete,
                       std::function<void()> onError)
    : adUrl(std::move(url)), platform_(platform), onComplete_(std::move(onComplete)), onError_(std::move(onError)) {
    webView = std::make_unique<pf::WebView>(platform_.net);
    webView->viewPort = {};
    webView->addEventListener(pf::webev::ERROR, [this](pf::Event&) { onFail(); });
    webView->addEventListener(pf::webev::COMPLETE, [this](pf::Event&) { onPage(); });
    webView->addEventListener(pf::webev::LOCATION_CHANGING, [this](pf::Event& e) { onLocationChanging(e); });
}

OwnAppView::~OwnAppView() = default;

void OwnAppView::load() {
    adUrl_ram = adUrl + "&xram=" + std::to_string(platform_.xGetRandom(1, 1000));
    compFlg = 0;
    try {
        webView->loadURL(adUrl_ram);
    } catch (const std::exception&) {
        hide();
        ngFlg = 1;
        onError_();
    }
}

void OwnAppView::show() { webView->viewPort = rect; }
void OwnAppView::hide() { webView->viewPort = {}; }

void OwnAppView::onPage() {
    // With keepFailed, a completion that follows an error cannot revive the page or report a
    // second time.
    if (keepFailed && ngFlg == 1) {
        hide();
        return;
    }
    if (adpage::titleFails(webView->title(), 1) || !adpage::pageAccepted(*webView)) {
        ngFlg = 1;
        compFlg = 0;
        hide();
        onError_();
        return;
    }
    ngFlg = 0;
    compFlg = 1;
    // A page finished before the start stays hidden; AdZengamen::_start finds compFlg set and
    // shows it then.
    if (StartFlg == 1) {
        show();
        onComplete_();
    }
}

void OwnAppView::onFail() {
    ngFlg = 1;
    hide();
    onError_();
}

void OwnAppView::onLocationChanging(pf::Event& e) {
    const std::string& target = e.data;
    // The advert network's pages run inside the view: the fragment must stand in the path of
    // an http(s) address, not in its query.
    if (pf::isWebScheme(target)) {
        std::string path = target.substr(0, target.find_first_of("?#"));
        auto at = path.find(kAdNetworkFragment);
        if (at != std::string::npos && at > 0) return;
    }
    if (target == adUrl || target == adUrl_ram || adpage::withoutRandom(webView->location()) == target) return;
    // Everything else goes to the browser for a tap in the shown page, and never runs here.
    e.preventDefault();
    if (compFlg != 1 || StartFlg != 1) return;
    adpage::openForTap(platform_.net, *webView, target);
}

// ---- AdZengamen ----

AdZengamen::AdZengamen(Zengamen& clip, const AdPlatform& platform, const std::string& domain, int appID,
                       const std::string& vNo)
    : OwnAppView(platform, "http://" + domain + "/app_cm/300x250_disp_ver2.php?app_id=" + std::to_string(appID) +
                     "&v_no=" + pf::urlEncode(vNo),
                 [&clip] { clip._complete(); }, [&clip] { clip._error(); }),
      oya2(&clip) {
    keepFailed = true;
}

void AdZengamen::_set(int x, int y) {
    rect = {double(x), double(y), 480, 400};
    webView->layoutWidth = rect.width;
    hide();
    setFlg = 1;
    // ngFlg leaves 99 once the page has completed or failed; after that a call only moves the
    // rectangle.
    if (ngFlg == 99) load();
}

void AdZengamen::_start() {
    StartFlg = 1;
    if (ngFlg == 0 && compFlg == 1) {
        show();
        oya2->_complete();
    }
}

// compFlg is kept, so a good page can be shown again by the next _start without loading.
void AdZengamen::_stop() {
    StartFlg = 0;
    hide();
    webView->stop();
}

// ---- Zengamen ----

Zengamen::Zengamen(AdManager& manager, int kind) : manager_(manager) {
    pf::Library& lib = manager.platform.library;
    clip_ = lib.has("Zengamen") ? lib.createAs<pf::MovieClip>("Zengamen") : std::make_shared<pf::MovieClip>();
    clip_->name = "jishaZengamen";
    haikei = dynamic_cast<pf::MovieClip*>(clip_->getChildByName("haikei"));
    mememe = clip_->getChildByName("mememe");
    loading = clip_->getChildByName("loading");
    adZengamen = std::make_unique<AdZengamen>(*this, manager.platform, manager.domain, manager.appID, manager.vNo);
    if (haikei) {
        haikei->gotoAndStop(kind == 0 || kind == 1 ? 1 : 2);
        closeBtn_ = haikei->getChildByName("close_btn");
        if (closeBtn_)
            closeBtn_->addEventListener(pf::ev::MOUSE_DOWN, {this, "Zengamen::close"},
                                        [this](pf::Event&) { call_zengamen_stop(0); });
        haikei->visible = false;
    }
    if (loading) loading->visible = false;
    timer_ = std::make_unique<pf::Timer>(manager.platform.timers, kTimeoutMs, 1);
    timer_->onTimer = [this] { onTimeout(); };
    place(-3000, -3000);
    manager.host().adLayer().addChild(clip_);
    adZengamen->_set(80, 283);
}

Zengamen::~Zengamen() {
    // The clip is shared and may outlive this object, so the button's handler, which captures
    // this, has to go.
    if (closeBtn_) closeBtn_->removeListenersOf(this);
    if (clip_->parent()) clip_->parent()->removeChild(clip_.get());
}

void Zengamen::place(double x, double y) {
    clip_->x = x;
    clip_->y = y;
}

void Zengamen::set_alpha(double alpha) {
    if (mememe) mememe->alpha = alpha;
}

void Zengamen::_start() {
    if (haikei) haikei->visible = false;
    // A failed page ends the start here, with no report to the host.
    if (stat == 9) return;
    if (auto* p = clip_->parent()) p->addChild(clip_);
    place(0, 0);
    if (stat == 2) {
        adZengamen->_start();
        return;
    }
    if (loading) loading->visible = true;
    // Armed before the page part starts, so that a page already good disarms it at once.
    timer_->reset();
    timer_->start();
    timerFlg = 1;
    adZengamen->_start();
}

void Zengamen::_complete() {
    if (haikei) haikei->visible = true;
    if (timerFlg == 1) {
        timer_->reset();
        timerFlg = 0;
    }
    if (loading) loading->visible = false;
    stat = 2;
    place(0, 0);
    manager_.host().call_zengamen_ok();
}

// Final for this object: stat 9 makes later starts return early, and keepFailed stops a late page
// from reaching _complete.
void Zengamen::_error() {
    stat = 9;
    if (timerFlg == 1) {
        timer_->reset();
        timerFlg = 0;
    }
    place(-3000, -3000);
    adZengamen->_stop();
    manager_.host().call_zengamen_ng();
}

// Unlike _error this leaves stat alone, so a later _start can try again. The _stop call clears
// StartFlg, which keeps a page arriving late from appearing by itself.
void Zengamen::onTimeout() {
    timerFlg = 0;
    if (stat == 2 || stat == 9) return;
    place(-3000, -3000);
    adZengamen->_stop();
    manager_.host().call_zengamen_ng();
}

// stat is untouched, so a good page can be reopened. The close button passes 0, and flg goes on to
// the host unchanged.
void Zengamen::call_zengamen_stop(int flg) {
    place(-3000, -3000);
    // Disarmed on close: a late time-out would resume the banners under another overlay.
    if (timerFlg == 1) {
        timer_->reset();
        timerFlg = 0;
    }
    adZengamen->_stop();
    manager_.host().call_zengamen_stop(flg);
}
