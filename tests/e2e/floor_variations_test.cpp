// The floor's other roads: closed rooms, a finish with no evidence, the map's room rules, the
// members' icons, a second launch that continues on the floor, and the first visit of a day
// with no chat due (the phone must let the player out).
#include <gtest/gtest.h>

#include "e2e/story_app.hpp"
#include "support/player/screens.hpp"
#include "system/SoundManager.hpp"
#include "system/SoundMaster.hpp"
#include "story/FloorScene.hpp"
#include "story/MapScroll.hpp"
#include "story/PhoneController.hpp"
#include "story/StartKaigiController.hpp"
#include "platform/text/text_field.hpp"
#include "system/PopupView.hpp"

namespace {

using vt::StoryApp;

// Taps the talk's background until the talk area hides, or gives up after 60 taps. Running out of
// taps fails nothing here, so a caller that needs the talk to have ended must check that itself.
void playFloorTalk(StoryApp& app, FloorScene& floor) {
    for (int i = 0; i < 60 && app.part("talkAriaAnime")->visible; ++i)
        app.advance(*floor.talkManager(), "talkAriaAnime.talkAria.talkAriaBackground");
}

// Whether the effect `name` started since it was last stopped.
bool playing(StoryApp& app, const char* name) {
    return app.main->soundMaster()->sm->mySoundSEArr.at(name)->playFlg == 1;
}

TEST(FloorVariations, StaffRoomPlaysItsTalkAndTheMapStaysLive) {
    StoryApp app;
    auto* floor = app.openFloor(1);
    ASSERT_NE(floor, nullptr);
    EXPECT_FALSE(floor->titleCardShown());
    app.main->soundMaster()->sm->mySoundSEArr.at("click")->stop();
    ASSERT_TRUE(app.tap("mapScroll.mapAria.roomButton7"));
    EXPECT_TRUE(app.part("talkAriaAnime")->visible);
    // The talk's first line came by itself: no click; the next tap clicks.
    EXPECT_FALSE(playing(app, "click"));
    app.h.step(30);
    EXPECT_EQ(floor->talkManager()->lastLine(), "The staff room is locked.");
    EXPECT_TRUE(static_cast<pf::DisplayObjectContainer*>(app.part("mapScroll"))->mouseChildren);
    EXPECT_EQ(app.sceneName(), "FloorScene");
    app.png("floor_staff_room_640");
    app.advance(*floor->talkManager(), "talkAriaAnime.talkAria.talkAriaBackground");
    EXPECT_TRUE(playing(app, "click"));
    playFloorTalk(app, *floor);
    EXPECT_FALSE(app.part("talkAriaAnime")->visible);
}

// With no item held, the finish button opens a talk and the meeting's start popup stays hidden.
// The map's mouseChildren goes false for the length of that talk and must be true again after it,
// or the player could enter no room.
TEST(FloorVariations, FinishWithNoItemOfTheDayPlaysNoItemAndLocksTheMapUntilItEnds) {
    StoryApp app;
    auto* floor = app.openFloor(2);
    ASSERT_NE(floor, nullptr);
    EXPECT_FALSE(floor->startKaigi()->isItemList());
    ASSERT_TRUE(app.tap("footerMC.finishButton"));
    EXPECT_FALSE(app.part("startKaigiAnime")->visible);
    EXPECT_TRUE(app.part("talkAriaAnime")->visible);
    EXPECT_FALSE(static_cast<pf::DisplayObjectContainer*>(app.part("mapScroll"))->mouseChildren);
    app.h.step(20);
    EXPECT_EQ(floor->talkManager()->lastLine(), "I need proof before the meeting.");
    playFloorTalk(app, *floor);
    EXPECT_TRUE(static_cast<pf::DisplayObjectContainer*>(app.part("mapScroll"))->mouseChildren);
    EXPECT_TRUE(floor->popupView()->viewQueue.empty());
}

TEST(FloorVariations, FirstVisitOfDayTwoWithNoChatDueNeverLocksThePhone) {
    StoryApp app;
    app.fo().restartDay(2);  // chapter state 1: the title card shows; no chat raised
    app.go("FloorScene");
    auto* floor = app.scene<FloorScene>();
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->titleCardShown());
    // The title card has to leave the popup queue before the phone button is tapped, so the wait
    // is on the empty queue, at most 200 ticks, and not on a fixed count.
    ASSERT_TRUE(app.h.stepUntil([&] { return floor->popupView()->viewQueue.empty(); }, 200));
    EXPECT_FALSE(app.fo().isFirstLine());
    ASSERT_TRUE(app.tap("footerMC.phoneButton"));
    app.h.step(20);
    ASSERT_TRUE(app.tap("phoneAnime.phoneView.cell1"));
    // With isEvent false the phone holds no running chat, so the close button must work without
    // any reply being given first.
    EXPECT_FALSE(floor->phone()->isEvent);
    app.h.step(3);
    ASSERT_TRUE(app.tap("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(app.h.stepUntil([&] { return floor->popupView()->viewQueue.empty(); }, 60));
    EXPECT_FALSE(app.part("phoneAnime")->visible);
}

// One row of the room table. The name becomes the end of the test's name, so it must be unique and
// hold only letters, digits and underscores, as GoogleTest requires.
struct RoomCase {
    const char* name;
    int day, event, room;
    bool enters;
};

// Holds no state of its own: each row builds a fresh StoryApp, so no room entered in one case can
// colour the next.
class FloorRoomRules : public ::testing::TestWithParam<RoomCase> {};

TEST_P(FloorRoomRules, OpenOrClosed) {
    const RoomCase c = GetParam();
    StoryApp app;
    auto* floor = app.openFloor(c.day, c.event);
    ASSERT_NE(floor, nullptr);
    // Rows below the map's window are dragged into view first, as a player does.
    ASSERT_TRUE(app.scrollToAndTap("mapScroll.mapAria", "mapScroll.mapAria.roomButton" + std::to_string(c.room)));
    if (c.enters) {
        EXPECT_TRUE(app.main->sceneController()->changing());
        EXPECT_EQ(app.pro().roomNo, c.room);
    } else {
        EXPECT_FALSE(app.main->sceneController()->changing());
        EXPECT_TRUE(app.part("talkAriaAnime")->visible);
    }
}

// The day 2 rows pair an open and a closed room under the same event: at event 7 room 1 opens and
// room 8 does not, at event 8 room 10 opens and room 6 does not. A rule that ignored the event or
// the room would fail one of them.
INSTANTIATE_TEST_SUITE_P(
    Map, FloorRoomRules,
    ::testing::Values(RoomCase{"Day2Event7Bath", 2, 7, 1, true}, RoomCase{"Day2Event7Hall", 2, 7, 8, false},
                      RoomCase{"Day2Event8Pine", 2, 8, 10, true}, RoomCase{"Day2Event8Shop", 2, 8, 6, false},
                      RoomCase{"Day3StaffRoom", 3, 1, 7, false}, RoomCase{"Day1Lobby", 1, 1, 4, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(FloorVariations, RoomEntrySetsRoomCharactersAndKeepsTheMapPosition) {
    StoryApp app;
    auto* floor = app.openFloor(1);
    ASSERT_NE(floor, nullptr);
    auto* map = app.scene<FloorScene>()->findAs<MapScroll>("mapScroll");
    map->mapAria->y = -100;  // as after a drag
    ASSERT_TRUE(app.tap("mapScroll.mapAria.roomButton3"));
    EXPECT_EQ(app.pro().roomNo, 3);
    // 65 is 64 + 1, bits 6 and 0. Member n has bit n - 1, so these are members 7 and 1.
    EXPECT_EQ(app.pro().charaBitInRoom, 65);
    EXPECT_EQ(app.pro().lastMapPositionY, -100);
    app.settle();
    app.go("FloorScene");
    // The map is looked up again because the floor was built anew; the earlier pointer belongs to
    // the scene that was left.
    map = app.scene<FloorScene>()->findAs<MapScroll>("mapScroll");
    EXPECT_EQ(map->mapAria->y, -100);
}

TEST(FloorVariations, MemberIconsStand40ApartAboveTheirRoom) {
    StoryApp app;
    auto* floor = app.openFloor(1);
    ASSERT_NE(floor, nullptr);
    // Dining hall at event 1: bits 65 = members 1 and 7.
    auto* button = app.part("mapScroll.mapAria.roomButton3");
    auto* akane = app.part("mapScroll.mapAria.icon1");
    auto* kaede = app.part("mapScroll.mapAria.icon7");
    EXPECT_TRUE(akane->visible);
    EXPECT_TRUE(kaede->visible);
    EXPECT_EQ(akane->x, button->x);
    EXPECT_EQ(kaede->x, button->x + 40);
    EXPECT_EQ(akane->y, button->y - 30);
    EXPECT_EQ(app.seenText("footerLog.footerLogText1"), "Search the men's bath.");
}

TEST(FloorVariations, SecondLaunchContinuesOnTheFloorWithoutCard) {
    StoryApp app;
    app.fo().setDayCount(1);
    app.go("FloorScene");
    ASSERT_TRUE(app.scene<FloorScene>()->titleCardShown());
    app.h.step(5);
    app.relaunch();
    // The first showing of the card moved the chapter state to 2 and the relaunch kept it. That
    // stored state, not the day count, is what keeps the card away on the next visit.
    EXPECT_EQ(app.fo().getStartingChapter(1), 2);
    EXPECT_EQ(app.fo().getDayCount(), 1);
    app.go("FloorScene");
    EXPECT_FALSE(app.scene<FloorScene>()->titleCardShown());
}

// Day 4's rooms change their sub-picture; it fills the picture's bleed like the layer it
// replaces, so a tall phone shows no band below the room.
TEST(FloorVariations, DayFourSubPictureFillsTheBleedOfTheGarden) {
    struct Case {
        int day;
        std::uint32_t colour;  // the room's tint, or day 4's sub-picture
    };
    for (const auto& [tall, name] : {std::pair{false, "640"}, std::pair{true, "1080"}}) {
        StoryApp app(tall ? vt::tallPhone() : vt::HarnessOptions{});
        for (const Case& c : {Case{1, 0xDAB3BEu}, Case{4, 0xBD9DA6u}}) {
            SCOPED_TRACE(std::to_string(c.day) + " " + name);
            app.fo().restartDay(c.day);
            app.fo().setStartingChapter(c.day, 2);
            app.fo().finishFirstLine();
            app.fo().setDayEvent(1);
            app.pro().roomNo = 18;
            app.go("RoomScene");
            app.h.step(40);
            const std::string shot = "room18_day" + std::to_string(c.day) + "_" + name;
            app.png(shot);
            const auto png = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens" / (shot + ".png");
            // Below the floor on a tall phone; beside the room name on the design size.
            EXPECT_EQ(vt::pngPixel(png, tall ? 540 : 20, tall ? 1900 : 560), c.colour);
        }
    }
}

TEST(FloorVariations, TallDisplayShowsTheFloorAndThePhone) {
    StoryApp app(vt::tallPhone());
    auto* floor = app.openFloor(1);
    ASSERT_NE(floor, nullptr);
    app.png("floor_map_1080");
    ASSERT_TRUE(app.tap("footerMC.phoneButton"));
    app.h.step(20);
    app.png("floor_phone_1080");
}

}  // namespace

namespace {

TEST(FloorVariations, ADragOfTheMapEntersNoRoomAndCoasts) {
    vt::StoryApp app;
    auto* floor = app.openFloor(1);
    ASSERT_NE(floor, nullptr);
    auto* map = floor->findAs<MapScroll>("mapScroll");
    const double y0 = map->mapAria->y;
    ASSERT_TRUE(app.dragBy("mapScroll.mapAria.roomButton4", {0, -240}, 6));
    EXPECT_FALSE(app.main->sceneController()->changing());
    EXPECT_EQ(app.sceneName(), "FloorScene");
    const double released = map->mapAria->y;
    EXPECT_LT(released, y0 - 100);
    app.h.step(3);
    EXPECT_LT(map->mapAria->y, released);  // it coasts on
    // A tap on the coasting map stops it and enters the room.
    ASSERT_TRUE(app.tap("mapScroll.mapAria.roomButton8"));
    EXPECT_TRUE(app.main->sceneController()->changing());
    EXPECT_EQ(app.pro().roomNo, 8);
}

TEST(FloorVariations, AFirstChatWithoutHandOverLeavesTheFloorFree) {
    vt::StoryApp app;
    app.fo().restartDay(3);
    // State 2 skips the title card, so the floor comes up with the phone focus already set.
    app.fo().setStartingChapter(3, 2);
    app.go("FloorScene");
    auto* floor = app.scene<FloorScene>();
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(floor->isFirstLine);  // the focus on the phone
    ASSERT_TRUE(app.tap("footerMC.phoneButton"));
    app.h.step(20);
    ASSERT_TRUE(app.tap("phoneAnime.phoneView.cell1"));
    // Each round lets the chat move on and then tries the reply button. The tap's result is
    // ignored because the button need not be there every time; the check after the loop catches a
    // chat that never ends within 20 rounds.
    for (int i = 0; i < 20 && floor->phone()->isEvent; ++i) {
        app.h.step(3);
        app.tap("phoneAnime.phoneView.talkScroll.replyButton");
    }
    EXPECT_FALSE(floor->phone()->isEvent);
    app.h.step(3);
    ASSERT_TRUE(app.tap("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(app.h.stepUntil([&] { return floor->popupView()->viewQueue.empty(); }, 60));
    // Closing the phone after this chat must start no talk and leave the map live.
    EXPECT_FALSE(app.part("talkAriaAnime")->visible);
    EXPECT_TRUE(static_cast<pf::DisplayObjectContainer*>(app.part("mapScroll"))->mouseChildren);
}

}  // namespace

namespace {

// Day 1 with its one held item only: every item of the day is got at the first visit.
TEST(FloorVariations, TheAllItemsTutorialWaitsForAVisitWithoutTheTitleCard) {
    vt::HarnessOptions o;
    o.packageFolder = vt::editedPackage("oneitem", "ItemList.txt", [](auto& items) {
        // Keeps entries 0 and 1 of the day's list and drops the rest. The list must hold at least
        // two entries for begin() + 2 to be valid.
        auto& day1 = items["Detail"][1];
        day1.erase(day1.begin() + 2, day1.end());
    });
    {
        // The inner block destroys the app before its edited package folder is removed.
        vt::StoryApp app(o);
        app.fo().setDayCount(1);
        app.go("FloorScene");
        auto* floor = app.scene<FloorScene>();
        ASSERT_NE(floor, nullptr);
        ASSERT_TRUE(floor->haveAllItem());
        EXPECT_TRUE(floor->titleCardShown());
        EXPECT_FALSE(floor->isTutorial2);
        // The stored mark stays set while the card has the visit, which is how the next visit
        // knows the tutorial is still due; playing it clears the mark.
        EXPECT_TRUE(app.fo().getAllItemTutorial());
        // After the card the chat tutorial has the talk area.
        ASSERT_TRUE(app.h.stepUntil([&] { return app.part("talkAriaAnime")->visible; }, 200));
        app.h.step(30);
        EXPECT_EQ(floor->talkManager()->lastLine(), "Sora, your phone is buzzing.");
        // The next visit plays it.
        app.go("FloorScene");
        floor = app.scene<FloorScene>();
        EXPECT_TRUE(floor->isTutorial2);
        EXPECT_FALSE(app.fo().getAllItemTutorial());
        EXPECT_NE(floor->focus2, nullptr);
    }
    std::filesystem::remove_all(o.packageFolder);
}

}  // namespace
