#pragma once
// Steps of the road a player takes, shared by the playthroughs: the tutorial road to day 1,
// the day opening, the floor's talks and the first chat, and a meeting's talk, replies and
// opinions, each by taps through hit testing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meeting/GameScene.hpp"
#include "meeting/GiwakuController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "story/FloorScene.hpp"
#include "story/OPScene.hpp"
#include "story/PhoneController.hpp"
#include "story/RoomScene.hpp"
#include "story/StartPhoneController.hpp"
#include "story/StartScene.hpp"
#include "story/TalkScroll.hpp"
#include "story/TitleScene.hpp"
#include "support/harness/harness.hpp"
#include "support/player/player.hpp"
#include "system/Main.hpp"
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
    for (int i = 0; i < 300 && current<StartScene>(p) == &start && !p.scenes().changing(); ++i) {
        if (p.hittable("main.StartScene.talkAriaAnime.talkAria.talkAriaBackground")) {
            p.advanceTalk(talk);
        } else if (start.phoneController()->isShow && !start.phoneController()->phonePop()->isPlaying() &&
                   talk.isEnabled && !(talk.textWrite && talk.textWrite->isStart())) {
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

// A meeting played by taps on a running application object (a test's own or the player's).
class MeetingSteps {
public:
    MeetingSteps(Harness& harness, std::shared_ptr<Main>& app) : h_(harness), main_(app) {}

    void settle() { ASSERT_TRUE(h_.stepUntil([&] { return !main_->sceneController()->changing(); }, 600)); }
    std::string scenePath() {
        auto* s = dynamic_cast<pf::DisplayObject*>(main_->sceneController()->currentScene());
        std::string path;
        for (pf::DisplayObject* at = s; at && at != &h_.stage(); at = at->parent())
            path = at->name + (path.empty() ? "" : "." + path);
        return path;
    }
    pf::DisplayObject* part(const std::string& p) {
        auto* s = dynamic_cast<pf::DisplayObjectContainer*>(main_->sceneController()->currentScene());
        return s ? s->find(p) : nullptr;
    }
    pf::MovieClip* clip(const std::string& p) { return dynamic_cast<pf::MovieClip*>(part(p)); }
    bool tap(const std::string& p) { return h_.tap(scenePath() + "." + p); }
    GameScene* game() { return dynamic_cast<GameScene*>(main_->sceneController()->currentScene()); }
    bool openAt(const std::string& p, int frame) {
        auto* c = clip(p);
        return c && c->visible && c->currentFrame() == frame && !c->isPlaying();
    }
    // Taps the talk area until the predicate holds (waiting out each line's tap delay).
    bool talkUntil(const std::function<bool()>& holds, int maxTaps = 60) {
        for (int i = 0; i < maxTaps; ++i) {
            if (holds()) return true;
            h_.step(6);
            if (holds()) return true;
            auto* t = part("talkAriaAnime.talkAria.talkAriaBackground");
            auto* popup = part("popupView");
            auto* fade = part("fadeInOutPop");
            auto* area = part("talkAriaAnime");
            if (t && t->visible && area && area->visible && game() && game()->talkManager()->isEnabled && !(popup && popup->visible) &&
                !(fade && fade->visible))
                tap("talkAriaAnime.talkAria.talkAriaBackground");
        }
        return holds();
    }
    GiwakuController& meter() { return *game()->giwakuController(); }
    void reply(int n) {
        ASSERT_TRUE(talkUntil([&] { return openAt("selectView", 35); }));
        ASSERT_TRUE(tap("selectView.select" + std::to_string(n)));
        ASSERT_TRUE(h_.stepUntil([&] { return !openAt("selectView", 35); }, 100));
    }
    void opinion(int n) {
        ASSERT_TRUE(talkUntil([&] { return openAt("ikenAnime", 36); }));
        ASSERT_TRUE(tap("ikenAnime.select" + std::to_string(n) + ".button"));
        ASSERT_TRUE(h_.stepUntil([&] { return !part("ikenAnime")->visible; }, 100));
    }

private:
    Harness& h_;
    std::shared_ptr<Main>& main_;
};

}  // namespace vt

namespace vt::road {

// The floor's first visit of day 1 after its title card: part 1 of the chat tutorial, the
// first chat with reply 1, and part 2 once the phone is closed.
inline void playFirstChat(Player& p, FloorScene& floor) {
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 200));
    readFloorTalk(p, floor);
    ASSERT_TRUE(p.tapWhenReady("footerMC.phoneButton"));
    auto* phoneAnime = floor.findAs<pf::MovieClip>("phoneAnime");
    ASSERT_TRUE(p.h.stepUntil([&] { return !phoneAnime->isPlaying(); }, 60));
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.cell1"));
    readChat(p, *floor.phone());
    auto* selectView = floor.findAs<pf::MovieClip>("selectView");
    ASSERT_TRUE(p.h.stepUntil([&] { return selectView->visible && !selectView->isPlaying(); }, 120));
    p.h.step(2);
    ASSERT_TRUE(p.tap("selectView.select1.aSelect"));
    ASSERT_TRUE(p.h.stepUntil([&] { return !selectView->visible; }, 120));
    readChat(p, *floor.phone());
    ASSERT_TRUE(p.tapWhenReady("phoneAnime.phoneView.closeButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 120));
    readFloorTalk(p, floor);
}

// In a room: taps a hotspot and reads its talk, closing the item and story popups, until the
// room is free again.
inline void searchSpot(Player& p, RoomScene& room, const std::string& spot) {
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
