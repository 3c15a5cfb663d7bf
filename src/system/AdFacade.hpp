#pragma once
// What the framework (start-up, suspend/resume, the scene controller) calls on the advert
// layer. The advert manager and its interstitial implement these; the framework never sees
// their web views, so it builds and tests without them.
#include <cstdint>

namespace pf {
class DisplayObject;
}

// One advert unit (a banner or a rectangle) as a scene starts and stops it.
class AdUnitFacade {
public:
    virtual ~AdUnitFacade() = default;

    // Wanted from now on: shown at the guide's place once its page is good (the footer keeps
    // its own place and takes no guide).
    virtual void _start(const pf::DisplayObject* guide = nullptr) = 0;
    virtual void _stop() = 0;
    // Asks for a new page now when it never asked, failed or its reload time has passed.
    virtual void _reload_sec_over() = 0;
};

// The interstitial: its triggers, counters and the settings made at start-up.
class InterAdFacade {
public:
    virtual ~InterAdFacade() = default;

    virtual void setSceneChangeOn(bool on) = 0;
    virtual bool getSceneChangeOn() const = 0;
    virtual void setHouchiOn(bool on) = 0;
    virtual bool getHouchiOn() const = 0;
    virtual void setChudanFukkiOn(bool on) = 0;
    virtual bool getChudanFukkiOn() const = 0;
    virtual void setSceneChangeDispCnt(int count) = 0;
    virtual void setSceneChangeDispSec(int seconds) = 0;
    virtual void setHouchiDispSec(int seconds) = 0;

    // Counters read and written by the scene controller's decision.
    virtual void interAdCntAdd() = 0;
    virtual void clear() = 0;
    virtual void ad_reload() = 0;
    virtual std::int64_t getLastCMTime() const = 0;  // whole seconds since 1970
    virtual void setLastCMTime(std::int64_t seconds) = 0;
    virtual int getDispSec() const = 0;
    virtual int getKirikaeCntNow() const = 0;
    virtual int getKirikaeCntMax() const = 0;

    // The clip laid over everything while shown (put over the curtain); may be null.
    virtual pf::DisplayObject* display() = 0;
};

// The advert manager as the framework sees it.
class AdFacade {
public:
    virtual ~AdFacade() = default;

    // Null until useInterAdMC() ran.
    virtual InterAdFacade* interAd() = 0;

    virtual void _adChudanAll() = 0;
    virtual void _adActiveAll() = 0;
    virtual void _adStopAll() = 0;

    virtual bool _is_disp_interAdMC() const = 0;
    virtual bool _is_disp_jishaZengamen() const = 0;
    virtual bool _is_disp_jishaWall() const = 0;
    // True when the interstitial went on screen.
    virtual bool _start_interAdMC() = 0;
    virtual void _stop_interAdMC() = 0;
    virtual void _stop_jishaZengamen() = 0;
    virtual void _stop_jishaWall() = 0;

    // True once an advert page has loaded: scenes show advert backdrops and rectangles then.
    virtual bool sinsaCheck() const = 0;
    // The full-screen own-app advert (the title) and the own-apps wall (the header's button).
    virtual void _start_jishaZengamen() = 0;
    virtual void _start_jishaWall() = 0;

    // Own-app adverts started since launch; the title shows one only while it is 0.
    virtual int getZengamenCnt() const = 0;
    virtual void setZengamenCnt(int count) = 0;
};
