// The popups the story scenes host, opened by taps as a player would: the record view from the
// floor's and the room's records buttons, the settings popup from the header of the day
// opening, the floor and the room, and the floor's store-review request of days 2 and 4.
#include <gtest/gtest.h>

#include "ads/AdManager.hpp"
#include "e2e/story_app.hpp"
#include "platform/net/net.hpp"
#include "platform/text/text_field.hpp"
#include "story/FloorScene.hpp"
#include "story/RecordViewController.hpp"
#include "story/ReviewRequest.hpp"
#include "story/RoomScene.hpp"
#include "story/StartScene.hpp"
#include "system/PopupView.hpp"

namespace {

using vt::StoryApp;

// The popup at the path has opened (stopped at its opening frame) and the stack takes taps.
bool openedAt(StoryApp& app, const std::string& popup) {
    return app.h.stepUntil(
        [&] {
            auto* c = dynamic_cast<pf::MovieClip*>(app.part(popup));
            auto* stack = dynamic_cast<PopupView*>(app.part("popupView"));
            return c && c->visible && c->currentFrame() == 13 && !c->isPlaying() && stack &&
                   stack->popupViewStatus == PopupViewStatus::SHOWING;
        },
        120);
}
bool closed(StoryApp& app) {
    auto* stack = dynamic_cast<PopupView*>(app.part("popupView"));
    return app.h.stepUntil([&] { return stack->viewQueue.empty() && !stack->visible; }, 120);
}
// Presses the middle of a part, whatever shows and takes the press there.
void pressAt(StoryApp& app, const std::string& path) {
    pf::Rect r = app.part(path)->getBounds(&app.h.stage());
    EXPECT_TRUE(app.tapAt({r.x + r.width / 2, r.y + r.height / 2}));
}
std::string text(StoryApp& app, const std::string& path) { return app.seenText(path); }

// Opens the settings from the header, mutes, and closes again; the switch reaches the save.
void muteAndClose(StoryApp& app, const std::string& header, const std::string& shot) {
    ASSERT_TRUE(app.tapWhenReady(header + ".settingButton"));
    // Taps during the opening do nothing.
    pressAt(app, "settingViewAnime.settingView.soundButton");
    EXPECT_EQ(app.save().value("soundNg", 0), 0);
    ASSERT_TRUE(openedAt(app, "settingViewAnime"));
    if (!shot.empty()) app.png(shot);
    ASSERT_TRUE(app.tap("settingViewAnime.settingView.soundButton"));
    EXPECT_EQ(app.save().value("soundNg", 0), 1);
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(app.part("settingViewAnime.settingView.soundButton"))->currentFrame(), 2);
    EXPECT_EQ(app.savedOnDisk().value("soundNg", 0), 1);
    ASSERT_TRUE(app.tap("settingViewAnime.settingView.closeButton"));
    ASSERT_TRUE(closed(app));
}

class ScenePopups : public ::testing::TestWithParam<const char*> {
protected:
    vt::HarnessOptions options() const {
        return std::string(GetParam()) == "1080x1920" ? vt::tallPhone() : vt::HarnessOptions{};
    }
    std::string tag() const { return std::string("_") + GetParam(); }
};

TEST_P(ScenePopups, FloorRecordViewShowsTheDaysItemsAndTheSettingsSwitchTheSound) {
    StoryApp app(options());
    FloorScene* floor = app.openFloor(1);
    ASSERT_NE(floor, nullptr);
    app.fo().setItem(1, 0, 2, 2, 1);  // the inky towel, new
    ASSERT_TRUE(app.tapWhenReady("footerMC.recordButton"));
    ASSERT_TRUE(openedAt(app, "recordPop"));
    EXPECT_EQ(floor->record()->itemPageNo, 1);
    const std::string slots = "recordPop.recordView.itemView.";
    EXPECT_TRUE(app.part(slots + "itemButton2.newMark")->visible);
    // A slot not got takes no taps: the detail stays empty.
    app.tap(slots + "itemButton3");
    EXPECT_EQ(text(app, slots + "itemDetail.titleText"), "-");
    ASSERT_TRUE(app.tap(slots + "itemButton2"));
    EXPECT_EQ(text(app, slots + "itemDetail.titleText"), "Inky towel");
    EXPECT_FALSE(app.part(slots + "itemButton2.newMark")->visible);
    app.png("record_view" + tag());
    ASSERT_TRUE(app.tap("recordPop.recordView.tabButton2"));
    ASSERT_TRUE(app.tap("recordPop.recordView.memberView.iconButton1"));
    EXPECT_FALSE(text(app, "recordPop.recordView.memberDetailView.nameText").empty());
    app.png("record_profile" + tag());
    ASSERT_TRUE(app.tap("recordPop.recordView.closeButton"));  // back to the members
    ASSERT_TRUE(app.tap("recordPop.recordView.closeButton"));
    ASSERT_TRUE(closed(app));
    EXPECT_FALSE(app.part("recordPop")->visible);
    // The floor takes taps again; then the header's settings.
    muteAndClose(app, "headerManager", "settings" + tag());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app.tapWhenReady("footerMC.recordButton"));
    ASSERT_TRUE(openedAt(app, "recordPop"));
    // Reopened on the same day: on the member tab as it was left, and back on the evidence
    // tab the detail area as it was left.
    EXPECT_FALSE(app.part("recordPop.recordView.itemView")->visible);
    ASSERT_TRUE(app.tap("recordPop.recordView.tabButton1"));
    EXPECT_EQ(text(app, slots + "itemDetail.titleText"), "Inky towel");
}

INSTANTIATE_TEST_SUITE_P(Screens, ScenePopups, ::testing::Values("640x960", "1080x1920"),
                         [](const auto& info) { return std::string(info.param[0] == '6' ? "Design" : "Tall"); });

TEST(ScenePopupsRoom, TheRoomsRecordsButtonOpensTheViewAndTheSettingsLeadToTheTitle) {
    StoryApp app;
    app.fo().restartDay(1);
    app.fo().setStartingChapter(1, 2);
    app.fo().finishLineTutorial();
    app.fo().finishFirstLine();
    app.fo().setItem(1, 0, 2, 2, 1);
    app.pro().roomNo = 0;
    app.go("RoomScene");
    auto* room = app.scene<RoomScene>();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(app.readUntil(*room->talkManager(), [&] { return app.hittable(app.path("footer.recordButton")); }));
    ASSERT_TRUE(app.tap("footer.recordButton"));
    ASSERT_TRUE(openedAt(app, "recordPop"));
    ASSERT_TRUE(app.tap("recordPop.recordView.itemView.itemButton2"));
    EXPECT_EQ(text(app, "recordPop.recordView.itemView.itemDetail.titleText"), "Inky towel");
    ASSERT_TRUE(app.tap("recordPop.recordView.closeButton"));
    ASSERT_TRUE(closed(app));
    muteAndClose(app, "headerMC", "");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app.tapWhenReady("headerMC.settingButton"));
    ASSERT_TRUE(openedAt(app, "settingViewAnime"));
    ASSERT_TRUE(app.tap("settingViewAnime.settingView.titleButton"));
    ASSERT_TRUE(app.waitForScene("TitleScene"));
}

TEST(ScenePopupsDayOpening, TheHeadersSettingsOpenOverTheDayOpening) {
    StoryApp app;
    app.fo().restartDay(1);
    app.go("StartScene");
    ASSERT_NE(app.scene<StartScene>(), nullptr);
    muteAndClose(app, "headerManager", "");
}

// The review request: days 2 and 4 only, while due and once an advert page has loaded.
TEST(ReviewRequestOnTheFloor, ShowsOnlyWhenDueOnDaysTwoAndFour) {
    struct Case {
        const char* what;
        int day;
        int review;
        bool adsLoaded;
        bool shows;
    };
    for (const Case& c : {Case{"day 2, due, adverts loaded", 2, 1, true, true}, Case{"day 4", 4, 1, true, true},
                          Case{"day 3 never", 3, 1, true, false}, Case{"no advert page yet", 2, 1, false, false},
                          Case{"answered", 2, 2, true, false}}) {
        SCOPED_TRACE(c.what);
        StoryApp app;
        app.save()["review"] = c.review;
        app.main->adManager()->checkOKFlg = c.adsLoaded ? 1 : 0;
        FloorScene* floor = app.openFloor(c.day);
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->review()->reviewPop() != nullptr, c.shows);
        EXPECT_EQ(app.save()["review"], c.review);
    }
}

TEST(ReviewRequestOnTheFloor, CancelEndsItForGoodAndTheReviewButtonOpensThePage) {
    for (const char* button : {"cancelButton", "reviewButton"}) {
        SCOPED_TRACE(button);
        StoryApp app;
        std::vector<std::string> opened;
        app.h.runtime().net().setBrowserHook([&](const std::string& url) { opened.push_back(url); });
        app.save()["review"] = 1;
        app.main->adManager()->checkOKFlg = 1;
        FloorScene* floor = app.openFloor(2);
        ASSERT_NE(floor, nullptr);
        ASSERT_TRUE(openedAt(app, "reviewPop"));
        app.png(std::string("review_request_") + button);
        ASSERT_TRUE(app.tap(std::string("reviewPop.reviewView.") + button));
        ASSERT_TRUE(closed(app));
        EXPECT_EQ(floor->review()->reviewPop(), nullptr);
        EXPECT_EQ(app.part("reviewPop"), nullptr);
        EXPECT_EQ(app.savedOnDisk()["review"], 2);
        EXPECT_EQ(opened.size(), std::string(button) == "reviewButton" ? 1u : 0u);
        // The floor takes taps again, and the next visit does not ask.
        ASSERT_TRUE(app.tapWhenReady("footerMC.recordButton"));
        app.go("FloorScene");
        EXPECT_EQ(app.scene<FloorScene>()->review()->reviewPop(), nullptr);
    }
}

}  // namespace
