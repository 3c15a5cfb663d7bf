#include "ads/AdManager.hpp"

AdManager::AdManager(Main* main, std::string domain, int appID, std::string appPrefix, std::string vNo)
    : main(main), domain(std::move(domain)), appID(appID), appPrefix(std::move(appPrefix)), vNo(std::move(vNo)) {}

AdManager::~AdManager() = default;

void AdManager::useJishaZengamen(double) { zengamen_ = true; }

void AdManager::useJishaWall(pf::BitmapDataPtr, pf::BitmapDataPtr, pf::BitmapDataPtr) { wall_ = true; }

void AdManager::useInterAdMC() {
    if (!interAdMC) interAdMC = std::make_unique<InterAdMC>();
}

Ad* AdManager::add(const std::string& suffix, int width, int height) {
    adArr.push_back(std::make_unique<Ad>("/ad/" + appPrefix + "/" + appPrefix + suffix, width, height));
    return adArr.back().get();
}

Ad* AdManager::addFotter() { return add("_fotter.php", 640, 100); }
Ad* AdManager::addRectangle(int width) { return add("_600_500.php", width, 500 * width / 600); }
Ad* AdManager::addInFeed(int all_width, int icon_width, const std::string&, const std::string&) {
    return add("_feed.php", all_width, icon_width);
}
Ad* AdManager::addNativeWide(int width, const std::string&, const std::string&) {
    return add("_300_180.php", width, 90 * width / 150);
}
Ad* AdManager::addIcon(int width, const std::string&) { return add("_icon.php", width, width); }

void AdManager::_adChudanAll() {
    for (auto& a : adArr) a->_chudan();
}
void AdManager::_adActiveAll() {
    for (auto& a : adArr) a->_onActive();
}
void AdManager::_adStopAll() {
    for (auto& a : adArr) a->_stop();
}

bool AdManager::_start_interAdMC() { return interAdMC && interAdMC->_start(); }

void AdManager::_stop_interAdMC() {
    if (interAdMC) interAdMC->_stop();
}
