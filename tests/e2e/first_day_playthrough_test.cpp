// The first day whole, from a fresh storage folder, by taps: title, opening, tutorial room,
// day-1 opening, the floor with its chat tutorial, two rooms for the evidence, finish, the
// start-meeting popup, the save interlude, the meeting cleared, its result and day 2's
// opening. The save on disk is checked after the meeting.
#include <gtest/gtest.h>

#include "e2e/day_steps.hpp"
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

    vt::day::playFloorOfDayOne(p);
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
