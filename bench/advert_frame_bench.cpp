// A frame of the game with the footer and a rectangle shown and the interstitial over them,
// each page laid out by the HTML engine with its picture, against the local app server, at
// 640 x 960 (mean) and on a 1080 x 1920 phone (p95): the game's tick and the picture. And the
// layout of one advert page (which runs on the layout thread, off the main one). Budgets: a
// frame 2 ms mean at 640 x 960, 4.2 ms p95 at 1080 x 1920.
#include <benchmark/benchmark.h>


#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/display/display.hpp"
#include "ads/AdManager.hpp"
#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/stage.hpp"
#include "platform/net/html_page.hpp"
#include "platform/net/net.hpp"
#include "platform/net/webview.hpp"
#include "platform/render/software_renderer.hpp"
#include "server/local_app_server.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "talk_screen.hpp"

namespace {

void settle(pf::Runtime& rt, int frames, pf::HeadlessBackend& backend) {
    for (int i = 0; i < frames; ++i) {
        rt.tick();
        backend.waitNextFrame(24);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((rt.net().activeTransfers() > 0 || rt.queue().pending() > 0) && std::chrono::steady_clock::now() < end) {
            if (rt.net().activeTransfers() == 0) rt.queue().drain();
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void BM_FrameWithTwoBannersAndTheInterstitial(benchmark::State& state) {
    auto server = appserver::startLocalAppServer(0);
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora-bench-ads";
    std::filesystem::remove_all(folder);
    pf::RuntimeOptions ro;
    ro.storageFolder = folder;
    ro.packageFolder = VELMORA_PACKAGE_DIR;
    ro.headless = true;
    ro.randomSeed = 1;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (w != 640) ro.device = pf::DeviceProfile::make("android", w, h);
    ro.backend = pf::windowForDevice(ro.device);
    auto backendOwned = std::make_unique<pf::HeadlessBackend>(ro.backend, std::filesystem::path{});
    pf::HeadlessBackend& backend = *backendOwned;
    {
        pf::Runtime rt(ro, std::move(backendOwned));
        MainOptions mo;
        mo.domain = mo.push_domain = server->host();
        auto main = std::make_shared<Main>(rt, mo);
        rt.stage().addChild(main);
        settle(rt, 30, backend);
        main->ad_fotter()->_start();
        main->ad_rectan_360()->_set_position_old(140, 120, 360, 300);
        main->ad_rectan_360()->_start();
        settle(rt, 2, backend);
        main->adManager()->_start_interAdMC();
        settle(rt, 2, backend);
        if (!main->ad_fotter()->webView->page() || !main->adManager()->interAdMC->ad->webView->page())
            state.SkipWithError("the advert pages did not lay out");
        // The headless back end draws nothing; the frame draws as the window's back end does.
        pf::BitmapData surface(w, h);
        pf::renderStage(rt.stage(), surface);
        std::vector<double> ms;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            rt.tick();
            pf::renderStage(rt.stage(), surface);
            benchmark::DoNotOptimize(surface.pixels().data());
            ms.push_back(bench::msSince(t0));
            backend.waitNextFrame(24);
        }
        bench::reportFrames(state, ms);
        rt.stage().removeChild(main.get());
        main.reset();
    }
    server->stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FrameWithTwoBannersAndTheInterstitial)->Args({640, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

void BM_AdvertPageLayout(benchmark::State& state) {
    const std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velmora rectangle advert</title></head>"
        "<body style=\"margin:0\"><a id=\"ad\" href=\"http://127.0.0.1:1/app/store.php?from=rectangle\" "
        "style=\"display:block\"><img src=\"/ad/img/rectangle.png?w=600&amp;h=500\" width=\"600\" height=\"500\" "
        "alt=\"Velmora\"></a><p>Play the mystery tonight.</p></body></html>";
    for (auto _ : state) {
        pf::HtmlPage page(html, "http://127.0.0.1:1/ad/vexa/vexa_600_500.php?app_id=108", 600, 500);
        benchmark::DoNotOptimize(page.contentHeight());
    }
}
BENCHMARK(BM_AdvertPageLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
