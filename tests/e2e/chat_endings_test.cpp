// Chats that send the player somewhere, played by taps: one the phone button plays ends
// before the player walks (its new mark goes, a later tap replays nothing), and one a room
// opens may move the player itself.
#include <gtest/gtest.h>

#include "e2e/day_steps.hpp"

namespace {

using vt::road::current;

void readyDay(MyFileObjectManager& fo, int day, int event) {
    fo.setDayCount(day);
    fo.restartDay(day);
    fo.setStartingChapter(day, 2);
    fo.finishLineTutorial();
    fo.finishFirstLine();
    fo.setDayEvent(event);
}

TEST(ChatEndings, DayOnesGardenChatEndsAndItsMarkGoes) {
    vt::Player p;
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    MyFileObjectManager& fo = *p.main->foManager();
    readyDay(fo, 1, 2);
    fo.setLineEvent(3);
    fo.setIsUnreadWhite(2);
    p.scenes().toScene("FloorScene");
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    auto* floor = current<FloorScene>(p);
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    vt::day::playPhoneChat(p, *floor);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(current<FloorScene>(p), floor) << "the chat moved the player";
    EXPECT_EQ(fo.getIsUnreadWhite(), 0);
    EXPECT_EQ(fo.getDayEvent(), 3);
    ASSERT_TRUE(p.h.stepUntil([&] { return !floor->findAs<pf::DisplayObject>("phoneAnime")->visible; }, 60));
    EXPECT_FALSE(floor->findAs<pf::DisplayObject>("footerMC.phoneButton.newMark")->visible);
    // The phone opened again shows the posts and plays nothing.
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    p.h.step(30);
    EXPECT_FALSE(floor->phone()->isEvent);
    EXPECT_EQ(current<FloorScene>(p), floor);
}

TEST(ChatEndings, DayFoursStaffRoomChatIsOpenedByTheRoomAndLeavesNoMark) {
    vt::Player p;
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    MyFileObjectManager& fo = *p.main->foManager();
    readyDay(fo, 4, 1);
    p.main->pro()->roomNo = 16;
    p.scenes().toScene("RoomScene");
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    vt::day::searchRoom(p, {1});
    vt::day::playRoomChatThatMoves(p, 2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(p.main->pro()->roomNo, 7);
    EXPECT_EQ(fo.getIsUnreadWhite(), 0);
    auto* staff = current<RoomScene>(p);
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.RoomScene.footer.goFloorButton") || staff->talkManager()->isEnabled; }, 400));
    EXPECT_FALSE(staff->findAs<pf::DisplayObject>("footer.phoneButton.newMark")->visible);
}

}  // namespace
