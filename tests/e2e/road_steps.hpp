#pragma once
// Steps of the road a player takes, shared by the playthroughs: the tutorial road to day 1,
// the day opening, the floor's talks and the first chat, a meeting's talk, replies, opinions,
// evidence, witness and debate, the final meeting, the record view's album and a bad end read
// to its close, each by taps through hit testing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meeting/ENDScene.hpp"
#include "meeting/GameScene.hpp"
#include "meeting/GiwakuController.hpp"
#include "meeting/MeetingKit.hpp"
#include "meeting/VSController.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "story/FloorScene.hpp"
#include "story/OPScene.hpp"
#include "story/PhoneController.hpp"
#include "story/RecordViewController.hpp"
#include "story/RoomScene.hpp"
#include "story/StartPhoneController.hpp"
#include "story/StartScene.hpp"
#include "story/StoryView.hpp"
#include "story/TalkScroll.hpp"
#include "story/TitleScene.hpp"
#include "support/harness/harness.hpp"
#include "support/player/player.hpp"
#include "system/Main.hpp"
#include "system/MyScroll.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"

namespace vt::road {

template <class T>
inline T* current(vt::Player& p) {
    return dynamic_cast<T*>(p.scenes().currentScene());
}

// The tutorial road up to day 1's opening, as the title-to-day-1 road plays it.
inline void playToDayOne(vt::Player& p) {
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    auto* title = current<TitleScene>(p);
    ASSERT_TRUE(p.h.stepUntil([&] { return title->buttonsLive(); }, 200));
    ASSERT_TRUE(p.tap("titleAnime.startButton"));
    ASSERT_TRUE(p.waitForScene("OPScene"));
    auto* op = current<OPScene>(p);
    ASSERT_TRUE(p.readUntil(*op->talkManager(), [&] { return op->finished(); }, 200));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    auto* room = current<RoomScene>(p);
    const std::string spots = "backAnime.image.RoomBack0.itemList.";
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene." + spots + "item1"); }));
    ASSERT_TRUE(p.tap(spots + "item1"));
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.hittable("main.RoomScene.getItemView.closeButton"); }));
    ASSERT_TRUE(p.tap("getItemView.closeButton"));
    ASSERT_TRUE(p.tapWhenReady(spots + "item2"));
    ASSERT_TRUE(p.readUntil(*room->talkManager(), [&] { return p.scenes().currentClass() != "RoomScene"; }, 200));
}

// Taps through the day opening: the talk area while it shows, the phone while it is up.
inline void playOpening(vt::Player& p, StartScene& start, const std::function<void()>& each) {
    ASSERT_TRUE(p.h.stepUntil([&] { return start.talkHandedOver(); }, 400));
    TalkManager& talk = *start.talkManager();
    // The line that stood when the phone came up: read before it; a new one must show.
    std::string underPhone;
    bool phoneUp = false;
    for (int i = 0; i < 300 && current<StartScene>(p) == &start && !p.scenes().changing(); ++i) {
        StartPhoneController& phone = *start.phoneController();
        if (phone.isShow != phoneUp) underPhone = talk.lastLine(), phoneUp = phone.isShow;
        const bool newLine = !phone.isShow || talk.lastLine() != underPhone;
        if (newLine && p.hittable("main.StartScene.talkAriaAnime.talkAria.talkAriaBackground")) {
            if (!p.advanceTalk(talk) && ::testing::Test::HasFailure()) return;
        } else if (phone.isShow && !phone.phonePop()->isPlaying() && talk.isEnabled &&
                   !(talk.textWrite && talk.textWrite->isStart())) {
            p.h.step(TalkManager::TAP_DELAY_FRAMES + 1);
            p.tap("phonePop");
        } else {
            p.h.step();
        }
        if (each) each();
    }
}

inline void readFloorTalk(vt::Player& p, FloorScene& floor) {
    ASSERT_TRUE(p.readUntil(*floor.talkManager(), [&] { return !floor.findAs<pf::DisplayObject>("talkAriaAnime")->visible; }));
}

// Steps the first chat with the reply bar and the phone's talk area until it waits for a
// choice or has ended.
inline void readChat(vt::Player& p, PhoneController& phone) {
    for (int i = 0; i < 80 && phone.isEvent; ++i) {
        if (p.hittable("main.FloorScene.selectView.select1.aSelect")) return;
        if (phone.talkAnime->visible) {
            p.advanceTalk(*phone.talkManager, [] { return false; }, "phoneAnime.phoneView.talkAnime");
        } else {
            p.h.step(2);
            if (p.hittable("main.FloorScene.phoneAnime.phoneView.talkScroll.replyButton")) p.tap("phoneAnime.phoneView.talkScroll.replyButton");
        }
    }
}

}  // namespace vt::road

namespace vt {

// A meeting played by the player's taps.
class MeetingSteps {
public:
    explicit MeetingSteps(Player& player) : p_(player) {}

    void settle() { ASSERT_TRUE(p_.h.stepUntil([&] { return !p_.main->sceneController()->changing(); }, 600)); }
    pf::DisplayObject* part(const std::string& p) {
        auto* s = dynamic_cast<pf::DisplayObjectContainer*>(p_.main->sceneController()->currentScene());
        return s ? s->find(p) : nullptr;
    }
    pf::MovieClip* clip(const std::string& p) { return dynamic_cast<pf::MovieClip*>(part(p)); }
    GameScene* game() { return dynamic_cast<GameScene*>(p_.main->sceneController()->currentScene()); }
    bool openAt(const std::string& p, int frame) {
        auto* c = clip(p);
        return c && c->visible && c->currentFrame() == frame && !c->isPlaying();
    }
    // Reads the talk as a player does (each line once it shows, after its tap delay) until the
    // predicate holds.
    bool talkUntil(const std::function<bool()>& holds, int maxTaps = 60) {
        for (int i = 0; i < maxTaps && !holds(); ++i) {
            GameScene* scene = game();
            const int reported = p_.faultsReported();
            if (scene && p_.advanceTalk(*scene->talkManager(), holds)) continue;
            // A line reported unseen stays unseen: once is enough.
            if (p_.faultsReported() > reported) return false;
            p_.h.step(6);
        }
        if (!holds()) return false;
        // What opened takes taps once its opening has been reported, a frame after it rests.
        p_.h.step(2);
        return true;
    }
    GiwakuController& meter() { return *game()->giwakuController(); }
    void reply(int n) {
        ASSERT_TRUE(talkUntil([&] { return openAt("selectView", 35); }));
        ASSERT_TRUE(p_.tap("selectView.select" + std::to_string(n)));
        ASSERT_TRUE(p_.h.stepUntil([&] { return !openAt("selectView", 35); }, 100));
    }
    void opinion(int n) {
        ASSERT_TRUE(talkUntil([&] { return openAt("ikenAnime", 36); }));
        ASSERT_TRUE(p_.tap("ikenAnime.select" + std::to_string(n) + ".button"));
        ASSERT_TRUE(p_.h.stepUntil([&] { return !part("ikenAnime")->visible; }, 100));
    }

    // Presents the day's item `n` from the evidence picker.
    void evidence(int n) {
        ASSERT_TRUE(talkUntil([&] { return openAt("showItemAnime", 10); }));
        ASSERT_TRUE(p_.tap("showItemAnime.showItemView.itemList.icon" + std::to_string(n)));
        ASSERT_TRUE(p_.tap("showItemAnime.showItemView.itemDetail.decideButton"));
    }
    // Turns the witness ring with its arrow until `name` stands in the middle, and names them.
    void witness(const std::string& name) {
        ASSERT_TRUE(talkUntil([&] { return openAt("charaSelectAnime", 10); }));
        const std::string shown = "charaSelectAnime.charaSelectView.nameMC.nameText";
        auto* field = dynamic_cast<pf::TextField*>(part(shown));
        ASSERT_NE(field, nullptr);
        for (int i = 0; i < 8 && p_.seenText(shown) != name; ++i) {
            ASSERT_TRUE(p_.h.stepUntil([&] { return p_.tap("charaSelectAnime.charaSelectView.rightArrow"); }, 60));
            // The ring's slide over and the next name put up (a state to wait for; read below).
            ASSERT_TRUE(p_.h.stepUntil([&] { return field->text() != "" && !clip("charaSelectAnime.charaSelectView.charaList")->isPlaying(); }, 60));
            p_.h.step(2);
        }
        ASSERT_EQ(p_.seenText(shown), name);
        ASSERT_TRUE(p_.tap("charaSelectAnime.charaSelectView.selectButton"));
    }
    // In the debate, bites the statement of exchange `exchange` as it rolls by.
    void bite(int exchange) {
        auto* vs = game()->vsController();
        ASSERT_TRUE(talkUntil([&] { return vs->vsTextRollCon() && part("biteButton")->visible; }));
        ASSERT_TRUE(p_.h.stepUntil([&] { return vs->vsTextRollCon()->getTalkNo() == exchange && part("biteButton")->visible; }, 900));
        p_.h.step(30);
        ASSERT_TRUE(p_.tap("biteButton"));
    }

protected:
    Player& p_;
};

}  // namespace vt

namespace vt::road {

// The floor's first visit of day 1 after its title card: part 1 of the chat tutorial, the
// first chat with reply 1, and part 2 once the phone is closed. `atScreen` is called on the
// phone's chat list and at the chat's reply.
inline void playFirstChat(Player& p, FloorScene& floor, const std::function<void(const char*)>& atScreen = {}) {
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 200));
    readFloorTalk(p, floor);
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    auto* phoneAnime = floor.findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->isPlaying(); }, 60));
    if (atScreen) atScreen("chat_list");
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.cell1"));
    readChat(p, *floor.phone());
    auto* selectView = floor.findAs<pf::MovieClip>("selectView");
    ASSERT_TRUE(p.h.stepUntil([&] { return selectView->visible && !selectView->isPlaying(); }, 120));
    p.h.step(2);
    if (atScreen) atScreen("chat_reply");
    ASSERT_TRUE(p.tap("selectView.select1.aSelect"));
    ASSERT_TRUE(p.h.stepUntil([&] { return !selectView->visible; }, 120));
    readChat(p, *floor.phone());
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 120));
    readFloorTalk(p, floor);
}

// In a room: taps a hotspot and reads its talk, closing the item and story popups, until the
// room is free again. `atPopup` is called with each popup's close button before its tap.
inline void searchSpot(Player& p, RoomScene& room, const std::string& spot,
                       const std::function<void(const std::string&)>& atPopup = {}) {
    ASSERT_TRUE(p.readUntil(*room.talkManager(), [&] { return p.hittable("main.RoomScene." + spot); }));
    ASSERT_TRUE(p.tap(spot));
    const std::vector<std::string> popups = {"getItemView.closeButton", "nextStoryAnime.closeButton"};
    for (int k = 0; k < 6; ++k) {
        auto popup = [&]() -> std::string {
            for (const auto& b : popups)
                if (p.hittable("main.RoomScene." + b)) return b;
            return "";
        };
        ASSERT_TRUE(p.readUntil(*room.talkManager(),
                                [&] { return !popup().empty() || p.hittable("main.RoomScene.footer.goFloorButton"); }));
        const std::string b = popup();
        if (b.empty()) break;
        if (atPopup) atPopup(b);
        p.tap(b);
    }
}

}  // namespace vt::road

namespace vt::road {

// In a room: taps a hotspot whose talk opens the phone, and waits until the phone has opened.
inline void openRoomChat(Player& p, RoomScene& room, const std::string& spot) {
    ASSERT_TRUE(p.readUntil(*room.talkManager(), [&] { return p.hittable("main.RoomScene." + spot); }));
    ASSERT_TRUE(p.tap(spot));
    auto* phoneAnime = room.findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.readUntil(*room.talkManager(), [&] { return phoneAnime->visible; }));
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->isPlaying(); }, 60));
}

// Plays the room's chat with its replies until the phone has closed again.
inline void playRoomChat(Player& p, RoomScene& room) {
    auto* phoneAnime = room.findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.tap("phoneAnime.phoneView.cell1"));
    for (int i = 0; i < 30 && phoneAnime->visible; ++i) {
        p.h.step(4);
        if (p.hittable("main.RoomScene.phoneAnime.phoneView.talkScroll.replyButton")) p.tap("phoneAnime.phoneView.talkScroll.replyButton");
    }
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->visible; }, 60));
}

}  // namespace vt::road

namespace vt::road {

// Day 5's meeting answered right all the way: the receipt, oppose, the ledger, Shion, and the
// bite on the game corner; it ends on the result with no rise (an event of 4 or more: the
// manuscript was found, so no bad end comes on top).
inline void playDayFiveMeeting(MeetingSteps& m) {
    m.reply(1);
    m.opinion(2);
    m.evidence(6);
    m.witness("Shion");
    m.bite(3);
    ASSERT_TRUE(m.talkUntil([&] { return m.part("resultPop")->visible; }, 120));
}

// From the floor: the finish button, the start-meeting popup and the save interlude, to the
// meeting scene.
inline void floorToMeeting(Player& p) {
    ASSERT_TRUE(p.tapWhenReady("footerMC.finishButton"));
    ASSERT_TRUE(p.tapWhenReady("startKaigiAnime.startKaigiView.startKaigiButton"));
    ASSERT_TRUE(p.waitForScene("SaveScene"));
    ASSERT_TRUE(p.tapWhenReady("startButton"));
    ASSERT_TRUE(p.waitForScene("GameScene"));
}

// A day's first visit to the floor without the chat tutorial: the focus on the phone, the
// day's first chat read with its first replies, and whatever the floor says after it.
inline void readFirstChat(Player& p, FloorScene& floor) {
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    auto* phoneAnime = floor.findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->isPlaying(); }, 60));
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.cell1"));
    auto* selectView = floor.findAs<pf::MovieClip>("selectView");
    for (int i = 0; i < 6; ++i) {
        readChat(p, *floor.phone());
        if (!p.h.stepUntil([&] { return selectView->visible && !selectView->isPlaying(); }, 60)) break;
        p.h.step(2);
        ASSERT_TRUE(p.tap("selectView.select1.aSelect"));
        ASSERT_TRUE(p.h.stepUntil([&] { return !selectView->visible; }, 120));
    }
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->visible; }, 120));
    p.h.step(4);
    if (floor.findAs<pf::DisplayObject>("talkAriaAnime")->visible) readFloorTalk(p, floor);
}

// The record view opened from the scene's records button, on its album tab.
inline StoryView* openAlbum(Player& p, const std::string& recordButton = "footerMC.recordButton") {
    StoryView* album = nullptr;
    [&] {
        ASSERT_TRUE(p.tapWhenReady(recordButton));
        auto* popup = dynamic_cast<PopupView*>(p.h.stage().find(p.scenePath() + ".popupView"));
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(p.h.stepUntil([&] { return popup->popupViewStatus == PopupViewStatus::SHOWING; }, 100));
        ASSERT_TRUE(p.tapWhenReady("recordPop.recordView.tabButton3"));
        album = dynamic_cast<StoryView*>(p.h.stage().find(p.scenePath() + ".recordPop.recordView.storyView"));
        ASSERT_NE(album, nullptr);
    }();
    return album;
}

inline std::string albumEntry(const std::string& entry) { return "recordPop.recordView.storyView.container." + entry; }

// Drags the album until the entry stands well inside its window and lets the list come to rest.
inline void scrollAlbumTo(Player& p, StoryView& album, const std::string& entry) {
    const std::string path = p.scenePath() + "." + albumEntry(entry);
    pf::DisplayObject* target = p.h.stage().find(path);
    pf::DisplayObject* mask = p.h.stage().find(p.scenePath() + ".recordPop.recordView.storyView.scrollMask");
    ASSERT_NE(target, nullptr) << entry;
    ASSERT_NE(mask, nullptr);
    const pf::Rect window = mask->getBounds(&p.h.stage());
    const double mid = window.y + window.height / 2;
    for (int i = 0; i < 16; ++i) {
        const pf::Rect b = target->getBounds(&p.h.stage());
        const double off = b.y + b.height / 2 - mid;
        if (std::abs(off) < window.height / 4) break;
        const double d = std::max(-window.height / 3, std::min(window.height / 3, off));
        ASSERT_TRUE(p.dragBy("recordPop.recordView.storyView.container", {0, -d}, 8));
        // Coasting over; the next press clears the drag.
        ASSERT_TRUE(p.h.stepUntil([&] { return album.myScroll->loopMovementY == 0; }, 600));
    }
}

// Scrolls the album to the entry and taps it.
inline void tapAlbumEntry(Player& p, StoryView& album, const std::string& entry) {
    scrollAlbumTo(p, album, entry);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.tap(albumEntry(entry))) << entry;
}

// An ending scene's bad end: its typed story, the title strip, and the close button.
inline void readBadEnd(Player& p) {
    auto* end = current<ENDScene>(p);
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(p.h.stepUntil([&] { return !end->isTextStart; }, 3000));
    ASSERT_TRUE(p.tapWhenReady("tapAria"));
    ASSERT_TRUE(p.tapWhenReady("closeButton", 600));
}

}  // namespace vt::road
