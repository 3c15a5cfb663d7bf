// The first day whole, from a fresh storage folder, by taps: title, opening, tutorial room,
// day-1 opening, the floor with its chat tutorial, three rooms for the evidence, finish, the
// start-meeting popup, the save interlude, the meeting cleared, its result and day 2's
// opening. The save on disk is checked after the meeting.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/day_steps.hpp"
#include "e2e/road_steps.hpp"
#include "ads/Ad.hpp"
#include "ads/AdManager.hpp"
#include "meeting/GameScene.hpp"
#include "platform/core/trace.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "story/FloorScene.hpp"
#include "story/RoomScene.hpp"
#include "story/StartScene.hpp"
#include "server/local_app_server.hpp"
#include "support/player/player.hpp"
#include "support/player/screens.hpp"

using namespace vt::road;

namespace {

// Plays the day; `atScreen` is called on the floor, in a room's talk, in the room, on a
// room's phone, on an item popup, on an interstitial (on the way to a room or before day 2),
// in the meeting, on its result and on day 2's opening (a test may look at the screen there).
void playFirstDay(vt::Player& p, const std::function<void(const char*)>& atScreen = [](const char*) {}) {
    playToDayOne(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("StartScene"));
    playOpening(p, *current<StartScene>(p), nullptr);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    vt::day::playFloorOfDayOne(p, atScreen);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    floorToMeeting(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The meeting, answered right: the reply, oppose, the photo, the witness.
    vt::MeetingSteps m(p);
    ASSERT_TRUE(m.talkUntil([&] { return m.openAt("selectView", 35); }));
    atScreen("meeting");
    m.reply(1);
    m.opinion(2);
    m.evidence(3);
    m.witness("Hinata");
    ASSERT_TRUE(m.talkUntil([&] { return m.part("resultPop")->visible; }, 120));
    ASSERT_TRUE(p.h.stepUntil([&] { return m.part("resultPop.nextButton")->visible; }, 400));
    atScreen("result");

    // The clear is on disk before the player moves on.
    nlohmann::json disk = p.savedOnDisk();
    EXPECT_EQ(disk["dayCount"], 2);
    EXPECT_EQ(disk["clearChapters"][1], true);
    EXPECT_EQ(disk["clearScores"][1], nlohmann::json::array({0, 100}));
    EXPECT_EQ(disk["review"], 1);
    EXPECT_GT(disk["itemArray2"][1][3].get<int>(), 0);

    ASSERT_TRUE(p.tap("resultPop.nextButton"));
    // With adverts the change of day may bring the interstitial first: its close button.
    ASSERT_TRUE(p.arriveAt("StartScene", [&] { atScreen("interstitial"); }));
    EXPECT_EQ(current<StartScene>(p)->day(), 2);
    atScreen("day2");
}

TEST(FirstDayPlaythrough, FromAFreshFolderThroughTheMeetingToDayTwo) {
    vt::Player p;
    playFirstDay(p);
}

class FirstDayWithAdverts : public ::testing::TestWithParam<vt::Screen> {};

// The same day against the game's own app server: the footer banner is up over the bottom
// of every screen from the floor on, and every tap of the day has to land clear of it (the
// player cannot press through a shown web view). Each screen is saved with the banner.
TEST_P(FirstDayWithAdverts, PlaysByTapsWithTheFooterBannerUp) {
    const vt::Screen sc = GetParam();
    pf::TraceCapture traces;
    vt::AdvertPlayer p(sc.options());
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    // A first launch on Android shows the own-app advert over the title: its close button.
    ASSERT_TRUE(p.closeOwnAppAdvert());

    const auto dir = vt::advertShotDir();
    const double scale = sc.width / 640.0;
    std::vector<std::string> seen;
    playFirstDay(p, [&](const char* screen) {
        seen.push_back(screen);
        const auto png = dir / (std::string("adverts_") + screen + "_" + sc.name + ".png");
        ASSERT_TRUE(p.savePng(png));
        // The interstitial hides the banners while it is up.
        if (std::string(screen) == "interstitial") {
            EXPECT_FALSE(p.main->ad_fotter()->shown());
            return;
        }
        EXPECT_TRUE(p.main->ad_fotter()->shown()) << screen;
        // The middle band of the picture of the page the server sent, at the screen's foot.
        EXPECT_EQ(vt::pngPixel(png, sc.width / 2, sc.height - static_cast<int>(50 * scale)),
                  appserver::pictureColour("footer") | 0x404040u)
            << screen;
        if (std::string(screen) == "item") {
            EXPECT_TRUE(p.main->ad_rectan_360()->shown());
        }
        if (std::string(screen) == "result") {
            EXPECT_TRUE(p.main->ad_rectan_600()->shown());
        }
    });
    // The interstitial comes two minutes after the last one: on the way into the garden.
    EXPECT_EQ(seen, (std::vector<std::string>{"floor", "talk", "room", "phone", "item", "interstitial", "meeting", "result", "day2"}));
    EXPECT_FALSE(p.server().requestsTo(appserver::kFooterPath).empty());
    // Every advert place the day showed had its unit's size.
    EXPECT_FALSE(traces.contains("のサイズが違うよ"));
    EXPECT_FALSE(traces.contains("引数の位置指定がない"));
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstDayWithAdverts, vt::bothScreens(), vt::screenName);

}  // namespace
