#pragma once
// Stand-in for the advert manager until the advert layer lands: the set-up and factory
// operations the start-up calls and the framework's interface, with no web views. Overlays
// are never displayed; banners are plain records.
#include <memory>
#include <string>
#include <vector>

#include "ads/Ad.hpp"
#include "ads/InterAdMC.hpp"
#include "platform/display/display.hpp"
#include "system/AdFacade.hpp"

class Main;

class AdManager : public AdFacade {
public:
    AdManager(Main* main, std::string domain, int appID, std::string appPrefix, std::string vNo);
    ~AdManager() override;

    // Kept for the advert layer, which places its units by the application's display size.
    Main* main;
    std::string domain;
    int appID;
    std::string appPrefix;
    std::string vNo;
    int reload_sec = 60;
    int checkOKFlg = 0;
    int zengamenCnt = 0;
    std::unique_ptr<InterAdMC> interAdMC;
    std::vector<std::unique_ptr<Ad>> adArr;

    void useJishaZengamen(double alpha = 0.6);
    void useJishaWall(pf::BitmapDataPtr background, pf::BitmapDataPtr closeButton, pf::BitmapDataPtr title);
    void useInterAdMC();

    Ad* addFotter();
    Ad* addRectangle(int width = 600);
    Ad* addInFeed(int all_width = 420, int icon_width = 100, const std::string& bgcolor = "FFFFFF",
                  const std::string& textcolor = "000000");
    Ad* addNativeWide(int width = 150, const std::string& bgcolor = "000000", const std::string& textcolor = "FFFFFF");
    Ad* addIcon(int width = 100, const std::string& bgcolor = "000000");

    bool sinsaCheck() const { return checkOKFlg == 1; }

    // The framework's interface.
    InterAdFacade* interAd() override { return interAdMC.get(); }
    void _adChudanAll() override;
    void _adActiveAll() override;
    void _adStopAll() override;
    bool _is_disp_interAdMC() const override { return interAdMC && interAdMC->dispFlg == 1; }
    bool _is_disp_jishaZengamen() const override { return false; }
    bool _is_disp_jishaWall() const override { return false; }
    bool _start_interAdMC() override;
    void _stop_interAdMC() override;
    void _stop_jishaZengamen() override {}
    void _stop_jishaWall() override {}
    int getZengamenCnt() const override { return zengamenCnt; }
    void setZengamenCnt(int count) override { zengamenCnt = count; }

private:
    Ad* add(const std::string& suffix, int width, int height);
    bool zengamen_ = false;
    bool wall_ = false;
};
