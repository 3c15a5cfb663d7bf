// The story's last day by taps: day 5's meeting cleared from its floor, then either the first
// clear, through day 6's opening to the normal ending and the title with its first-clear
// popup, or a later clear after perfect days 1 to 4, which opens the true route to the final
// meeting and shows in the album. The save on disk is checked at the clear and at the title.
#include <gtest/gtest.h>

#include "e2e/road_steps.hpp"
#include "meeting/ENDScene.hpp"
#include "meeting/TrueEndScene.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "support/player/player.hpp"
#include "system/MyFileObject.hpp"

using namespace vt::road;
using nlohmann::json;

namespace {

bool titleReady(vt::Player& p) {
    if (!p.waitForScene("TitleScene")) return false;
    auto* t = current<TitleScene>(p);
    return t && p.h.stepUntil([&] { return t->buttonsLive(); }, 60);
}

// A game that played days 1 to 4 without a rise (the true route at 4) and stands on day 5's
// floor with every clue of the day in hand and the manuscript found (event 4), as the store
// keeps it; the app launches again on it.
void launchOnDayFiveFloor(vt::Player& p, bool normalEndingSeen) {
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    MyFileObjectManager& fo = *p.main->foManager();
    fo.restartDay(5);  // the earlier days' items in hand
    fo.setIsReset(false);
    fo.setOP(2);
    fo.finishLineTutorial();
    fo.finishAllItemTutorial();
    fo.finishFirstLine();
    for (int d = 1; d <= 4; ++d) {
        fo.setStartingChapter(d, 2);
        fo.setClearChapter(d, true);
        fo.setClearScore(d, 0, 0);
    }
    fo.setStartingChapter(5, 2);
    fo.setDayEvent(4);
    for (int i = 1; i <= 10; ++i) fo.setItem(5, 0, i, i, MyFileObjectManager::ITEM_GOT | MyFileObjectManager::ITEM_TAKEN_OUT);
    fo.setTrueRoot(4);
    if (normalEndingSeen) {
        fo.setEnding(1);
        fo.setHadClear(true);
        fo.setFirstClear(2);
    }
    p.main->so()->flushNow();
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    ASSERT_TRUE(p.waitForScene("FloorScene"));
}

// Day 5's meeting from that floor's finish button to its result, answered right throughout.
void clearDayFive(vt::Player& p, vt::MeetingSteps& m, bool normalEndingSeen) {
    launchOnDayFiveFloor(p, normalEndingSeen);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    floorToMeeting(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    playDayFiveMeeting(m);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(m.meter().giwakuValue, 0);
    ASSERT_TRUE(p.h.stepUntil([&] { return m.part("resultPop.nextButton")->visible; }, 400));
}

// The ledger presented in day 5's meeting stays in view as the used item while Sora explains it.
class DayFiveUsedItem : public ::testing::TestWithParam<const char*> {};

TEST_P(DayFiveUsedItem, TheLedgerShowsAsTheUsedItem) {
    vt::HarnessOptions o;
    if (std::string(GetParam()) == "1080x1920") o.device = pf::DeviceProfile::make("android", 1080, 1920);
    vt::Player p(o);
    vt::MeetingSteps m(p);
    launchOnDayFiveFloor(p, false);
    ASSERT_FALSE(HasFatalFailure());
    floorToMeeting(p);
    ASSERT_FALSE(HasFatalFailure());
    m.reply(1);
    m.opinion(2);
    m.evidence(6);
    ASSERT_FALSE(HasFatalFailure());
    auto* view = m.clip("usingItemView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(p.h.stepUntil([&] { return view->visible && m.part("usingItemView.usingItem")->alpha == 1; }, 200));
    auto* image = dynamic_cast<pf::DisplayObjectContainer*>(m.part("usingItemView.usingItem.image"));
    ASSERT_TRUE(image && image->numChildren() == 1);
    EXPECT_EQ(image->getChildAt(0)->className, "Item5_6");
    const std::filesystem::path dir = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens";
    std::filesystem::create_directories(dir);
    p.savePng(dir / (std::string("meeting_used_item_") + GetParam() + ".png"));
    // It goes by itself.
    EXPECT_TRUE(p.h.stepUntil([&] { return !view->visible; }, 200));
}

INSTANTIATE_TEST_SUITE_P(Screens, DayFiveUsedItem, ::testing::Values("640x960", "1080x1920"),
                         [](const auto& info) { return std::string(info.param[0] == '6' ? "Design" : "Tall"); });

// The clear as the files hold it once the result shows.
void expectClearOnDisk(vt::Player& p, int dayAfter, int ending, int firstClear) {
    const json disk = p.savedOnDisk();
    EXPECT_EQ(disk["dayCount"], dayAfter);
    EXPECT_EQ(disk["ending"], ending);
    EXPECT_EQ(disk["firstClear"], firstClear);
    EXPECT_EQ(disk["hadClear"], true);
    EXPECT_EQ(disk["clearChapters"][5], true);
    EXPECT_EQ(disk["clearScores"][5], json::array({0, 100}));
}

TEST(EndingRoad, TheFirstDayFiveClearLeadsThroughDaySixToTheNormalEndingAndTheTitle) {
    vt::Player p;
    vt::MeetingSteps m(p);
    clearDayFive(p, m, false);
    ASSERT_FALSE(HasFatalFailure());
    expectClearOnDisk(p, 6, 1, 1);

    // Day 6's opening, its final fade, the normal ending over it.
    ASSERT_TRUE(p.tap("resultPop.nextButton"));
    ASSERT_TRUE(p.waitForScene("StartScene"));
    auto* start = current<StartScene>(p);
    ASSERT_EQ(start->day(), 6);
    EXPECT_FALSE(p.hittable("main.StartScene.skipButtonAnime"));  // the first clear cannot skip it
    playOpening(p, *start, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    EXPECT_EQ(p.scenes().taikiClass(), "StartScene");
    EXPECT_EQ(p.main->pro()->endingStatus, EndingStatus::NORMALEND);
    EXPECT_TRUE(p.h.stage().find("main.ENDScene.endingImage")->visible);
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(p.h.stage().find("main.ENDScene.endingImage"))->currentFrame(), 1);
    ASSERT_TRUE(p.tapWhenReady("tapAria", 1200));

    // The title celebrates the first clear once, and offers the chapter select.
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    EXPECT_EQ(p.scenes().taikiClass(), "");
    EXPECT_EQ(p.savedOnDisk()["firstClear"], 2);
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.TitleScene.clearPop.closeButton"); }, 600));
    ASSERT_TRUE(p.tap("clearPop.closeButton"));
    EXPECT_TRUE(p.tapWhenReady("titleAnime.selectButton"));
    json disk = p.savedOnDisk();
    EXPECT_EQ(disk["dayCount"], 6);
    EXPECT_EQ(disk["ending"], 1);

    // A continue plays day 6 again, now with its skip.
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    ASSERT_TRUE(p.waitForScene("StartScene"));
    EXPECT_EQ(current<StartScene>(p)->day(), 6);
    EXPECT_TRUE(p.h.stepUntil([&] { return p.hittable("main.StartScene.skipButtonAnime"); }, 400));
}

TEST(EndingRoad, ALaterPerfectDayFiveClearOpensTheFinalMeetingAndTheAlbumShowsTheRoute) {
    vt::Player p;
    vt::MeetingSteps m(p);
    clearDayFive(p, m, true);
    ASSERT_FALSE(HasFatalFailure());
    expectClearOnDisk(p, 7, 3, 2);  // ending 3: the true-ending bit, the route is open

    ASSERT_TRUE(p.tap("resultPop.nextButton"));
    ASSERT_TRUE(p.waitForScene("TrueEndScene"));
    EXPECT_EQ(p.main->foManager()->getItemVersion(7, 1), 2);

    // Back on the title, continue leads to the final meeting again.
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    EXPECT_EQ(p.scenes().currentClass(), "TrueEndScene");

    // A chapter played again from the title: once its first chat is read, its floor's album
    // shows both endings open and the note on the true route, and the true ending replays the
    // final meeting over the floor.
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.selectButton"));
    ASSERT_TRUE(p.tapWhenReady("daySelectAnime.daySelectView.daySelectButton1"));
    ASSERT_TRUE(p.tapWhenReady("daySelectCautionAnime.daySelectCautionView.yesButton"));
    ASSERT_TRUE(p.waitForScene("StartScene"));
    playOpening(p, *current<StartScene>(p), nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    readFirstChat(p, *current<FloorScene>(p));
    ASSERT_FALSE(HasFatalFailure());
    StoryView* album = openAlbum(p);
    ASSERT_FALSE(HasFatalFailure());
    auto frame = [&](const std::string& e) {
        return dynamic_cast<pf::MovieClip*>(p.h.stage().find(p.scenePath() + "." + albumEntry(e)))->currentFrame();
    };
    EXPECT_EQ(frame("endButton1"), 2);
    EXPECT_EQ(frame("endButton2"), 2);
    EXPECT_DOUBLE_EQ(p.h.stage().find(p.scenePath() + "." + albumEntry("trueDetail"))->alpha, 1);
    tapAlbumEntry(p, *album, "endButton2");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("TrueEndScene"));
    EXPECT_EQ(p.scenes().taikiClass(), "FloorScene");
    EXPECT_TRUE(p.main->pro()->isPlayingAlbum);
    EXPECT_EQ(p.main->pro()->albumPlayDay, 7);
    EXPECT_EQ(p.main->foManager()->getDayCount(), 1);
}

}  // namespace
