#pragma once
// Stand-in for the interstitial until the advert layer lands: the triggers, counters and
// settings the framework uses, with no advert pages, so it never goes on screen.
#include <cstdint>

#include "system/AdFacade.hpp"

class InterAdMC : public InterAdFacade {
public:
    InterAdMC();

    bool sceneChangeOn = true;
    bool houchiOn = true;
    bool chudanFukkiOn = true;
    int houchiFPSCntNow = 0;
    int houchiFPSCntMax = 0;
    std::int64_t lastCMTime = 0;
    int dispSec = 30;
    int kirikaeCntNow = 0;
    int kirikaeCntMax = 5;
    int dispFlg = 0;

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
    pf::DisplayObject* display() override { return nullptr; }

    // Nothing loads in the stand-in, so a showing is never possible.
    bool _start();
    void _stop();
};
