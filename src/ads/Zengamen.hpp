#pragma once
// The full-screen own-app advert: a 480 x 400 web view of the app server's own-app page over
// a dimmed screen, with a frame and a close button; a page not ready 3 s after the start
// gives up. It reports to the host through call_zengamen_ok / _ng / _stop.
#include <functional>
#include <memory>
#include <string>

#include "ads/AdPlatform.hpp"
#include "platform/display/geometry.hpp"

#include "platform/display/movie_clip.hpp"

namespace pf {
class Timer;
class WebView;
}  // namespace pf

class AdManager;
class Zengamen;

// The advert network whose pages the own-app advert and the wall may open inside themselves.
inline constexpr const char* kAdNetworkFragment = "/adnet/";

// The web view part, with its page state and its handling of taps; shared with the wall.
namespace pf {
struct Event;
}

class OwnAppView {
public:
    OwnAppView(const AdPlatform& platform, std::string url, std::function<void()> onComplete,
               std::function<void()> onError);
    ~OwnAppView();

    std::unique_ptr<pf::WebView> webView;
    std::string adUrl;
    std::string adUrl_ram;
    int ngFlg = 99;
    int compFlg = 0;
    int StartFlg = 0;
    int setFlg = 0;
    pf::Rect rect;
    // A failed page stays failed (the own-app advert asks only once a run).
    bool keepFailed = false;

    void load();
    void show();
    void hide();

private:
    AdPlatform platform_;
    void onPage();
    void onFail();
    void onLocationChanging(pf::Event& e);
    std::function<void()> onComplete_, onError_;
};

class AdZengamen : public OwnAppView {
public:
    AdZengamen(Zengamen& clip, const AdPlatform& platform, const std::string& domain, int appID,
               const std::string& vNo);
    void _set(int x, int y);
    void _start();
    void _stop();

    Zengamen* oya2;
};

class Zengamen : public pf::MovieClip {
public:
    static constexpr int kTimeoutMs = 3000;

    // Made from the library class "Zengamen", off screen on the host's layer; asks for its page.
    Zengamen(AdManager& manager, int kind = 1);
    ~Zengamen() override;

    pf::MovieClip* haikei = nullptr;
    pf::DisplayObject* mememe = nullptr;
    pf::DisplayObject* loading = nullptr;
    std::unique_ptr<AdZengamen> adZengamen;
    int stat = 0;
    int timerFlg = 0;

    void set_alpha(double alpha = 0.6);
    void _start();
    void _complete();
    void _error();
    void call_zengamen_stop(int flg);

    // The clip on the host's layer (the manager keeps this object).
    pf::MovieClip& clip() { return *clip_; }

private:
    void onTimeout();
    void place(double x, double y);

    AdManager& manager_;
    std::shared_ptr<pf::MovieClip> clip_;
    std::unique_ptr<pf::Timer> timer_;
    pf::DisplayObject* closeBtn_ = nullptr;
};
