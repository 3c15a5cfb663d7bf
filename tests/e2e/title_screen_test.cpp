// The title screen by saved progress, played by tapping: second launches, continue by the
// state of the save, start again after the tutorial, start over, chapter select with its
// caution, and the first-clear popup.
#include <gtest/gtest.h>

#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "story/OPScene.hpp"
#include "story/StartScene.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"

namespace {

using nlohmann::json;

// The title has started and its buttons take taps.
bool titleReady(vt::Player& p) {
    if (!p.waitForScene("TitleScene")) return false;
    auto* t = dynamic_cast<TitleScene*>(p.scenes().currentScene());
    return t && p.h.stepUntil([&] { return t->buttonsLive(); }, 60);
}

// A game with the tutorial done, on `day` with the chapter in `state`; the app launches on it.
void launchOn(vt::Player& p, int day, int chapterState, int op = 2, bool hadClear = false) {
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    MyFileObjectManager& fo = *p.main->foManager();
    fo.setIsReset(false);
    fo.setOP(op);
    fo.setDayCount(day);
    if (day >= 1 && day <= 5) fo.setStartingChapter(day, chapterState);
    fo.setHadClear(hadClear);
    p.main->so()->flushNow();
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
}

struct ContinueCase {
    const char* name;
    int day, state, op;
    const char* scene;
};
class ContinueTest : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueTest, GoesWhereTheSaveSays) {
    const ContinueCase& c = GetParam();
    vt::Player p;
    launchOn(p, c.day, c.state, c.op);
    EXPECT_FALSE(p.hittable("main.TitleScene.titleAnime.startButton"));
    EXPECT_FALSE(p.hittable("main.TitleScene.titleAnime.selectButton"));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    EXPECT_EQ(p.scenes().currentClass(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(Saves, ContinueTest,
                         ::testing::Values(ContinueCase{"TutorialUnfinished", 1, 2, 1, "OPScene"},
                                           ContinueCase{"DayJustBegun", 1, 1, 2, "StartScene"},
                                           ContinueCase{"DayNeverBegun", 2, 0, 2, "StartScene"},
                                           ContinueCase{"FloorReached", 1, 2, 2, "FloorScene"},
                                           ContinueCase{"NormalEnding", 6, 0, 2, "StartScene"},
                                           ContinueCase{"FinalMeeting", 7, 0, 2, "TrueEndScene"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TitleScreen, StartAgainAfterTheTutorialShowsSkipAndAContinueResetsAgain) {
    vt::Player p;
    launchOn(p, 1, 2);
    // Start over first: only start is shown then.
    ASSERT_TRUE(p.tap("titleAnime.resetButton"));
    ASSERT_TRUE(p.tapWhenReady("resetAnime.resetView.decideButton"));
    EXPECT_TRUE(p.save()["isReset"].get<bool>());
    EXPECT_EQ(p.save()["dayCount"], 1);  // nothing else is touched yet
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.startButton"));
    EXPECT_EQ(p.save()["op"], 1);
    EXPECT_EQ(p.save()["dayCount"], 0);
    ASSERT_TRUE(p.waitForScene("OPScene"));
    EXPECT_TRUE(p.h.stepUntil([&] { return p.hittable("main.OPScene.skipButton"); }, 40));
    // Skipping ends the opening as its last tap would: into the tutorial room.
    ASSERT_TRUE(p.tap("skipButton"));
    ASSERT_TRUE(p.waitForScene("RoomScene", 3000));
    EXPECT_EQ(p.save()["dayCount"], 0);
    // Quit in the tutorial: a continue plays the opening again, with a new game.
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    EXPECT_EQ(p.scenes().currentClass(), "OPScene");
    EXPECT_EQ(p.save()["op"], 1);
}

TEST(TitleScreen, ChapterSelectWithItsCaution) {
    vt::Player p;
    launchOn(p, 5, 2, 2, true);
    // After a clear: continue, select and start over, continue moved up and start over down.
    auto* cont = p.h.stage().find("main.TitleScene.titleAnime.continueButton");
    auto* reset = p.h.stage().find("main.TitleScene.titleAnime.resetButton");
    auto* select = p.h.stage().find("main.TitleScene.titleAnime.selectButton");
    EXPECT_EQ(cont->y, 575);
    EXPECT_EQ(reset->y, 745);
    EXPECT_EQ(select->y, 660);
    if (const char* dir = std::getenv("VELMORA_SHOTS")) p.savePng(std::string(dir) + "/title_clear.png");
    ASSERT_TRUE(p.tap("titleAnime.selectButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.TitleScene.daySelectAnime.daySelectView.closeButton"); }, 40));
    // The list's panel hides each title button wholly or not at all: no piece of one pokes out.
    const pf::Rect panel = p.h.stage().find("main.TitleScene.daySelectAnime.daySelectView")->getBounds(&p.h.stage());
    for (const pf::DisplayObject* b : {cont, reset, select}) {
        const pf::Rect r = b->getBounds(&p.h.stage()), under = r.intersected(panel);
        EXPECT_TRUE(under.empty() || under == r) << b->name << " " << r.y << " to " << r.bottom() << ", panel to " << panel.bottom();
    }
    ASSERT_TRUE(p.tapWhenReady("daySelectAnime.daySelectView.daySelectButton3"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.TitleScene.daySelectCautionAnime.daySelectCautionView.noButton"); }, 40));
    p.h.step(12);
    if (const char* dir = std::getenv("VELMORA_SHOTS")) p.savePng(std::string(dir) + "/chapter_caution.png");
    // No: back to the list.
    ASSERT_TRUE(p.tap("daySelectCautionAnime.daySelectCautionView.noButton"));
    ASSERT_TRUE(p.tapWhenReady("daySelectAnime.daySelectView.daySelectButton3"));
    ASSERT_TRUE(p.tapWhenReady("daySelectCautionAnime.daySelectCautionView.yesButton"));
    EXPECT_EQ(p.scenes().currentClass(), "StartScene");
    MyFileObjectManager& fo = *p.main->foManager();
    EXPECT_EQ(fo.getDayCount(), 3);
    EXPECT_EQ(fo.getStartingChapter(3), 1);
    EXPECT_EQ(fo.getDayEvent(), 1);
    EXPECT_EQ(fo.getItemInAll(1, 1) & 3, 3);  // the earlier days' items are in hand
    EXPECT_EQ(fo.getItemInAll(2, 1) & 3, 3);
    EXPECT_EQ(fo.getItemInAll(3, 1), 0);
    // A continue later goes on with that chapter and keeps it.
    ASSERT_TRUE(p.waitForScene("StartScene"));
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    EXPECT_EQ(p.scenes().currentClass(), "StartScene");
    EXPECT_EQ(p.main->foManager()->getDayCount(), 3);
}

// Each chapter of the list starts its own day's opening: its picture, its card, its talk.
class ChapterSelectDay : public ::testing::TestWithParam<int> {};

TEST_P(ChapterSelectDay, StartsThatDaysOpening) {
    const int day = GetParam();
    vt::Player p;
    launchOn(p, 5, 2, 2, true);
    ASSERT_TRUE(p.tap("titleAnime.selectButton"));
    ASSERT_TRUE(p.tapWhenReady("daySelectAnime.daySelectView.daySelectButton" + std::to_string(day)));
    ASSERT_TRUE(p.tapWhenReady("daySelectCautionAnime.daySelectCautionView.yesButton"));
    ASSERT_TRUE(p.waitForScene("StartScene"));
    auto* start = dynamic_cast<StartScene*>(p.scenes().currentScene());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->day(), day);
    EXPECT_EQ(p.main->foManager()->getDayCount(), day);
    EXPECT_EQ(p.main->foManager()->getStartingChapter(day), 1);
    auto* picture = dynamic_cast<pf::DisplayObjectContainer*>(p.h.stage().find("main.StartScene.backAnime.image"));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->numChildren(), 1);
    EXPECT_EQ(picture->getChildAt(0)->className, "Day" + std::to_string(day) + "Start1");
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(p.h.stage().find("main.StartScene.timeLimitView.timeMC"))->currentFrame(), day);
    // Its own talk comes once the card is over: the first line of the day's Start.
    std::string first;
    for (const auto& r : p.main->pro()->dayScript(day)["Start"])
        if (r.value("ID", "") == "1") {
            first = r.value("Body", "");
            break;
        }
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(p.h.stepUntil([&] { return start->talkHandedOver() && start->talkManager()->lastLine() == first; }, 400))
        << start->talkManager()->lastLine();
}

INSTANTIATE_TEST_SUITE_P(Days, ChapterSelectDay, ::testing::Range(1, 6),
                         [](const auto& info) { return "Day" + std::to_string(info.param); });

TEST(TitleScreen, AChapterSelectAfterAnUnfinishedNewGameIsNotWipedByContinue) {
    vt::Player p;
    // Cleared once, started again (op 1) and quit in the opening.
    launchOn(p, 0, 0, 1, true);
    ASSERT_TRUE(p.tap("titleAnime.selectButton"));
    ASSERT_TRUE(p.tapWhenReady("daySelectAnime.daySelectView.daySelectButton2"));
    ASSERT_TRUE(p.tapWhenReady("daySelectCautionAnime.daySelectCautionView.yesButton"));
    ASSERT_TRUE(p.waitForScene("StartScene"));
    p.relaunch();
    ASSERT_TRUE(titleReady(p));
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    EXPECT_EQ(p.scenes().currentClass(), "StartScene");
    EXPECT_EQ(p.main->foManager()->getDayCount(), 2);
    EXPECT_EQ(p.main->foManager()->getItemInAll(1, 1) & 3, 3);
}

TEST(TitleScreen, FirstClearPopupOpensOnceAndClosesOnlyAfterItsText) {
    vt::Player p;
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    p.main->foManager()->setFirstClear(1);
    p.main->so()->flushNow();
    p.relaunch();
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    // Stored at once: a crash now would not show it again.
    EXPECT_EQ(p.savedOnDisk()["firstClear"], 2);
    p.h.step(60);
    EXPECT_FALSE(p.hittable("main.TitleScene.clearPop.closeButton"));  // still writing
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.TitleScene.clearPop.closeButton"); }, 400));
    if (const char* dir = std::getenv("VELMORA_SHOTS")) p.savePng(std::string(dir) + "/first_clear.png");
    // The dimmed logo behind does not peek out at its edge like a second plate.
    {
        const pf::Rect logo = p.h.stage().find("main.TitleScene.titleAnime.logo")->getBounds(&p.h.stage());
        const pf::Rect plate = p.h.stage().find("main.TitleScene.clearPop.clearView")->getBounds(&p.h.stage());
        const pf::Rect both = logo.intersected(plate);
        EXPECT_TRUE(both.empty() || both == logo) << "logo " << logo.y << " to " << logo.bottom() << ", popup from " << plate.y;
    }
    ASSERT_TRUE(p.tap("clearPop.closeButton"));
    EXPECT_TRUE(p.h.stepUntil([&] { return !p.h.stage().find("main.TitleScene.clearPop")->visible; }, 40));
    p.relaunch();
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    p.h.step(80);
    EXPECT_FALSE(p.hittable("main.TitleScene.clearPop.closeButton"));
}

}  // namespace
