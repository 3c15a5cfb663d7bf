// The game against its own local app server, headless: the footer shows the picture of the
// page the server sent, and a tap on it opens the page's link once, in a recorded browser.
#include <gtest/gtest.h>


#include <filesystem>
#include <set>

#include "ads/AdManager.hpp"
#include "platform/net/net.hpp"
#include "platform/net/html_page.hpp"
#include "platform/net/webview.hpp"
#include "platform/render/png_renderer.hpp"
#include "platform/render/software_renderer.hpp"
#include "server/local_app_server.hpp"
#include "support/harness/harness.hpp"
#include "support/player/player.hpp"
#include "support/player/sight.hpp"
#include "support/player/screens.hpp"
#include "system/Main.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/MyFileObject.hpp"

namespace {

// The advert player on a screen, with the scene change these tests make by hand.
struct Game : vt::AdvertPlayer {
    explicit Game(const char* profile = "desktop", int w = 0, int h = 0) : vt::AdvertPlayer(screen(profile, w, h)) {}
    static vt::HarnessOptions screen(const char* profile, int w, int h) {
        vt::HarnessOptions o;
        o.device = pf::DeviceProfile::make(profile, w, h);
        return o;
    }
    // Frames, each once its requests and layouts have come back.
    void settle(int frames) { h.step(frames); }
    std::uint32_t pixel(const std::filesystem::path& png, int x, int y) { return vt::pngPixel(png, x, y); }

    // Changes scene and waits until the curtain has opened on it.
    void go(const char* scene) {
        main->sceneController()->toScene(scene, false);
        for (int i = 0; i < 40 && main->sceneController()->changing(); ++i) settle(10);
        settle(8);
    }
    const std::vector<std::string>& opened() const { return h.browserOpened(); }
};

TEST(FooterAdvert, ShowsTheServersPictureAndATapOpensItsLinkOnce) {
    Game g;
    g.settle(30);
    Ad* footer = g.main->ad_fotter();
    ASSERT_TRUE(footer->is_conmplete());
    footer->_start();  // what a scene does when it starts
    g.settle(2);
    ASSERT_TRUE(footer->shown());
    ASSERT_NE(footer->webView->page(), nullptr);
    EXPECT_TRUE(footer->webView->page()->hasImage("http://" + g.server().host() + "/ad/img/footer.png?w=640&h=100"));

    auto png = g.h.storageFolder() / "footer.png";
    ASSERT_TRUE(pf::renderStageToPng(g.h.stage(), png));
    std::uint32_t base = appserver::pictureColour("footer");
    EXPECT_EQ(g.pixel(png, 320, 910), base | 0x404040u);  // the band across the middle
    EXPECT_EQ(g.pixel(png, 20, 870), base);
    EXPECT_EQ(g.pixel(png, 620, 955), base);

    ASSERT_TRUE(g.tapAt({320, 910}));
    EXPECT_EQ(g.opened(), std::vector<std::string>{"http://" + g.server().host() + "/app/store.php?from=footer"});
    g.settle(24);
    EXPECT_EQ(g.opened().size(), 1u);
    EXPECT_EQ(g.server().requestsTo("/app/store.php").size(), 0u);  // not followed inside the view
}

TEST(FooterAdvert, StartUpAsksForTheListTheOverlaysFooterAndInstallPingOnce) {
    Game g;
    g.settle(30);
    std::multiset<std::string> paths;
    for (const auto& r : g.server().requests())
        if (r.path.rfind("/ad/img/", 0) != 0) paths.insert(r.path + (r.param("width") ? " width" : ""));
    EXPECT_EQ(paths, (std::multiset<std::string>{"/api_v1/ad_ng_list.php", "/app_cm/300x250_disp_ver2.php",
                                                  "/ad/vexa/vexa_600_500.php", "/ad/vexa/vexa_fotter.php",
                                                  "/install/vexa_install.php"}));
    auto ping = g.server().requestsTo("/install/vexa_install.php");
    ASSERT_EQ(ping.size(), 1u);
    EXPECT_EQ(ping[0].param("os"), "2");
    EXPECT_EQ(g.main->so()->data.value("install", 0), 1);
    EXPECT_TRUE(g.main->adManager()->sinsaCheck());
}

// The scene-change rule with the real interstitial: 120 s after the last showing, the
// interstitial holds the curtain until its close button is tapped.
TEST(FooterAdvert, SceneChangeAfterTwoMinutesShowsTheInterstitialUntilItIsClosed) {
    Game g;
    g.settle(30);
    SceneController& sc = *g.main->sceneController();
    AdManager& ads = *g.main->adManager();
    ads.interAd()->setSceneChangeOn(true);
    // The change itself takes a few seconds of frames: well under two minutes here.
    g.h.jumpWallClock(110'000);
    sc.toScene(SceneNames::TitleScene);
    g.settle(60);
    EXPECT_FALSE(sc.changing());
    EXPECT_FALSE(ads._is_disp_interAdMC());

    g.h.jumpWallClock(121'000);
    sc.toScene(SceneNames::TitleScene);
    g.settle(60);
    ASSERT_TRUE(ads._is_disp_interAdMC());
    EXPECT_TRUE(sc.changing());  // the curtain holds
    EXPECT_TRUE(ads.interAdMC->ad->shown());
    // Its close cross is a mark a finger finds: drawn at half the button's size.
    const vt::sight::Frame frame(g.h.stage());
    const pf::DisplayObject* close = g.h.stage().find("main.interAdMC.close_btn");
    double cross = 0;
    for (const auto& d : frame.items())
        if (d.kind == vt::sight::Drawn::Kind::Caption && vt::sight::inside(d.owner, close)) cross = d.size;
    EXPECT_GE(cross, 28);
    ASSERT_TRUE(g.h.tap("main.interAdMC.close_btn"));
    g.settle(60);
    EXPECT_FALSE(ads._is_disp_interAdMC());
    EXPECT_FALSE(sc.changing());
    EXPECT_TRUE(g.opened().empty());
}

TEST(FooterAdvert, ReturnFromTheBackgroundShowsTheInterstitialOverTheHiddenFooter) {
    Game g;
    g.settle(30);
    AdManager& ads = *g.main->adManager();
    Ad* footer = g.main->ad_fotter();
    footer->_start();
    g.settle(2);
    ads.interAd()->setChudanFukkiOn(true);
    // The title asked for push registration on this first launch; the return from that
    // registration's prompt brings nothing back.
    g.h.deactivate();
    g.h.activate();
    g.settle(2);
    g.h.deactivate();
    EXPECT_FALSE(footer->shown());
    g.h.jumpWallClock(10'000);
    g.h.activate();
    g.settle(2);
    ASSERT_TRUE(ads._is_disp_interAdMC());
    EXPECT_FALSE(footer->shown());
    ASSERT_TRUE(g.h.tap("main.interAdMC.close_btn"));
    EXPECT_FALSE(ads._is_disp_interAdMC());
    EXPECT_TRUE(footer->shown());
}

TEST(FooterAdvert, TallPhoneKeepsTheFooterAtTheBottomOfTheScreen) {
    Game g("android", 1080, 1920);
    g.settle(30);
    // An Android title shows the own-app advert on its first launch; closing it brings the banners back.
    ASSERT_TRUE(g.main->adManager()->_is_disp_jishaZengamen());
    g.main->adManager()->_stop_jishaZengamen();
    Ad* footer = g.main->ad_fotter();
    footer->_start();
    g.settle(2);
    ASSERT_TRUE(footer->shown());
    auto png = g.h.storageFolder() / "footer_tall.png";
    ASSERT_TRUE(pf::savePng(g.h.stage(), png, 1080, 1920));
    // 640 x 1137 design pixels on 1080 x 1920: the footer's band sits about 50 px from the bottom.
    EXPECT_EQ(g.pixel(png, 540, 1920 - 85), appserver::pictureColour("footer") | 0x404040u);
}

// The scenes start and stop the units themselves: the floor shows the footer the server
// sent, leaving it stops it, and the header's apps button puts the wall over it.
TEST(SceneAdverts, FloorStartsTheFooterAndTheHeadersAppsButtonOpensTheWall) {
    Game g;
    g.settle(30);
    Ad* footer = g.main->ad_fotter();
    AdManager& ads = *g.main->adManager();
    EXPECT_FALSE(footer->shown());  // the title shows no banner
    g.go(SceneNames::FloorScene);
    ASSERT_EQ(g.main->sceneController()->currentClass(), "FloorScene");
    ASSERT_TRUE(footer->shown());
    auto png = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens";
    std::filesystem::create_directories(png);
    ASSERT_TRUE(pf::savePng(g.h.stage(), png / "floor_footer_banner.png", 640, 960));
    EXPECT_EQ(g.pixel(png / "floor_footer_banner.png", 320, 910), appserver::pictureColour("footer") | 0x404040u);

    // The day's title card covers the header until it has played.
    ASSERT_TRUE(g.h.stepUntil([&] { return !g.h.stage().find(g.scenePath() + ".startTitleView")->visible; }, 600));
    ASSERT_TRUE(g.h.tap(g.scenePath() + ".headerManager.myAppButton"));
    g.settle(4);
    EXPECT_TRUE(ads._is_disp_jishaWall());
    EXPECT_FALSE(footer->shown());
    ads._stop_jishaWall();
    EXPECT_TRUE(footer->shown());

    g.go(SceneNames::TitleScene);
    EXPECT_FALSE(footer->shown());
    EXPECT_EQ(footer->StartFlg, 0);
}

TEST(SceneAdverts, TallPhoneFloorShowsTheFooterAtTheBottomOfTheScreen) {
    Game g("android", 1080, 1920);
    g.settle(30);
    g.main->adManager()->_stop_jishaZengamen();
    g.go(SceneNames::FloorScene);
    ASSERT_TRUE(g.main->ad_fotter()->shown());
    auto png = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens" / "floor_footer_banner_1080x1920.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(pf::savePng(g.h.stage(), png, 1080, 1920));
    EXPECT_EQ(g.pixel(png, 540, 1920 - 85), appserver::pictureColour("footer") | 0x404040u);
}

// Outside Android the first launch asks for push registration in place of the own-app
// advert; the next title (count back at 0) shows it, and banners stay hidden under it.
TEST(SceneAdverts, TitleShowsTheOwnAppAdvertWhileNoneWasShownSinceLaunch) {
    Game g;
    g.settle(30);
    AdManager& ads = *g.main->adManager();
    EXPECT_FALSE(ads._is_disp_jishaZengamen());
    EXPECT_EQ(ads.getZengamenCnt(), 1);
    ads.setZengamenCnt(0);
    g.go(SceneNames::TitleScene);
    EXPECT_TRUE(ads._is_disp_jishaZengamen());
    EXPECT_EQ(ads.getZengamenCnt(), 1);
    g.go(SceneNames::TitleScene);  // one per launch
    EXPECT_EQ(ads.getZengamenCnt(), 1);
}

TEST(SceneAdverts, RoomPreloadsTheRectanglesAndStartsTheFooterOnceAPageHasLoaded) {
    Game g;
    g.settle(30);
    ASSERT_TRUE(g.main->adManager()->sinsaCheck());
    g.go(SceneNames::RoomScene);
    ASSERT_EQ(g.main->sceneController()->currentClass(), "RoomScene");
    EXPECT_TRUE(g.main->ad_fotter()->shown());
    std::multiset<std::string> widths;
    for (const auto& r : g.server().requestsTo("/ad/vexa/vexa_600_500.php"))
        if (r.param("width")) widths.insert(*r.param("width"));
    EXPECT_EQ(widths, (std::multiset<std::string>{"360", "420", "450", "540", "600"}));
    EXPECT_FALSE(g.main->ad_rectan_360()->shown());  // preloaded, not wanted
}

// The save interlude starts the footer once a page has loaded, and leaving stops it.
TEST(SceneAdverts, SaveInterludeShowsTheFooterUntilItIsLeft) {
    Game g;
    g.settle(30);
    g.go(SceneNames::SaveScene);
    ASSERT_EQ(g.main->sceneController()->currentClass(), "SaveScene");
    EXPECT_TRUE(g.main->ad_fotter()->shown());
    g.go(SceneNames::TitleScene);
    EXPECT_FALSE(g.main->ad_fotter()->shown());
}

}  // namespace
