#pragma once
// The advert layer on the headless runtime against a scripted loopback server: a host that
// records its callbacks, a browser that only records, and time moved by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdManager.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/net/net.hpp"
#include "platform/net/webview.hpp"
#include "support/harness/harness.hpp"
#include "support/http/loopback_server.hpp"

namespace adtest {

// The link fills a block 2000 pixels high, so a tap in a view lands on it and the tests need no
// exact link positions.
inline std::string page(const std::string& title, const std::string& link = "/app/store.php") {
    return "<html><head><title>" + title + "</title></head><body style=\"margin:0\"><a href=\"" + link +
           "\" style=\"display:block;height:2000px\">app</a></body></html>";
}

class RecordingHost : public AdHost {
public:
    explicit RecordingHost(std::shared_ptr<pf::DisplayObjectContainer> layer) : layer_(std::move(layer)) {}
    pf::DisplayObjectContainer& adLayer() override { return *layer_; }
    int displayWidth() const override { return width; }
    int displaynHeight() const override { return height; }
    int fps() const override { return 24; }
    int chudanFlg() const override { return suspended; }
    void call_zengamen_ok() override { calls.push_back("ok"); }
    // A failed or closed overlay gives the banners back, so the host answers with _adActiveAll()
    // here and in both stop callbacks; call_zengamen_ok() does not, because the advert is then
    // showing.
    void call_zengamen_ng() override {
        calls.push_back("ng");
        if (manager) manager->_adActiveAll();
    }
    void call_zengamen_stop(int) override {
        calls.push_back("stop");
        if (manager) manager->_adActiveAll();
    }
    void call_appJisha_stop(int) override {
        calls.push_back("wallStop");
        if (manager) manager->_adActiveAll();
    }
    void chudanBGM() override { calls.push_back("bgmPause"); }
    void rePlayBGM() override { calls.push_back("bgmResume"); }
    std::string interAdLine(int chara) override { return "line " + std::to_string(chara); }
    void registerTap(pf::DisplayObject* b, std::function<void()> fn) override {
        button = b;
        onTap = std::move(fn);
    }
    void unregisterTap(pf::DisplayObject*) override { onTap = nullptr; }

    int width = 640, height = 960;
    int suspended = 0;
    AdManager* manager = nullptr;
    std::vector<std::string> calls;
    pf::DisplayObject* button = nullptr;
    std::function<void()> onTap;

private:
    std::shared_ptr<pf::DisplayObjectContainer> layer_;
};

class AdsTest : public ::testing::Test {
protected:
    vt::Harness h;
    testhttp::LoopbackServer server;
    std::shared_ptr<pf::DisplayObjectContainer> layer = std::make_shared<pf::DisplayObjectContainer>();
    RecordingHost* host = nullptr;
    std::unique_ptr<AdManager> ads;
    std::vector<std::string> opened;

    void SetUp() override {
        h.stage().addChild(layer);
        h.runtime().net().setBrowserHook([this](const std::string& u) { opened.push_back(u); });
        server.setFallback(testhttp::Reply::page(page("Advert")));
        server.script("/api_v1/ad_ng_list.php", testhttp::Reply::page("127.0.0.1:" + std::to_string(server.port()) + "/adnet/\r\n"));
        server.script("/app/store.php", testhttp::Reply::page(page("Store")));
    }
    void TearDown() override {
        ads.reset();
        server.stop();
    }

    // The manager with its host; size of the display in design pixels.
    AdManager& make(int width = 640, int height = 960) {
        ads = std::make_unique<AdManager>(AdPlatform::of(h.runtime()), server.host(), 108, "vexa", "1.1.0");
        auto hp = std::make_unique<RecordingHost>(layer);
        host = hp.get();
        host->width = width;
        host->height = height;
        host->manager = ads.get();
        ads->setHost(std::move(hp));
        return *ads;
    }

    // Every transfer under way has reported and its completion ran (bounded, real time).
    bool settleNet(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + limit;
        pf::Runtime& rt = h.runtime();
        while (std::chrono::steady_clock::now() < end) {
            if (rt.net().activeTransfers() == 0) {
                if (rt.queue().pending() == 0) return true;
                // A completion can start another transfer, so both counts are tested again instead
                // of returning here.
                rt.queue().drain();
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Frames of the virtual clock, each followed by the network's answers.
    void frames(int n, bool waitNet = true) {
        for (int i = 0; i < n; ++i) {
            h.step();
            // Must be off while a reply hangs, or each frame would wait out the whole limit: 120
            // frames at 10 seconds are 20 minutes.
            if (waitNet) settleNet();
        }
    }
    // Runs whole frames until the time is reached, so the span is rounded up. The small tolerance
    // keeps rounding errors in the summed clock from adding one more frame.
    void seconds(double s, bool waitNet = true) {
        double end = h.clock().nowMs() + s * 1000;
        while (h.clock().nowMs() < end - 1e-6) frames(1, waitNet);
    }
    std::size_t hits(const std::string& path) const { return server.requestsTo(path).size(); }
};

}  // namespace adtest
