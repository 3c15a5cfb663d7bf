#pragma once
// One advert place: a web view showing one page of the app server in a rectangle of the
// screen. It reloads on a one-second timer, recognises failed pages by their title and asks
// again, hides while suspended or under an overlay, and sends taps to the system browser.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/events.hpp"
#include "system/AdFacade.hpp"

namespace pf {
class DisplayObject;
class Timer;
class WebView;
}  // namespace pf

class AdManager;

class Ad : public pf::EventDispatcher, public AdUnitFacade {
public:
    static constexpr const char* DISPLAY_OK = "DISPLAY_OK";
    static constexpr const char* DISPLAY_NG = "DISPLAY_NG";
    static constexpr const char* CLICK = "CLICK";

    // Throws std::invalid_argument for a reload interval under 30 s. Asks for nothing.
    Ad(AdManager& manager, std::string url, int reload_sec, int url_width, int url_height);
    ~Ad() override;

    std::unique_ptr<pf::WebView> webView;
    std::string adUrl;
    std::string adUrl_ram;
    int reload_sec;
    int reload_sec_ng = 10;
    int url_width, url_height;
    int adX = -1000, adY = -1000, adW = 0, adH = 0;
    int ngFlg = 99;
    int compFlg = 0;
    int StartFlg = 0;
    int chudanFlg = 0;
    int timerFlg = 0;
    int timerCnt = 0;
    std::int64_t timeStamp = 0;
    int shurui = 0;
    AdManager* adManager;

    void _set_position(const pf::DisplayObject* guide);
    void _set_position_old(int x, int y, int width, int height);
    void _setDisplayFotter();
    void _reload();
    void _reload_sec_over() override;
    bool is_conmplete() const { return ngFlg == 0 && compFlg == 1; }
    void _start(const pf::DisplayObject* guide = nullptr) override;
    void _stop() override;
    void _chudan();
    void _onActive();

    // Whether the view shows at the unit's rectangle now.
    bool shown() const;
    // Ticks of the one-second timer (tests and the frame benchmark).
    void timerStep();

private:
    bool suppressed() const;
    void show();
    void hide();
    void startTimer();
    void onComplete();
    void onError();
    void onLocationChanging(pf::Event& e);
    void dispatch(const char* type);

    std::unique_ptr<pf::Timer> timer_;
    std::string guideName_;
};
