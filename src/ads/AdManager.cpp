#include "ads/AdManager.hpp"

#include "platform/net/http.hpp"

AdManager::AdManager(AdPlatform platform, std::string domain, int appID, std::string appPrefix, std::string vNo)
    : platform(platform), domain(std::move(domain)), appID(appID), appPrefix(std::move(appPrefix)), vNo(std::move(vNo)) {
    adNG = std::make_unique<AD_NG>(this->platform, this->domain);
}

// Members die in reverse order of declaration, which would destroy host_ first. Everything that
// reaches the host or this manager is therefore let go by hand here, while both are still whole.
AdManager::~AdManager() {
    // The overlays sit on the host's layer and use its click manager: off before the host goes.
    if (interAdMC) {
        interAdMC->release();
        if (interAdMC->parent()) interAdMC->parent()->removeChild(interAdMC.get());
        interAdMC.reset();
    }
    jishaZengamen.reset();
    jishaWall.reset();
    adArr.clear();
    adNG.reset();
}

std::string AdManager::pageUrl(const std::string& path,
                               const std::vector<std::pair<std::string, std::string>>& query) const {
    std::string q;
    for (const auto& [k, v] : query) q += (q.empty() ? "" : "&") + k + "=" + pf::urlEncode(v);
    return "http://" + domain + path + "?" + q;
}

void AdManager::useJishaZengamen(double alpha) {
    jishaZengamen = std::make_unique<Zengamen>(*this, 1);
    jishaZengamen->set_alpha(alpha);
}

void AdManager::useJishaWall(pf::BitmapDataPtr background, pf::BitmapDataPtr closeButton, pf::BitmapDataPtr title) {
    jishaWall = std::make_unique<Appjisha>(*this, 1, std::move(background), std::move(closeButton), std::move(title));
}

void AdManager::useInterAdMC() {
    if (interAdMC) return;
    std::string url = pageUrl("/ad/" + appPrefix + "/" + appPrefix + "_600_500.php",
                              {{"app_id", std::to_string(appID)}, {"v_no", vNo}});
    interAdMC = InterAdMC::make(*this, url, reload_sec);
}

// The returned pointer does not own the unit and stays valid while adArr holds it, even when the
// vector grows. reload_sec is read now, so a later change reaches only units added afterwards; a
// value under 30 makes the constructor throw and nothing is added.
Ad* AdManager::add(const std::string& suffix, const std::vector<std::pair<std::string, std::string>>& query,
                   int width, int height) {
    std::string url = pageUrl("/ad/" + appPrefix + "/" + appPrefix + suffix, query);
    adArr.push_back(std::make_unique<Ad>(*this, url, reload_sec, width, height));
    return adArr.back().get();
}

Ad* AdManager::addFotter() {
    Ad* a = add("_fotter.php", {{"app_id", std::to_string(appID)}, {"v_no", vNo}}, host().displayWidth(), 100);
    // Places the strip and sends its first request at once, but it shows only after _start. Its
    // width and height match those given to add, so no size warning is traced.
    a->_setDisplayFotter();
    return a;
}

// The height keeps the 600 : 500 shape. Multiplying first matters in integers: width 300 gives
// 150000 / 600 = 250, whereas 500 / 600 alone would be 0.
Ad* AdManager::addRectangle(int width) {
    return add("_600_500.php", {{"app_id", std::to_string(appID)}, {"width", std::to_string(width)}, {"v_no", vNo}},
               width, 500 * width / 600);
}

Ad* AdManager::addInFeed(int all_width, int icon_width, const std::string& bgcolor, const std::string& textcolor) {
    return add("_feed.php",
               {{"app_id", std::to_string(appID)},
                {"icon_width", std::to_string(icon_width)},
                {"all_width", std::to_string(all_width)},
                {"bgcolor", bgcolor},
                {"textcolor", textcolor},
                {"v_no", vNo}},
               all_width, icon_width);
}

Ad* AdManager::addNativeWide(int width, const std::string& bgcolor, const std::string& textcolor) {
    return add("_300_180.php",
               {{"app_id", std::to_string(appID)},
                {"width", std::to_string(width)},
                {"bgcolor", bgcolor},
                {"textcolor", textcolor},
                {"v_no", vNo}},
               width, 90 * width / 150);
}

Ad* AdManager::addIcon(int width, const std::string& bgcolor) {
    return add("_icon.php",
               {{"app_id", std::to_string(appID)},
                {"width", std::to_string(width)},
                {"bgcolor", bgcolor},
                {"icon_no", "1"},
                {"v_no", vNo}},
               width, width);
}

// Tells whether the overlay is started, not whether its page has arrived.
bool AdManager::_is_disp_jishaZengamen() const { return jishaZengamen && jishaZengamen->adZengamen->StartFlg == 1; }

bool AdManager::_is_disp_jishaWall() const { return jishaWall && jishaWall->adZengamen->StartFlg == 1; }

void AdManager::_start_jishaZengamen() {
    if (!jishaZengamen) return;
    // Counts every start request, including those whose advert then fails to show.
    ++zengamenCnt;
    jishaZengamen->_start();
    if (_is_disp_interAdMC()) interAdMC->_stop();
    if (_is_disp_jishaWall()) jishaWall->call_stop(0);
    // A failed own-app advert shows nothing; it must not leave the banners hidden.
    if (_is_disp_jishaZengamen()) _adChudanAll();
}

void AdManager::_stop_jishaZengamen() {
    if (_is_disp_jishaZengamen()) jishaZengamen->call_zengamen_stop(0);
}

void AdManager::_start_jishaWall() {
    if (!jishaWall) return;
    jishaWall->_start();
    if (_is_disp_interAdMC()) interAdMC->_stop();
    if (_is_disp_jishaZengamen()) jishaZengamen->call_zengamen_stop(0);
    // Unlike the own-app advert, the wall covers the screen from its start, before its page
    // arrives, so the banners are hidden without a further check.
    _adChudanAll();
}

void AdManager::_stop_jishaWall() {
    if (_is_disp_jishaWall()) jishaWall->call_stop(0);
}

// The interstitial may decline to show; the other overlays are closed only once it is really up,
// so a refusal leaves the screen as it was.
bool AdManager::_start_interAdMC() {
    if (!interAdMC) return false;
    bool shown = interAdMC->_start();
    if (shown) {
        if (_is_disp_jishaWall()) jishaWall->call_stop(0);
        if (_is_disp_jishaZengamen()) jishaZengamen->call_zengamen_stop(0);
    }
    return shown;
}

void AdManager::_stop_interAdMC() {
    if (_is_disp_interAdMC()) interAdMC->_stop();
}

void AdManager::_adChudanAll() {
    for (auto& a : adArr) a->_chudan();
}

void AdManager::_adActiveAll() {
    for (auto& a : adArr) a->_onActive();
}

void AdManager::_adStopAll() {
    for (auto& a : adArr) a->_stop();
}
