// Screens with their adverts, against the game's own app server: a bad ending's title strip
// shows the 360 rectangle in its advert place above the close button, with the footer banner
// up, and nothing the player reads or taps lies under either.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/Ad.hpp"
#include "ads/AdManager.hpp"
#include "meeting/ENDScene.hpp"
#include "platform/core/trace.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "server/local_app_server.hpp"
#include "story/RoomScene.hpp"
#include "support/player/player.hpp"
#include "support/player/screens.hpp"
#include "system/SceneNames.hpp"

namespace {

class AdvertScreens : public ::testing::TestWithParam<vt::Screen> {
protected:
    void open(vt::AdvertPlayer& p) {
        ASSERT_TRUE(p.waitForScene("TitleScene"));
        ASSERT_TRUE(p.closeOwnAppAdvert());
        ASSERT_TRUE(p.main->adManager()->sinsaCheck());
    }
    std::filesystem::path png(const std::string& screen) {
        return vt::advertShotDir() / ("adverts_" + screen + "_" + GetParam().name + ".png");
    }
    // The middle of a unit's viewport on the saved screen.
    static pf::Point middle(vt::Player& p, const Ad& unit) {
        const pf::Rect v = unit.webView->viewPort;
        const double s = p.h.runtime().device().screenWidth / 640.0;
        return {(v.x + v.width / 2 + p.h.stage().designOffsetX()) * s, (v.y + v.height / 2 + p.h.stage().designOffsetY()) * s};
    }
};

TEST_P(AdvertScreens, BadEndingShowsItsRectangleOverTheStripAndTheCloseButtonClearOfTheBanner) {
    pf::TraceCapture traces;
    vt::AdvertPlayer p(GetParam().options());
    open(p);
    p.main->foManager()->setDayCount(1);
    p.main->pro()->endingStatus = EndingStatus::BADEND;
    p.main->pro()->badendNo = 1;
    p.scenes().toScene(SceneNames::ENDScene);
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    auto* end = dynamic_cast<ENDScene*>(p.scenes().currentScene());
    ASSERT_TRUE(p.h.stepUntil([&] { return !end->isTextStart; }, 2000));
    ASSERT_TRUE(p.tap("tapAria"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.ENDScene.closeButton"); }, 600));
    Ad& rectangle = *p.main->ad_rectan_360();
    ASSERT_TRUE(rectangle.shown());
    ASSERT_TRUE(p.main->ad_fotter()->shown());
    EXPECT_EQ(rectangle.webView->viewPort.width, 360);
    EXPECT_EQ(rectangle.webView->viewPort.height, 300);
    const auto file = png("badend");
    ASSERT_TRUE(p.savePng(file));
    const pf::Point m = middle(p, rectangle);
    EXPECT_EQ(vt::pngPixel(file, static_cast<int>(m.x), static_cast<int>(m.y)), appserver::pictureColour("rectangle") | 0x404040u);
    EXPECT_FALSE(traces.contains("のサイズが違うよ"));
    // The title strip's share button and the close button take their taps.
    EXPECT_TRUE(p.hittable("main.ENDScene.badEndTitle.tweetButton"));
    ASSERT_TRUE(p.tap("closeButton"));
    EXPECT_TRUE(p.h.stepUntil([&] { return !rectangle.shown(); }, 200));
}

// The save interlude (540 rectangle under its start button) and the give-up screen (600
// rectangle above its retry button): the button each waits for can be tapped.
TEST_P(AdvertScreens, SaveInterludeAndGiveUpShowTheirRectanglesWithTheirButtonsFree) {
    pf::TraceCapture traces;
    vt::AdvertPlayer p(GetParam().options());
    open(p);
    p.main->foManager()->setDayCount(1);
    struct Case {
        const char* scene;
        const char* button;
        Ad* unit;
        const char* png;
    };
    for (const Case& c : {Case{SceneNames::SaveScene, "startButton", p.main->ad_rectan_540(), "save"},
                          Case{SceneNames::GameOverScene, "retyrButton", p.main->ad_rectan_600(), "giveup"}}) {
        p.scenes().toScene(c.scene);
        ASSERT_TRUE(p.waitForScene(c.scene));
        ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable(p.scenePath() + "." + c.button) && c.unit->shown(); }, 900)) << c.scene;
        EXPECT_TRUE(p.main->ad_fotter()->shown()) << c.scene;
        const auto file = png(c.png);
        ASSERT_TRUE(p.savePng(file));
        const pf::Point m = middle(p, *c.unit);
        EXPECT_EQ(vt::pngPixel(file, static_cast<int>(m.x), static_cast<int>(m.y)), appserver::pictureColour("rectangle") | 0x404040u)
            << c.scene;
    }
    EXPECT_FALSE(traces.contains("のサイズが違うよ"));
}

// The skip popup's rectangle lands on the popup's advert place, where the popup stands once
// it shows (not where it waited before its opening).
TEST_P(AdvertScreens, SkipPopupShowsItsRectangleInItsPlace) {
    vt::AdvertPlayer p(GetParam().options());
    open(p);
    ASSERT_TRUE(p.toDayOne(1, 0));
    auto* room = dynamic_cast<RoomScene*>(p.scenes().currentScene());
    room->talkManager()->startSkip();
    Ad& rectangle = *p.main->ad_rectan_360();
    ASSERT_TRUE(p.h.stepUntil([&] { return rectangle.shown(); }, 300));
    p.h.step(10);
    const pf::Rect place = p.h.stage().find(p.scenePath() + ".skipView.ad")->getBounds(&p.h.stage());
    EXPECT_NEAR(rectangle.webView->viewPort.x, place.x, 1);
    EXPECT_NEAR(rectangle.webView->viewPort.y, place.y, 1);
    const auto file = png("skip");
    ASSERT_TRUE(p.savePng(file));
    const pf::Point m = middle(p, rectangle);
    EXPECT_EQ(vt::pngPixel(file, static_cast<int>(m.x), static_cast<int>(m.y)), appserver::pictureColour("rectangle") | 0x404040u);
}

INSTANTIATE_TEST_SUITE_P(Screens, AdvertScreens, vt::bothScreens(), vt::screenName);

}  // namespace
