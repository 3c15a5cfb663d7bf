#pragma once
// The interstitial's behaviour: two advert units of the same page (the newer good one is
// shown, the older renewed shortly before a showing is due), shown at scene changes, after
// idle time and on resume, with every banner suspended while it is up.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "system/AdFacade.hpp"

class Ad;
class AdManager;

class BaseInterAdMC : public pf::MovieClip, public InterAdFacade {
public:
    BaseInterAdMC();
    ~BaseInterAdMC() override;

    AdManager* adManager = nullptr;
    std::string url;
    std::unique_ptr<Ad> ad1, ad2;
    Ad* ad = nullptr;
    pf::DisplayObject* guide = nullptr;
    pf::DisplayObject* closeButton = nullptr;

    int dispFlg = 0;
    int houtiDisp = 0;
    bool sceneChangeOn = true;
    bool houchiOn = true;
    bool chudanFukkiOn = true;
    int houchiFPSCntNow = 0;
    int houchiFPSCntMax = 0;
    std::int64_t lastCMTime = 0;
    int dispSec = 30;
    int kirikaeCntNow = 5;
    int kirikaeCntMax = 5;
    int adChangeCntNow = 0;
    int adChangeCntMax = 1440;

    // Keeps the manager and the page address; the clip starts hidden.
    void bind(AdManager& manager, std::string pageUrl);
    void _ini(pf::DisplayObject* guideClip, pf::DisplayObject* closeBtn);

    void setSceneChangeOn(bool on) override;
    bool getSceneChangeOn() const override { return sceneChangeOn; }
    void setHouchiOn(bool on) override;
    bool getHouchiOn() const override { return houchiOn; }
    void setChudanFukkiOn(bool on) override { chudanFukkiOn = on; }
    bool getChudanFukkiOn() const override { return chudanFukkiOn; }
    void setSceneChangeDispCnt(int count) override { kirikaeCntMax = count; }
    void setSceneChangeDispSec(int seconds) override { dispSec = seconds; }
    void setHouchiDispSec(int seconds) override;

    void interAdCntAdd() override { ++kirikaeCntNow; }
    void clear() override;
    void ad_reload() override;
    std::int64_t getLastCMTime() const override { return lastCMTime; }
    void setLastCMTime(std::int64_t seconds) override { lastCMTime = seconds; }
    int getDispSec() const override { return dispSec; }
    int getKirikaeCntNow() const override { return kirikaeCntNow; }
    int getKirikaeCntMax() const override { return kirikaeCntMax; }
    pf::DisplayObject* display() override { return this; }

    void _tap();
    virtual bool _start();
    virtual bool _start_houchi();
    void _stop();
    void _stop_and_ad_active();
    bool is_ad_conmplete() const;

    // Takes its listeners and units off before the manager and its host go.
    void release();

    // The per-frame step (run from the clip's frame event).
    void frameStep();

private:
    std::int64_t nowSec() const;
    Ad* choose() const;
    void registerClose();
    void closeOthers();
    void listenTouches(bool on);
};
