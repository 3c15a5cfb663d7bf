// The gallery: the screens and popups of day 1's road played by taps with the app server's
// adverts up, at 640 x 960 and 1080 x 1920, saved as <scene>_<moment>_<screen>.png in the
// folder VELMORA_SHOTS names (scripts/screens.sh gathers them with the playthroughs' own
// shots). Without VELMORA_SHOTS the road is played and every moment must still be reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/day_steps.hpp"
#include "e2e/road_steps.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "story/RoomScene.hpp"
#include "story/StartScene.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"
#include "support/player/screens.hpp"

using namespace vt::road;
using namespace vt::day;

namespace {


class ScreenGallery : public ::testing::TestWithParam<vt::Screen> {};

TEST_P(ScreenGallery, DayOneScreensAndPopups) {
    const vt::Screen sc = GetParam();
    vt::AdvertPlayer p(sc.options());
    const char* dir = std::getenv("VELMORA_SHOTS");
    std::vector<std::string> taken;
    // The caption pieces checked below, as found on the way: each must be met at least once.
    // (The chat's back button shows only on a chat re-read from the list, which this road never
    // does: the phone controller's test checks its caption.)
    const std::vector<std::string> captionPieces = {"talkAria.tweetButton", "phoneView.closeButton", "replyButton.marker",
                                                    "skipView.title"};
    std::set<std::string> piecesMet;
    auto shot = [&](std::string name) {
        // A second moment of a kind (the bath gives two items) gets a number.
        if (std::count(taken.begin(), taken.end(), name) > 0) name += "_2";
        if (name != "interstitial" && name != "interstitial_2") taken.push_back(name);
        if (dir) {
            EXPECT_TRUE(p.savePng(std::filesystem::path(dir) / (name + "_" + sc.name + ".png"))) << name;
        }
        // A talk area's share button, the phone's buttons and the skip popup's title read as the
        // game's other buttons do (their captions 18 px and more), not in small print.
        {
            const vt::sight::Frame frame(p.h.stage());
            for (const vt::sight::Drawn& d : frame.items()) {
                if (d.kind != vt::sight::Drawn::Kind::Caption) continue;
                const std::string path = vt::sight::pathOf(d.owner);
                for (const std::string& button : captionPieces)
                    if (path.find(button) != std::string::npos) {
                        piecesMet.insert(button);
                        EXPECT_GE(d.size, 18) << name << ": \"" << path << "\" \"" << d.text << "\"";
                    }
            }
        }
        // The room's title plate lies on the picture zoomed in for the entry talk: none of the
        // picture's words under it.
        if (name == "room_entry_talk") {
            const pf::DisplayObject* title = p.h.stage().find("main.RoomScene.titleAnime.titleForRoom");
            ASSERT_TRUE(title && title->visible);
            const pf::Rect plate = title->getBounds(&p.h.stage());
            const vt::sight::Frame frame(p.h.stage());
            for (const vt::sight::Drawn& d : frame.items())
                if (vt::sight::Frame::isText(d) && vt::sight::inside(d.owner, p.h.stage().find("main.RoomScene.backAnime"))) {
                    // A caption with the plate it stands on.
                    const pf::Rect words = d.kind == vt::sight::Drawn::Kind::Caption ? d.frame : d.box;
                    EXPECT_TRUE(words.intersected(plate).empty()) << "\"" << d.text << "\" under the room's title";
                }
        }
        // A popup's plate stays clear of the header bar, which keeps its own buttons up.
        if (name == "room_item_popup") {
            const pf::Rect header = p.h.stage().find("main.RoomScene.headerMC.plate")->getBounds(&p.h.stage());
            const pf::Rect plate = p.h.stage().find("main.RoomScene.getItemView.plate")->getBounds(&p.h.stage());
            EXPECT_GE(plate.y, header.bottom()) << name;
            // and it hides the room's words wholly or not at all.
            const vt::sight::Frame frame(p.h.stage());
            const pf::DisplayObject* back = p.h.stage().find("main.RoomScene.backAnime");
            for (const vt::sight::Drawn& d : frame.items()) {
                const pf::Rect under = d.box.intersected(plate);
                if (vt::sight::Frame::isText(d) && vt::sight::inside(d.owner, back)) {
                    EXPECT_TRUE(under.empty() || under == d.box)
                        << "\"" << d.text << "\" " << d.box.y << " to " << d.box.bottom() << ", plate from " << plate.y;
                }
            }
        }
    };

    // A scene reached through a change that may bring the interstitial (closed by its button).
    auto arrive = [&](const std::string& cls) { ASSERT_TRUE(p.arriveAt(cls, [&] { shot("interstitial"); })); };

    ASSERT_TRUE(p.waitForScene("TitleScene"));
    ASSERT_TRUE(p.closeOwnAppAdvert());
    ASSERT_TRUE(p.h.stepUntil([&] { return current<TitleScene>(p)->buttonsLive(); }, 200));
    shot("title");
    playToDayOne(p);
    ASSERT_FALSE(HasFatalFailure());

    // The day opening: its first line, its phone popup and its item pictures.
    ASSERT_TRUE(p.waitForScene("StartScene"));
    auto* start = current<StartScene>(p);
    auto* showItem = start->findAs<pf::DisplayObject>("showItemView");
    auto* usingItem = start->findAs<pf::DisplayObject>("usingItemView");
    bool talk = false, phone = false, item = false, used = false;
    // Called after each of the player's taps: the line that follows is read once typed out.
    auto whenRead = [&](bool& done, const char* name) {
        done = true;
        p.awaitLine(*start->talkManager(), [] { return false; }, "talkAriaAnime.talkAria.talkAriaBackground", 200);
        shot(name);
    };
    playOpening(p, *start, [&] {
        if (current<StartScene>(p) != start || p.scenes().changing()) return;
        if (!talk && p.hittable("main.StartScene.talkAriaAnime.talkAria.talkAriaBackground")) whenRead(talk, "day_opening_talk");
        if (!item && showItem && showItem->visible) whenRead(item, "day_opening_item");
        if (!used && usingItem && usingItem->visible) whenRead(used, "day_opening_item_used");
        if (!phone && start->phoneController()->isShow && !start->phoneController()->phonePop()->isPlaying()) {
            phone = true;
            shot("day_opening_phone");
        }
    });
    ASSERT_FALSE(HasFatalFailure());

    // The floor's first chat, the bath with its entry talk, item and story popups, the game
    // corner's phone and item.
    playFloorOfDayOne(
        p,
        [&](const char* at) {
            const std::string s = at;
            shot(s == "floor" ? "floor_map" : s == "talk" ? "room_entry_talk" : s == "room" ? "room_after_talk"
                                                        : s == "phone" ? "room_phone_chat" : s == "interstitial" ? "interstitial" : "room_item_popup_photo");
        },
        [&](const char* at) {
            const std::string s = at;
            shot(s == "chat_list" ? "floor_chat_list" : s == "chat_reply" ? "floor_chat_reply" : "room_" + s);
        });
    ASSERT_FALSE(HasFatalFailure());
    settleFloor(p);
    ASSERT_FALSE(HasFatalFailure());
    shot("floor_objective");

    // A room without an entry talk: a hotspot's talk, then the emptied-room popup.
    enterRoom(p, 5, [&] { shot("interstitial"); });
    ASSERT_FALSE(HasFatalFailure());
    {
        auto* room = current<RoomScene>(p);
        ASSERT_TRUE(p.tapWhenReady(spotPath(*room, 1)));
        // The line typed out in full and taken as a reader's: what a person reads then.
        ASSERT_TRUE(p.awaitLine(*room->talkManager(), [] { return false; }, "talkAriaAnime.talkAria.talkAriaBackground", 400));
        shot("room_hotspot_talk");
        ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.emptyRoomAnime.closeButton"); }));
        shot("room_empty_popup");
        ASSERT_TRUE(p.tap("emptyRoomAnime.closeButton"));
    }
    // The emptied room comes back as it now stands.
    ASSERT_TRUE(p.h.stepUntil([&] { return p.scenes().changing(); }, 120));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    readRoom(p, *current<RoomScene>(p));
    leaveRoom(p);
    ASSERT_FALSE(HasFatalFailure());

    // The dining hall's members: their talk, the timed reply, the untimed one.
    enterRoom(p, 3, [&] { shot("interstitial"); });
    ASSERT_FALSE(HasFatalFailure());
    {
        auto* room = current<RoomScene>(p);
        const std::string charas = "backAnime.image." + roomPicture(*room) + ".charas";
        ASSERT_TRUE(p.tapWhenReady(charas));
        // The line typed out in full and taken as a reader's: what a person reads then.
        ASSERT_TRUE(p.awaitLine(*room->talkManager(), [] { return false; }, "talkAriaAnime.talkAria.talkAriaBackground", 400));
        shot("room_member_talk");
        auto* selectView = room->findAs<pf::MovieClip>("selectView");
        // Open, and its choices taken (the frame after the opening stops).
        auto open = [&] {
            auto* c = room->findAs<pf::DisplayObject>("selectView.select1.aSelect");
            auto* r = p.main->myClickManager()->recordOf(c);
            return selectView->visible && !selectView->isPlaying() && r && r->clickFlg;
        };
        ASSERT_TRUE(p.readUntil(*room->talkManager(), open));
        shot("room_reply_timed");
        // The timer bar runs clear of the room's words, zoomed in as the room is for the reply.
        {
            const vt::sight::Frame frame(p.h.stage());
            const pf::Rect bar = room->find("selectView.timeLimit")->getBounds(&p.h.stage());
            for (const vt::sight::Drawn& d : frame.items())
                if (vt::sight::Frame::isText(d) && vt::sight::inside(d.owner, room->find("backAnime"))) {
                    EXPECT_TRUE(d.box.intersected(bar).empty()) << "\"" << d.text << "\" " << d.box.y << " to " << d.box.bottom()
                                                                << ", timer bar " << bar.y << " to " << bar.bottom();
                }
        }
        ASSERT_TRUE(p.tap("selectView.select1.aSelect"));
        ASSERT_TRUE(p.h.stepUntil([&] { return !selectView->visible; }, 120));
        ASSERT_TRUE(p.readUntil(*room->talkManager(), open)) << room->talkManager()->lastLine();
        shot("room_reply");
        ASSERT_TRUE(p.tap("selectView.select1.aSelect"));
        // The two leave, and so does the player.
        ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.scenes().changing(); }));
    }
    arrive("FloorScene");
    ASSERT_FALSE(HasFatalFailure());

    // The meeting as a replay of a read one: its skip popup with the advert.
    p.main->foManager()->setReadTalk(1, 2);
    toMeeting(p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.tapWhenReady("skipButton", 1200));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.GameScene.skipView.cancelButton"); }, 120)) << p.h.dumpTree();
    p.h.step(4);
    shot("meeting_skip_popup");

    const std::vector<std::string> moments = {
        "title",           "day_opening_talk", "day_opening_item", "day_opening_item_used", "day_opening_phone",
        "floor_chat_list", "floor_chat_reply", "floor_map",       "room_entry_talk",   "room_item_popup",
        "room_story_popup",
        "room_after_talk",  "room_phone_chat", "room_item_popup_photo", "floor_objective", "room_hotspot_talk",
        "room_empty_popup", "room_member_talk", "room_reply_timed",  "room_reply",         "meeting_skip_popup"};
    EXPECT_EQ(taken, moments);
    EXPECT_EQ(piecesMet, std::set<std::string>(captionPieces.begin(), captionPieces.end()));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenGallery, vt::bothScreens(), vt::screenName);

}  // namespace
