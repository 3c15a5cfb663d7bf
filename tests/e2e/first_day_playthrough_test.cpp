// The first day whole, from a fresh storage folder, by taps: title, opening, tutorial room,
// day-1 opening, the floor with its chat tutorial, two rooms for the evidence, finish, the
// start-meeting popup, the save interlude, the meeting cleared, its result and day 2's
// opening. The save on disk is checked after the meeting.
#include <gtest/gtest.h>

#include "e2e/road_steps.hpp"
#include "meeting/GameScene.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "story/FloorScene.hpp"
#include "story/RoomScene.hpp"
#include "story/StartScene.hpp"
#include "support/player/player.hpp"

using namespace vt::road;

namespace {

TEST(FirstDayPlaythrough, FromAFreshFolderThroughTheMeetingToDayTwo) {
    vt::Player p;
    playToDayOne(p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("StartScene"));
    playOpening(p, *current<StartScene>(p), nullptr);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(p.waitForScene("FloorScene"));
    playFirstChat(p, *current<FloorScene>(p));
    ASSERT_FALSE(HasFatalFailure());

    // The men's bath: the towel and the sign, then the drain, which moves the day on.
    ASSERT_TRUE(p.tapWhenReady("mapScroll.mapAria.roomButton0"));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    searchSpot(p, *current<RoomScene>(p), "backAnime.image.RoomBack0.itemList.item1");
    ASSERT_FALSE(HasFatalFailure());
    searchSpot(p, *current<RoomScene>(p), "backAnime.image.RoomBack0.itemList.item2");
    ASSERT_FALSE(HasFatalFailure());
    MyFileObjectManager& fo = *p.main->foManager();
    EXPECT_EQ(fo.getDayEvent(), 2);
    ASSERT_TRUE(p.tapWhenReady("footer.goFloorButton"));

    // The game corner: the camera's note opens the chat that gives Hinata's photo.
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    ASSERT_TRUE(p.tapWhenReady("mapScroll.mapAria.roomButton9"));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    auto* room = current<RoomScene>(p);
    openRoomChat(p, *room, "backAnime.image.RoomBack9.itemList.item1");
    ASSERT_FALSE(HasFatalFailure());
    playRoomChat(p, *room);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.getItemView.closeButton"); }));
    EXPECT_GT(fo.getItemInAll(1, 3), 0);
    ASSERT_TRUE(p.tap("getItemView.closeButton"));
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.footer.goFloorButton"); }));
    ASSERT_TRUE(p.tap("footer.goFloorButton"));

    // Every item of the day is held: the all-items tutorial first. Then finish, the
    // start-meeting popup, the save interlude.
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    auto* floor = current<FloorScene>(p);
    EXPECT_TRUE(floor->isTutorial2);
    readFloorTalk(p, *floor);
    ASSERT_FALSE(HasFatalFailure());
    floorToMeeting(p);
    ASSERT_FALSE(HasFatalFailure());

    // The meeting, answered right: the reply, oppose, the photo, the witness.
    vt::MeetingSteps m(p.h, p.main);
    m.reply(1);
    m.opinion(2);
    m.evidence(3);
    m.witness("Midori");
    ASSERT_TRUE(m.talkUntil([&] { return m.part("resultPop")->visible; }, 120));
    ASSERT_TRUE(p.h.stepUntil([&] { return m.part("resultPop.nextButton")->visible; }, 400));

    // The clear is on disk before the player moves on.
    nlohmann::json disk = p.savedOnDisk();
    EXPECT_EQ(disk["dayCount"], 2);
    EXPECT_EQ(disk["clearChapters"][1], true);
    EXPECT_EQ(disk["clearScores"][1], nlohmann::json::array({0, 100}));
    EXPECT_EQ(disk["review"], 1);
    EXPECT_GT(disk["itemArray2"][1][3].get<int>(), 0);

    ASSERT_TRUE(m.tap("resultPop.nextButton"));
    ASSERT_TRUE(p.waitForScene("StartScene"));
    EXPECT_EQ(current<StartScene>(p)->day(), 2);
}

}  // namespace
