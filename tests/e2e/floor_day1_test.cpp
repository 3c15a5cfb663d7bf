// Day 1 on the floor, played by taps: the title card, the chat tutorial in two parts around
// the first chat (with its reply choice and its hand-over back to the floor), and the finish
// button's start-meeting popup; checked against the save data at each step.
#include <gtest/gtest.h>

#include "e2e/story_app.hpp"
#include "scenario/SelectController.hpp"
#include "story/FloorScene.hpp"
#include "story/MapScroll.hpp"
#include "story/PhoneController.hpp"
#include "story/StartKaigiController.hpp"
#include "story/TalkScroll.hpp"
#include "system/PopupView.hpp"

namespace {

using vt::StoryApp;

// Taps the floor's talk area until its talk ends (the talk area goes away).
void playFloorTalk(StoryApp& app, FloorScene& floor) {
    for (int i = 0; i < 60 && app.part("talkAriaAnime")->visible; ++i) app.advance(*floor.talkManager(), "talkAriaAnime.talkAria.talkAriaBackground");
}

// Steps the phone's conversation by tapping the reply bar until it waits for a choice or ends.
void playChat(StoryApp& app, FloorScene& floor) {
    PhoneController& phone = *floor.phone();
    for (int i = 0; i < 60 && phone.isEvent; ++i) {
        if (app.part("selectView")->visible) return;
        app.h.step(3);
        if (phone.talkAnime->visible) app.advance(*phone.talkManager, "phoneAnime.phoneView.talkAnime");
        else app.tap("phoneAnime.phoneView.talkScroll.replyButton");
    }
}

TEST(FloorDayOne, ChatTutorialAroundTheFirstChatThenTheStartMeetingPopup) {
    StoryApp app;
    app.fo().setDayCount(1);
    app.so_flush();
    app.go("FloorScene");
    auto* floor = app.scene<FloorScene>();
    ASSERT_NE(floor, nullptr);
    // First visit: chapter state 2, chat 1 raised and new, the title card up.
    EXPECT_EQ(app.fo().getStartingChapter(1), 2);
    EXPECT_EQ(app.fo().getLineEvent(), 1);
    EXPECT_EQ(app.fo().getIsUnreadWhite(), 2);
    EXPECT_TRUE(floor->titleCardShown());
    app.h.step(40);
    app.png("floor_title_card_640");

    // After the card: notified, the focus on the phone, tutorial part 1 talking.
    ASSERT_TRUE(app.h.stepUntil([&] { return app.part("talkAriaAnime")->visible; }, 200));
    EXPECT_EQ(app.fo().getIsUnreadWhite(), 1);
    EXPECT_TRUE(app.part("footerMC.phoneButton.newMark")->visible);
    EXPECT_NE(floor->phoneFocus, nullptr);
    ASSERT_EQ(floor->popupView()->viewQueue.size(), 2u);
    app.h.step(30);
    app.png("floor_tutorial_part1_640");
    // The phone button lies under the backdrop while part 1 talks.
    auto point = app.h.tapPoint(app.path("talkAriaAnime.talkAria.talkAriaBackground"));
    ASSERT_TRUE(point);
    playFloorTalk(app, *floor);
    EXPECT_EQ(floor->popupView()->viewQueue.size(), 1u);  // the footer alone

    // The phone.
    ASSERT_TRUE(app.tap("footerMC.phoneButton"));
    EXPECT_FALSE(app.fo().getLineTutorial());
    EXPECT_EQ(floor->phoneFocus, nullptr);
    app.h.step(20);
    EXPECT_TRUE(app.part("phoneAnime.phoneView.cell1.newMessage")->visible);
    app.png("floor_phone_cells_640");

    // The first chat, its choice, reply 1 and the hand-over.
    ASSERT_TRUE(app.tap("phoneAnime.phoneView.cell1"));
    EXPECT_TRUE(floor->phone()->isEvent);
    EXPECT_FALSE(app.part("phoneAnime.phoneView.closeButton")->visible);
    playChat(app, *floor);
    ASSERT_TRUE(app.h.stepUntil([&] { return app.part("selectView")->visible && !static_cast<pf::MovieClip*>(app.part("selectView"))->isPlaying(); }, 100));
    app.h.step(3);
    app.png("floor_phone_choice_640");
    ASSERT_TRUE(app.tap("selectView.select1.aSelect"));
    ASSERT_TRUE(app.h.stepUntil([&] { return !app.part("selectView")->visible; }, 200));
    playChat(app, *floor);
    app.png("floor_phone_chat_640");
    EXPECT_FALSE(floor->phone()->isEvent);
    EXPECT_EQ(app.fo().getIsUnreadWhite(), 0);
    EXPECT_FALSE(app.fo().isFirstLine());
    EXPECT_EQ(app.fo().getLineEvent(), 2);
    EXPECT_GE(app.fo().getLastLineArray().size(), 2u);
    EXPECT_TRUE(app.part("phoneAnime.phoneView.closeButton")->visible);

    // Close; the floor goes on with the handed-over part 2.
    app.h.step(5);
    ASSERT_TRUE(app.tap("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(app.h.stepUntil([&] { return app.part("talkAriaAnime")->visible; }, 100));
    app.h.step(20);
    EXPECT_EQ(floor->talkManager()->lastLine(), "Chats come in as you play.");
    playFloorTalk(app, *floor);
    EXPECT_TRUE(floor->popupView()->viewQueue.empty());

    // Finish -> the start-meeting popup with the day's item 1.
    ASSERT_TRUE(app.tap("footerMC.finishButton"));
    app.h.step(15);
    EXPECT_TRUE(app.part("startKaigiAnime")->visible);
    EXPECT_TRUE(floor->startKaigi()->isItemList());
    EXPECT_TRUE(app.part("startKaigiAnime.startKaigiView.itemList.icon2")->visible);
    app.png("floor_start_meeting_640");
    ASSERT_TRUE(app.tap("startKaigiAnime.startKaigiView.startKaigiButton"));
    app.settle();
    EXPECT_EQ(app.sceneName(), "SaveScene");
}

}  // namespace
