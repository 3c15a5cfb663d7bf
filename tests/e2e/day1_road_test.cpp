// The road of day 1 after the tutorial room, by tapping on the same storage folder the
// title-to-day-1 road uses: the day opening with its phone posts, the floor's title card, the
// chat tutorial around the first chat (choice and hand-over), a room visit that gets an item,
// back to the floor, and the finish button's start-meeting popup. The save is checked at each
// step, also as the files on disk hold it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "story/FloorScene.hpp"
#include "story/MapScroll.hpp"
#include "story/OPScene.hpp"
#include "story/PhoneController.hpp"
#include "story/RoomScene.hpp"
#include "story/StartKaigiController.hpp"
#include "story/StartPhoneController.hpp"
#include "story/StartScene.hpp"
#include "story/TalkScroll.hpp"
#include "story/TitleScene.hpp"
#include "e2e/day_steps.hpp"
#include "e2e/road_steps.hpp"
#include "support/player/player.hpp"
#include "support/player/screens.hpp"
#include "support/player/sight.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

using namespace vt::road;

namespace {

using nlohmann::json;

class DayOneRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(DayOneRoad, FromTheOpeningToTheStartMeetingPopup) {
    vt::HarnessOptions o;
    const std::string screen = GetParam();
    if (screen == "1080x1920") o.device = pf::DeviceProfile::make("android", 1080, 1920);
    const std::string tag = screen == "1080x1920" ? "_1080" : "_640";
    vt::Player p(o);
    std::filesystem::path shots = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens";
    std::filesystem::create_directories(shots);
    auto shot = [&](const std::string& n) { p.savePng(shots / ("road_" + n + tag + ".png")); };
    playToDayOne(p);
    ASSERT_FALSE(HasFatalFailure());
    MyFileObjectManager& fo = *p.main->foManager();

    // The day opening; first day: no skip button, the card for day 1.
    ASSERT_TRUE(p.waitForScene("StartScene"));
    auto* start = current<StartScene>(p);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->day(), 1);
    EXPECT_FALSE(p.hittable("main.StartScene.skipButtonAnime"));
    p.h.step(30);
    shot("day_card");

    // The opening talk; its posts open the phone popup.
    int posts = 0;
    bool phoneShot = false;
    playOpening(p, *start, [&] {
        if (p.scenes().currentScene() != start) return;
        posts = std::max(posts, start->phoneController()->talkView()->cellCount());
        if (!phoneShot && posts >= 3) {
            phoneShot = true;
            shot("day_phone");
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(posts, 3);

    // The floor's first visit.
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    auto* floor = current<FloorScene>(p);
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->titleCardShown());
    EXPECT_EQ(fo.getStartingChapter(1), 2);
    EXPECT_EQ(fo.getLineEvent(), 1);
    json disk = p.savedOnDisk();
    EXPECT_EQ(disk["startingChapters"][1], 2);
    EXPECT_TRUE(floor->startKaigi()->isItemList());
    EXPECT_FALSE(floor->haveAllItem());
    shot("floor_card");

    // After the card, part 1 of the chat tutorial; the footer under the backdrop.
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 200));
    EXPECT_EQ(fo.getIsUnreadWhite(), 1);
    EXPECT_FALSE(p.hittable("main.FloorScene.footerMC.phoneButton"));
    shot("floor_tutorial");
    {
        // Nothing under the talk area shows through it (on a tall phone the footer lies there).
        namespace sight = vt::sight;
        const sight::Frame f(p.h.stage());
        const pf::DisplayObject* area = p.h.stage().find("main.FloorScene.talkAriaAnime");
        const pf::Rect plate = area->getBounds(&p.h.stage());
        for (int i = 0; i < static_cast<int>(f.items().size()); ++i) {
            const sight::Drawn& d = f.items()[i];
            const pf::Rect b = d.seenBox(), in = b.intersected(plate);
            if (!sight::Frame::isText(d) || sight::inside(d.owner, area) || b.empty() || in.width * in.height < b.width * b.height / 2)
                continue;
            EXPECT_LT(f.shows(i), 0.01) << sight::pathOf(d.owner) << " \"" << d.text << "\"";
        }
    }
    readFloorTalk(p, *floor);
    ASSERT_FALSE(HasFatalFailure());

    // The phone, above the backdrop now.
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    EXPECT_FALSE(fo.getLineTutorial());
    auto* phoneAnime = floor->findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->isPlaying(); }, 60));
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.cell1"));

    // The first chat with its choice; reply 1 hands part 2 to the floor.
    PhoneController& phone = *floor->phone();
    EXPECT_TRUE(phone.isEvent);
    readChat(p, phone);
    auto* selectView = floor->findAs<pf::MovieClip>("selectView");
    ASSERT_TRUE(p.h.stepUntil([&] { return selectView->visible && !selectView->isPlaying(); }, 120));
    p.h.step(2);  // the replies take taps once the opening has been reported
    shot("chat_choice");
    ASSERT_TRUE(p.tap("selectView.select1.aSelect"));
    ASSERT_TRUE(p.h.stepUntil([&] { return !floor->findAs<pf::DisplayObject>("selectView")->visible; }, 120));
    readChat(p, phone);
    shot("chat");
    EXPECT_FALSE(phone.isEvent);
    EXPECT_EQ(fo.getIsUnreadWhite(), 0);
    EXPECT_FALSE(fo.isFirstLine());
    p.h.step(2);
    disk = p.savedOnDisk();
    EXPECT_EQ(disk["isUnreadWhite"], 0);
    EXPECT_EQ(disk["lastLineArray"].size(), 4u);  // two posts, the reply, the answer

    // Close; part 2 plays on the floor, then the floor is free.
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 120));
    readFloorTalk(p, *floor);
    EXPECT_EQ(floor->talkManager()->lastLine(), "Now search the inn. Start with the bath.");
    EXPECT_TRUE(floor->popupView()->viewQueue.empty());

    // A room visit: the men's bath; its first hotspot gives the towel.
    ASSERT_TRUE(p.tapWhenReady("mapScroll.mapAria.roomButton0"));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    EXPECT_EQ(p.main->pro()->roomNo, 0);
    auto* room = current<RoomScene>(p);
    const std::string spot = "backAnime.image.RoomBack0.itemList.item1";
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene." + spot); }));
    ASSERT_TRUE(p.tap(spot));
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] {
            return p.hittable("main.RoomScene.getItemView.closeButton") || p.hittable("main.RoomScene.footer.goFloorButton");
        }));
        if (!p.hittable("main.RoomScene.getItemView.closeButton")) break;
        p.tap("getItemView.closeButton");
    }
    EXPECT_GT(fo.getItemInAll(1, 2), 0);
    disk = p.savedOnDisk();
    EXPECT_GT(disk["itemArray2"][1][2].get<int>(), 0);
    ASSERT_TRUE(p.tapWhenReady("footer.goFloorButton"));

    // Back on the floor: no card, no focus; the start-meeting popup shows the towel as got.
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    floor = current<FloorScene>(p);
    EXPECT_FALSE(floor->titleCardShown());
    EXPECT_EQ(floor->phoneFocus, nullptr);

    // Finish.
    ASSERT_TRUE(p.tapWhenReady("footerMC.finishButton"));
    auto* kaigi = floor->findAs<pf::MovieClip>("startKaigiAnime");
    ASSERT_TRUE(p.h.stepUntil([&] { return kaigi->visible && !kaigi->isPlaying(); }, 60));
    EXPECT_TRUE(p.hittable("main.FloorScene.startKaigiAnime.startKaigiView.itemList.icon2"));
    // The photo is not got yet: its icon shows no picture and takes no taps.
    auto* icon3 = floor->find("startKaigiAnime.startKaigiView.itemList.icon3");
    EXPECT_EQ(p.main->myClickManager()->recordOf(icon3), nullptr);
    EXPECT_NE(p.main->myClickManager()->recordOf(floor->find("startKaigiAnime.startKaigiView.itemList.icon2")), nullptr);
    shot("start_meeting");
    ASSERT_TRUE(p.tap("startKaigiAnime.startKaigiView.itemList.icon2"));
    EXPECT_EQ(p.seenText("startKaigiAnime.startKaigiView.itemDetail.titleText"), "Inky towel");
    shot("start_meeting_detail");
    ASSERT_TRUE(p.tap("startKaigiAnime.startKaigiView.itemDetail.closeButton"));
    ASSERT_TRUE(p.tapWhenReady("startKaigiAnime.startKaigiView.startKaigiButton"));
    ASSERT_TRUE(p.waitForScene("SaveScene"));
}

INSTANTIATE_TEST_SUITE_P(Screens, DayOneRoad, ::testing::Values("640x960", "1080x1920"),
                         [](const auto& info) { return std::string(info.param[0] == '6' ? "Design" : "Tall"); });

}  // namespace

namespace {

// A room talk opens the phone on chat 2; the chat hands the rest back to the room, which goes
// on to give the photo.
TEST(DayOneRoom, APhoneOpenedByTheRoomHandsItsTalkBackAndTheItemIsGot) {
    vt::Player p;
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    MyFileObjectManager& fo = *p.main->foManager();
    ASSERT_TRUE(p.toDayOne(2, 9));
    auto* room = current<RoomScene>(p);
    openRoomChat(p, *room, "backAnime.image.RoomBack9.itemList.item1");
    ASSERT_FALSE(HasFatalFailure());
    // Closed and back are off while a room's chat is open.
    EXPECT_FALSE(p.main->myClickManager()->recordOf(room->find("phoneAnime.phoneView.closeButton"))->clickFlg);
    playRoomChat(p, *room);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fo.getLineEvent(), 3);
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.getItemView.closeButton"); }));
    EXPECT_GT(fo.getItemInAll(1, 3), 0);
}

}  // namespace

namespace {

// Day 1's dining hall has no entry talk: a tap on its members plays their talk in sight, the
// question stands over the timed choice, and the lines after it running out are read too.
class DayOneMembers : public ::testing::TestWithParam<vt::Screen> {};

TEST_P(DayOneMembers, TheirTalkInARoomWithoutAnEntryTalkIsRead) {
    vt::Player p(GetParam().options());
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    MyFileObjectManager& fo = *p.main->foManager();
    ASSERT_TRUE(p.toDayOne(1, -1));
    vt::day::enterRoom(p, 3);
    ASSERT_FALSE(HasFatalFailure());
    vt::day::searchRoom(p, {}, true);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> read;
    for (const auto& pair : fo.getTalkLog()) read.push_back(pair[1].get<std::string>());
    for (const char* line : {"Where were you at ten, Sora?", "No answer? That says plenty.", "Hmph."})
        EXPECT_NE(std::find(read.begin(), read.end(), line), read.end()) << line;
}

INSTANTIATE_TEST_SUITE_P(Screens, DayOneMembers, vt::bothScreens(), vt::screenName);

}  // namespace
