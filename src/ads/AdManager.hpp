#pragma once
// The one advert facade: the exception list, the banner units, and the three full-screen
// overlays (interstitial, own-app advert, wall), kept mutually exclusive with every banner
// hidden while one is up.
#include <memory>
#include <string>
#include <vector>

#include "ads/AD_NG.hpp"
#include "ads/Ad.hpp"
#include "ads/AdHost.hpp"
#include "ads/AdPlatform.hpp"
#include "ads/Appjisha.hpp"
#include "ads/InterAdMC.hpp"
#include "ads/Zengamen.hpp"
#include "platform/display/display.hpp"
#include "system/AdFacade.hpp"

class AdManager : public AdFacade {
public:
    // The advert layer reaches the application object only through the host given to
    // setHost (before any use*), and the platform only through `platform`. Starts the list fetch.
    AdManager(AdPlatform platform, std::string domain, int appID, std::string appPrefix, std::string vNo);
    ~AdManager() override;

    void setHost(std::unique_ptr<AdHost> host) { host_ = std::move(host); }
    AdHost& host() { return *host_; }

    const AdPlatform platform;
    std::string domain;
    int appID;
    std::string appPrefix;
    std::string vNo;
    int reload_sec = 60;
    std::unique_ptr<AD_NG> adNG;
    int checkOKFlg = 0;
    std::unique_ptr<Zengamen> jishaZengamen;
    std::unique_ptr<Appjisha> jishaWall;
    std::shared_ptr<InterAdMC> interAdMC;
    int zengamenCnt = 0;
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


    // The framework's interface.
    InterAdFacade* interAd() override { return interAdMC.get(); }
    void _adChudanAll() override;
    void _adActiveAll() override;
    void _adStopAll() override;
    bool _is_disp_interAdMC() const override { return interAdMC && interAdMC->dispFlg == 1; }
    bool _is_disp_jishaZengamen() const override;
    bool _is_disp_jishaWall() const override;
    bool _start_interAdMC() override;
    void _stop_interAdMC() override;
    void _stop_jishaZengamen() override;
    void _stop_jishaWall() override;
    bool sinsaCheck() const override { return checkOKFlg == 1; }
    void _start_jishaZengamen() override;
    void _start_jishaWall() override;
    int getZengamenCnt() const override { return zengamenCnt; }
    void setZengamenCnt(int count) override { zengamenCnt = count; }

    // "http://" + domain + path + "?" + the pairs, each value URL-encoded.
    std::string pageUrl(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) const;

private:
    Ad* add(const std::string& suffix, const std::vector<std::pair<std::string, std::string>>& query, int width,
            int height);
    std::unique_ptr<AdHost> host_;
};
