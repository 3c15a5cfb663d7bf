#pragma once
// Steps of a whole day, shared by the days playthrough and the bad-end playthroughs: rooms
// entered from the floor map (dragging the map when the room is out of view), hotspots and
// members searched, the floor's chat, finish and the way into the meeting, and the meeting's
// pickers and debate, each by taps through hit testing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/road_steps.hpp"
#include "meeting/GameScene.hpp"
#include "meeting/VSController.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "story/FloorScene.hpp"
#include "story/MapScroll.hpp"
#include "story/RoomScene.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"

namespace vt::day {

using road::current;

// The room picture's instance name (its class, "RoomBack4" for the women's bath most days).
inline std::string roomPicture(RoomScene& room) {
    auto* image = room.findAs<pf::DisplayObjectContainer>("backAnime.image");
    return image && !image->children().empty() ? image->children().front()->name : "";
}
inline std::string spotPath(RoomScene& room, int spot) {
    return "backAnime.image." + roomPicture(room) + ".itemList.item" + std::to_string(spot);
}

// On the floor with the phone open: taps the chat's cell, steps the chat with the reply bar
// to its end and closes the phone (a chat may take the player to a room instead).
inline void playPhoneChat(Player& p, FloorScene& floor) {
    auto* phoneAnime = floor.findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->isPlaying(); }, 60));
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.cell1"));
    auto here = [&] { return current<FloorScene>(p) == &floor && !p.scenes().changing(); };
    for (int i = 0; i < 80 && here() && floor.phone()->isEvent; ++i) {
        p.h.step(4);
        if (p.hittable("main.FloorScene.phoneAnime.phoneView.talkScroll.replyButton"))
            p.tap("phoneAnime.phoneView.talkScroll.replyButton");
    }
    if (here()) {
        ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.closeButton"));
    }
}

// Closes whatever the floor shows over its map (talks, the review request, the focus on a
// new chat) until the finish button can be hit.
inline void settleFloor(Player& p) {
    auto* floor = current<FloorScene>(p);
    ASSERT_NE(floor, nullptr);
    const std::string at = "main.FloorScene.";
    for (int i = 0; i < 400; ++i) {
        if (p.hittable(at + "footerMC.finishButton")) return;
        if (p.hittable(at + "talkAriaAnime.talkAria.talkAriaBackground")) {
            p.advanceTalk(*floor->talkManager());
        } else if (p.hittable(at + "reviewPop.reviewView.cancelButton")) {
            p.tap("reviewPop.reviewView.cancelButton");
        } else if (p.hittable(at + "footerMC.phoneButton")) {
            // The day's first chat: only the phone takes taps until it is read.
            p.tap("footerMC.phoneButton");
            playPhoneChat(p, *floor);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
        } else {
            p.h.step();
        }
    }
    FAIL() << "the floor never came free\n" << p.h.dumpTree();
}

// On the floor: taps a room's button, dragging the map first while it is out of view. An
// interstitial shown on the way (adverts up) is closed by its button, after `atInterstitial`.
inline void enterRoom(Player& p, int room, const std::function<void()>& atInterstitial = {}) {
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    settleFloor(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto* floor = current<FloorScene>(p);
    auto* map = floor->findAs<MapScroll>("mapScroll");
    const std::string button = "mapScroll.mapAria.roomButton" + std::to_string(room);
    auto* target = floor->findAs<pf::DisplayObject>(button);
    ASSERT_NE(target, nullptr) << button;
    for (int drag = 0; drag < 6 && !p.hittable(p.scenePath() + "." + button); ++drag) {
        const pf::Rect b = target->getBounds(&p.h.stage());
        const double centre = b.y + b.height / 2, middle = p.h.stage().displayHeight() / 2 - p.h.stage().designOffsetY();
        const double by = std::clamp(middle - centre, -300.0, 300.0);
        // Held still before the release, so the map stops where it was dragged instead of
        // coasting on past (from some places a flick overshoots back and forth).
        ASSERT_TRUE(p.dragBy("mapScroll", {0, by}, 6, 1));
        // Until the map has coasted to a stop.
        double y = map->mapAria->y;
        for (int i = 0; i < 120; ++i) {
            p.h.step();
            if (map->mapAria->y == y) break;
            y = map->mapAria->y;
        }
    }
    ASSERT_TRUE(p.tap(button));
    ASSERT_TRUE(p.arriveAt("RoomScene", atInterstitial));
}

// In a room: reads the talk on screen, closing item and story popups, until the room is free.
inline void readRoom(Player& p, RoomScene& room) {
    const std::vector<std::string> popups = {"getItemView.closeButton", "nextStoryAnime.closeButton",
                                             "emptyRoomAnime.closeButton"};
    auto popup = [&]() -> std::string {
        for (const auto& b : popups)
            if (p.hittable("main.RoomScene." + b)) return b;
        return "";
    };
    for (int k = 0; k < 12 && current<RoomScene>(p) == &room && !p.scenes().changing(); ++k) {
        p.readUntil(*room.talkManager(), [&] {
            return !popup().empty() || p.hittable("main.RoomScene.footer.goFloorButton") || p.scenes().changing();
        });
        const std::string b = popup();
        if (b.empty()) break;
        p.tap(b);
    }
}

// In a room: searches the hotspots in turn (and then the members standing there).
inline void searchRoom(Player& p, const std::vector<int>& spots, bool members = false) {
    if (::testing::Test::HasFatalFailure()) return;
    auto* room = current<RoomScene>(p);
    ASSERT_NE(room, nullptr);
    readRoom(p, *room);
    for (int s : spots) {
        const std::string spot = spotPath(*room, s);
        ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene." + spot); }))
            << spot << "\n"
            << p.h.dumpTree();
        ASSERT_TRUE(p.tap(spot));
        readRoom(p, *room);
        if (current<RoomScene>(p) != room) return;
    }
    if (members) {
        const std::string charas = "backAnime.image." + roomPicture(*room) + ".charas";
        ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene." + charas); })) << charas;
        ASSERT_TRUE(p.tap(charas));
        readRoom(p, *room);
    }
}

inline void leaveRoom(Player& p) {
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.tapWhenReady("footer.goFloorButton"));
    ASSERT_TRUE(p.waitForScene("FloorScene"));
}

inline void visitRoom(Player& p, int room, const std::vector<int>& spots, bool members = false) {
    if (::testing::Test::HasFatalFailure()) return;
    enterRoom(p, room);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    searchRoom(p, spots, members);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    leaveRoom(p);
}

// In a room: the hotspot whose talk opens the phone, and the chat played until it sends the
// player into another room.
inline void playRoomChatThatMoves(Player& p, int spot) {
    if (::testing::Test::HasFatalFailure()) return;
    auto* room = current<RoomScene>(p);
    ASSERT_NE(room, nullptr);
    road::openRoomChat(p, *room, spotPath(*room, spot));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.tap("phoneAnime.phoneView.cell1"));
    auto here = [&] { return current<RoomScene>(p) == room && !p.scenes().changing(); };
    for (int i = 0; i < 40 && here(); ++i) {
        p.h.step(4);
        if (here() && p.hittable("main.RoomScene.phoneAnime.phoneView.talkScroll.replyButton"))
            p.tap("phoneAnime.phoneView.talkScroll.replyButton");
    }
    ASSERT_FALSE(here()) << "the chat kept the player in the room";
    ASSERT_TRUE(p.waitForScene("RoomScene"));
}

// On the floor: the phone's new chat, played to its end (the chat may take the player away).
inline void playFloorChat(Player& p) {
    if (::testing::Test::HasFatalFailure()) return;
    settleFloor(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    playPhoneChat(p, *current<FloorScene>(p));
}

// Finish on the floor, the start-meeting popup and the save interlude, into the meeting.
inline void toMeeting(Player& p) {
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    settleFloor(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Finish; a talk the floor plays first (the all-items tutorial) is read, then finish again.
    auto* floor = current<FloorScene>(p);
    const std::string at = "main.FloorScene.";
    bool started = false;
    for (int i = 0; i < 1000 && !started; ++i) {
        if (p.hittable(at + "startKaigiAnime.startKaigiView.startKaigiButton")) {
            started = p.tap("startKaigiAnime.startKaigiView.startKaigiButton");
        } else if (p.hittable(at + "talkAriaAnime.talkAria.talkAriaBackground")) {
            p.advanceTalk(*floor->talkManager());
        } else if (p.hittable(at + "footerMC.finishButton")) {
            p.tap("footerMC.finishButton");
        } else {
            p.h.step();
        }
    }
    ASSERT_TRUE(started) << "the start-meeting popup never opened\n" << p.h.dumpTree();
    ASSERT_TRUE(p.waitForScene("SaveScene"));
    ASSERT_TRUE(p.tapWhenReady("startButton"));
    ASSERT_TRUE(p.waitForScene("GameScene"));
}

// The meeting's pickers and debate on top of the reply and opinion steps.
class Meeting : public MeetingSteps {
public:
    explicit Meeting(Player& p) : MeetingSteps(p) {}

    void present(int item) {
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(talkUntil([&] { return openAt("showItemAnime", 10); }));
        ASSERT_TRUE(p_.tap("showItemAnime.showItemView.itemList.icon" + std::to_string(item)));
        ASSERT_TRUE(p_.tap("showItemAnime.showItemView.itemDetail.decideButton"));
        ASSERT_TRUE(p_.h.stepUntil([&] { return !part("showItemAnime")->visible; }, 200));
    }
    // Turns the ring (right for turns > 0, left below), then picks the member in its centre:
    // member 4 at first, one more for each turn right, one fewer for each turn left.
    void witness(int turns = 0) {
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(talkUntil([&] { return openAt("charaSelectAnime", 10); }));
        const std::string arrow = turns > 0 ? "rightArrow" : "leftArrow";
        for (int i = 0; i < std::abs(turns); ++i) {
            ASSERT_TRUE(p_.tap("charaSelectAnime.charaSelectView." + arrow));
            // The ring takes taps again once its slide has stopped.
            auto* ring = clip("charaSelectAnime.charaSelectView.charaList");
            ASSERT_NE(ring, nullptr);
            p_.h.step();
            ASSERT_TRUE(p_.h.stepUntil([&] { return !ring->isPlaying(); }, 100));
            p_.h.step(2);
        }
        ASSERT_TRUE(p_.tap("charaSelectAnime.charaSelectView.selectButton"));
        ASSERT_TRUE(p_.h.stepUntil([&] { return !part("charaSelectAnime")->visible; }, 200));
    }
    // Lets a timed reply run out without a tap.
    void timeOut() {
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(talkUntil([&] { return openAt("selectView", 35); }));
        ASSERT_TRUE(p_.h.stepUntil([&] { return !openAt("selectView", 35); }, 600));
    }
    // Waits for the debate roll, then bites during exchange `at` (0: lets the roll run out),
    // and waits until the talk has the outcome.
    void debate(int at) {
        if (::testing::Test::HasFatalFailure()) return;
        auto* vs = game()->vsController();
        // After a roll ran out its talk stands on the popup stack over the debate view.
        ASSERT_TRUE(readUntil([&] { return vs->vsTextRollCon() && part("biteButton") && part("biteButton")->visible; }))
            << game()->talkManager()->lastLine();
        auto outcome = [&] { return part("talkAriaAnime")->visible && !part("biteButton")->visible; };
        if (at != 0) {
            ASSERT_TRUE(
                p_.h.stepUntil([&] { return vs->vsTextRollCon()->getTalkNo() == at && hittable("biteButton"); }, 3000));
            p_.h.step(20);
            ASSERT_TRUE(p_.tap("biteButton"));
        }
        ASSERT_TRUE(p_.h.stepUntil(outcome, 3000));
    }
    // Reads on until the result can be left, the day's clear being written by then.
    void toResult() {
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(talkUntil([&] { return part("resultPop") && part("resultPop")->visible; }, 120));
        ASSERT_TRUE(p_.h.stepUntil([&] { return part("resultPop.nextButton")->visible; }, 600));
    }
    bool hittable(const std::string& inScene) { return p_.hittable(p_.scenePath() + "." + inScene); }
    // Reads the talk as a player does, wherever its area stands, until the predicate holds.
    bool readUntil(const std::function<bool()>& holds) {
        return p_.readUntil(*game()->talkManager(), holds);
    }
};

// A storage folder for a new process.
inline HarnessOptions on(const std::filesystem::path& folder) {
    HarnessOptions o;
    o.storageFolder = folder;
    return o;
}

// Folders of killed processes, removed when it goes.
struct Folders {
    std::vector<std::filesystem::path> made;
    ~Folders() {
        std::error_code ec;
        for (auto& f : made) std::filesystem::remove_all(f, ec);
    }
};

// A new process on a killed folder: the title (after the first clear, its popup is closed
// once its text is written), then continue.
inline void continueFromTitle(Player& p, bool firstClear) {
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    auto* title = current<TitleScene>(p);
    ASSERT_TRUE(p.h.stepUntil([&] { return title->buttonsLive(); }, 200));
    if (firstClear) {
        ASSERT_TRUE(p.tapWhenReady("clearPop.closeButton", 2000));
        EXPECT_EQ(p.main->foManager()->getFirstClear(), 2);
    }
    ASSERT_TRUE(p.tapWhenReady("titleAnime.continueButton"));
}

// A copy of a storage folder as it stands (the game's writes under way have reached the
// disk; nothing more is flushed): what a process killed at this moment leaves behind.
inline std::filesystem::path killedCopy(Player& p, const std::string& tag) {
    namespace fs = std::filesystem;
    p.h.runtime().settle();
    fs::path dir = fs::temp_directory_path() / ("velmora-killed-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(p.h.storageFolder(), dir, fs::copy_options::recursive);
    return dir;
}

// Day 1's floor after its opening: the chat tutorial, the men's bath (the towel, then the
// drain, which moves the day on), the game corner (the camera's note opens the chat that gives
// Hinata's photo), Midori's chat that leads to the garden (her account and the sign) and the
// all-items tutorial.
// `atScreen` is called on the floor, in the bath's entry talk, in the bath, on the game
// corner's phone, on its item popup and on an interstitial on the way to the garden (a test
// may look at the screen there); `atMore` on the first chat's list and reply and on the bath's
// popups ("chat_list", "chat_reply", "item_popup", "story_popup").
inline void playFloorOfDayOne(Player& p, const std::function<void(const char*)>& atScreen = [](const char*) {},
                              const std::function<void(const char*)>& atMore = {}) {
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    road::playFirstChat(p, *current<FloorScene>(p), atMore);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    atScreen("floor");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.tapWhenReady("mapScroll.mapAria.roomButton0"));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    {
        // The room's entry talk, its first line typed out.
        auto* room = current<RoomScene>(p);
        ASSERT_TRUE(p.awaitLine(*room->talkManager(), [] { return false; }, "talkAriaAnime.talkAria.talkAriaBackground", 400));
        atScreen("talk");
    }
    auto popups = [&](const std::string& close) {
        if (atMore) atMore(close.rfind("getItemView", 0) == 0 ? "item_popup" : "story_popup");
    };
    road::searchSpot(p, *current<RoomScene>(p), "backAnime.image.RoomBack0.itemList.item1", popups);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    road::searchSpot(p, *current<RoomScene>(p), "backAnime.image.RoomBack0.itemList.item2", popups);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    MyFileObjectManager& fo = *p.main->foManager();
    EXPECT_EQ(fo.getDayEvent(), 2);
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.RoomScene.footer.goFloorButton"); }, 400));
    atScreen("room");
    ASSERT_TRUE(p.tap("footer.goFloorButton"));

    enterRoom(p, 9);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto* room = current<RoomScene>(p);
    road::openRoomChat(p, *room, "backAnime.image.RoomBack9.itemList.item1");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    atScreen("phone");
    road::playRoomChat(p, *room);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.getItemView.closeButton"); }));
    EXPECT_GT(fo.getItemInAll(1, 3), 0);
    atScreen("item");
    ASSERT_TRUE(p.tap("getItemView.closeButton"));
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.footer.goFloorButton"); }));
    ASSERT_TRUE(p.tap("footer.goFloorButton"));

    // The photo leaves the sign to find: no all-items tutorial yet. Midori's chat asks the
    // player to the garden, and he walks there; her account comes with the sign, the last
    // item of the day.
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    EXPECT_FALSE(current<FloorScene>(p)->isTutorial2);
    // With the photo in hand the objective moves on from the camera.
    const std::string objective = p.seenText("footerLog.footerLogText1");
    EXPECT_NE(objective, "");
    EXPECT_EQ(objective.find("camera"), std::string::npos) << objective;
    playFloorChat(p);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    enterRoom(p, 18, [&] { atScreen("interstitial"); });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(p.main->pro()->roomNo, 18);
    searchRoom(p, {}, true);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_GT(fo.getItemInAll(1, 4), 0);
    EXPECT_EQ(fo.getDayEvent(), 4);
    leaveRoom(p);

    // Every item of the day is held: the all-items tutorial first.
    ASSERT_TRUE(p.waitForScene("FloorScene"));
    auto* floor = current<FloorScene>(p);
    EXPECT_TRUE(floor->isTutorial2);
    road::readFloorTalk(p, *floor);
}

// A day's floor, from its first visit to every item of the day held, along our story's road.
inline void playFloor(Player& p, int day) {
    switch (day) {
        case 1:
            return playFloorOfDayOne(p);
        case 2:  // the machine room's fuse box puts the lights out; a torch from the bath
            visitRoom(p, 2, {1, 2});
            visitRoom(p, 1, {1});
            visitRoom(p, 10, {1, 2});
            visitRoom(p, 9, {1});
            return;
        case 3:  // the hall, the garden and the dining hall's members give the clue; the page
            visitRoom(p, 8, {1, 2, 3});
            visitRoom(p, 18, {1});
            visitRoom(p, 3, {}, true);
            visitRoom(p, 1, {1});
            visitRoom(p, 10, {1});
            return;
        case 4: {  // Iris and Kaede's chat there, which leads into the staff room, the garden, the bath
            enterRoom(p, 16);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            searchRoom(p, {1});
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            playRoomChatThatMoves(p, 2);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            EXPECT_EQ(p.main->pro()->roomNo, 7);
            searchRoom(p, {2});
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            leaveRoom(p);
            visitRoom(p, 18, {1}, true);
            visitRoom(p, 0, {1});
            return;
        }
        case 5: {  // Akane's room and its phone, the rooms of the evidence, then the game corner
            // The floor's first talk sends the player to Akane's room by itself.
            ASSERT_TRUE(p.waitForScene("FloorScene"));
            auto* floor = current<FloorScene>(p);
            p.readUntil(*floor->talkManager(), [&] { return p.scenes().changing(); });
            ASSERT_TRUE(p.waitForScene("RoomScene"));
            EXPECT_EQ(p.main->pro()->roomNo, 15);
            searchRoom(p, {1, 2});
            leaveRoom(p);
            for (int room : {11, 10, 0, 2, 13, 17}) {
                visitRoom(p, room, {1});
                if (::testing::Test::HasFatalFailure()) return;
            }
            enterRoom(p, 9);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            searchRoom(p, {}, true);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            ASSERT_TRUE(p.waitForScene("RoomScene"));
            searchRoom(p, {1, 2});
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            leaveRoom(p);
            return;
        }
        default:
            FAIL() << "no floor road for day " << day;
    }
}

// A day's meeting answered right all through, up to its result.
inline void winMeeting(Player& p, int day) {
    Meeting m(p);
    switch (day) {
        case 1:
            m.reply(1);
            m.opinion(2);
            m.present(3);
            m.witness(-2);  // Hinata
            break;
        case 2:
            m.debate(2);
            m.present(4);
            break;
        case 3:
            m.present(1);
            m.reply(1);
            m.present(3);
            break;
        case 4:
            m.reply(1);
            m.opinion(2);
            m.witness(-1);  // Ryo
            break;
        case 5:
            m.reply(1);
            m.opinion(2);
            m.present(6);
            m.witness(1);
            m.debate(3);
            break;
        default:
            FAIL() << "no meeting road for day " << day;
    }
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    m.toResult();
}

}  // namespace vt::day
