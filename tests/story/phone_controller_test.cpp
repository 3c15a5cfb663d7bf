// The phone and its chat app: the unread state, stepping posts, lines and choices, the
// hand-overs to the scene's talk, re-reading the stored chat, the first chat's lock, and the
// script faults it survives.
#include "story/PhoneController.hpp"

#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "story/TalkScroll.hpp"
#include "story/story_fixture.hpp"
#include "support/player/sight.hpp"
#include "system/MyClick.hpp"

namespace {

using Json = ScriptValue::Json;

class PhoneTest : public vt::StoryParts {
protected:
    void SetUp() override {
        StoryParts::SetUp();
        fo->setDayCount(1);
        anime = place("PhoneAnime", "phoneAnime");
        selectView = place("SelectView", "selectView");
        popup = place<PopupView>("PopupView", "popupView");
        popup->_init(scene.get());
        select = std::make_unique<SelectController>(selectView.get(), nullptr, clicks, sound.get());
        parent = std::make_unique<TalkManager>(nullptr, nullptr, nullptr, services().talk());
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) {
            popup->play_loop();
            if (phone) phone->play_loop();
        });
    }
    void build() {
        phone = std::make_unique<PhoneController>(anime->findAs<pf::MovieClip>("phoneView"), popup.get(), services());
        phone->selectCon = select.get();
        phone->parentTalkManager = parent.get();
    }
    void open() {
        popup->pushNewView(anime.get());
        phone->setLineTextObject();
        phone->setCellInfo();
        h.step(16);
    }
    // Plays our own records as the current conversation.
    void play(const char* records) {
        script = Json::parse(records);
        phone->lineTextObject = &script;
        phone->objectIndex = -1;
        phone->isEvent = true;
    }
    bool tappable(const char* inPhone) {
        MyClick* r = clicks.recordOf(anime->find(std::string("phoneView.") + inPhone));
        return r && r->clickFlg;
    }
    int cells() { return phone->talkScroll->cellCount(); }

    std::shared_ptr<pf::MovieClip> anime, selectView;
    std::shared_ptr<PopupView> popup;
    std::unique_ptr<SelectController> select;
    std::unique_ptr<TalkManager> parent;
    std::unique_ptr<PhoneController> phone;
    Json script;
};

TEST_F(PhoneTest, NewThenNotifiedThenReadAndVibOnlyOnce) {
    fo->setLineEvent(1);
    fo->setIsUnreadWhite(2);
    build();
    EXPECT_TRUE(phone->isNewMessage());
    EXPECT_FALSE(phone->isNewMessage());
    EXPECT_EQ(fo->getIsUnreadWhite(), 1);
    EXPECT_TRUE(phone->isUnreadMessage());
    // The group chat stays unread: nothing opens it.
    fo->setIsUnreadWhite(0);
    fo->setIsUnreadMem(2);
    EXPECT_TRUE(phone->isNewMessage());
    EXPECT_TRUE(phone->isUnreadMessage());
    ASSERT_NE(clicks.recordOf(anime->find("phoneView.cell2")), nullptr);
    EXPECT_FALSE(tappable("cell2"));
}

TEST_F(PhoneTest, ACellThatLooksNewPlaysEvenBeforeItWasNotified) {
    fo->setLineEvent(1);
    fo->setIsUnreadWhite(2);
    fo->finishFirstLine();
    build();
    open();
    EXPECT_TRUE(anime->find("phoneView.cell1.newMessage")->visible);
    ASSERT_TRUE(h.tap(path("phoneAnime.phoneView.cell1")));
    EXPECT_TRUE(phone->isEvent);
    EXPECT_EQ(cells(), 2);  // two posts, the first one going on at once
}

TEST_F(PhoneTest, PostsWithNextGoOnAndChoicesGatherTheirLabels) {
    build();
    play(R"([{"ID":"2","Name":"ryo_a","Body":"a","Next":"True"},{"ID":"2","Name":"Sora","Body":"b","Next":""},
            {"ID":"6","Name":"One"},{"ID":"6","Name":"Two"},{"ID":"6","Name":"Three"},
            {"ID":"5","Name":"playSE","Body":"vib","Next":""},{"ID":"2","Name":"ryo_a","Body":"c","Next":""}])");
    EXPECT_EQ(phone->shouldNextTalk(), 1);
    EXPECT_EQ(cells(), 2);
    EXPECT_EQ(phone->shouldNextTalk(), 1);
    EXPECT_EQ(phone->selectArray, (std::vector<std::string>{"0", "One", "Two", "Three"}));
    EXPECT_EQ(cells(), 3);
    EXPECT_EQ(phone->lastLineArray.size(), 3u);
    EXPECT_EQ(phone->shouldNextTalk(), 2);
    EXPECT_FALSE(phone->isEvent);
    EXPECT_EQ(fo->getLastLineArray().size(), 3u);
}

TEST_F(PhoneTest, TheChoiceViewClosesBeforeTheBranchRuns) {
    fo->setLineEvent(1);
    build();
    // Reply 2 of the sample's first chat asks again at once (retrySelect).
    play(R"([{"ID":"6","Name":"No!"},{"ID":"6","Name":"Maybe?"},{"ID":"5","Name":"showSelectViewNoLimit","Body":"1","Next":""}])");
    phone->shouldNextTalk();
    ASSERT_EQ(popup->viewQueue.size(), 1u);
    EXPECT_EQ(popup->viewQueue.back().get(), selectView.get());
    h.step(40);
    ASSERT_TRUE(h.tap(path("selectView.select2.aSelect")));
    h.step(20);
    // Branch 2: two posts, then the same choice again: on the stack, on top, with the same labels.
    EXPECT_TRUE(phone->shouldNextTalk() == 1);
    EXPECT_TRUE(phone->shouldNextTalk() == 1);
    ASSERT_FALSE(popup->viewQueue.empty());
    EXPECT_EQ(popup->viewQueue.back().get(), selectView.get());
    EXPECT_EQ(popup->viewQueue.size(), 1u);
    EXPECT_TRUE(selectView->visible);
    EXPECT_EQ(phone->lastSelectArray, (std::vector<std::string>{"0", "No!", "Maybe?"}));
}

TEST_F(PhoneTest, AHandOverGivesTheRestToTheScenesTalk) {
    build();
    play(R"([{"ID":"2","Name":"ryo_a","Body":"a","Next":""},{"ID":"5","Name":"setTextObjectForTalkManager","Body":"","Next":""},
            {"ID":"1","Name":"Ryo","Body":"After the chat.","Next":""}])");
    phone->shouldNextTalk();
    EXPECT_EQ(phone->shouldNextTalk(), 2);  // the hand-over ends the conversation
    EXPECT_EQ(fo->getIsUnreadWhite(), 0);
    EXPECT_EQ(parent->shouldNextTalk(), TalkResult::TALK_TEXT_SHOWN);
    EXPECT_EQ(parent->lastLine(), "After the chat.");
}

TEST_F(PhoneTest, ChangeHandOverClosesThePhoneAndReportsTheScenesStep) {
    build();
    int reported = -1;
    phone->parentTalkResultFunc = [&](int r) { reported = r; };
    popup->pushNewView(anime.get());
    h.step(16);
    fo->setIsUnreadWhite(1);
    play(R"([{"ID":"5","Name":"changeTextObjectForTalkManager","Body":"","Next":""},{"ID":"1","Name":"Sora","Body":"Room talk.","Next":""}])");
    phone->shouldNextTalk();
    EXPECT_EQ(reported, TalkResult::TALK_TEXT_SHOWN);
    EXPECT_EQ(parent->lastLine(), "Room talk.");
    EXPECT_FALSE(phone->talkScroll->visible);
    // Not ended: the chat stays unread.
    EXPECT_EQ(fo->getIsUnreadWhite(), 1);
}

TEST_F(PhoneTest, ARereadStaysAPartOfItsOwnAndLaterChatsStoreOnlyThemselves) {
    fo->setLastLineArray(nlohmann::json::parse(R"([{"ID":"2","Name":"ryo_a","Body":"old","Next":""},{"ID":"1","Name":"x","Body":"line"}])"));
    fo->finishFirstLine();
    build();
    open();
    ASSERT_TRUE(h.tap(path("phoneAnime.phoneView.cell1")));
    EXPECT_FALSE(phone->isEvent);
    EXPECT_EQ(cells(), 1);  // only the post of kind 2
    EXPECT_FALSE(tappable("talkScroll.replyButton"));
    // The back button reads as the phone's other buttons do.
    {
        const vt::sight::Frame frame(h.stage());
        int captions = 0;
        for (const vt::sight::Drawn& d : frame.items())
            if (d.kind == vt::sight::Drawn::Kind::Caption && vt::sight::inside(d.owner, h.stage().find(path("phoneAnime.phoneView.talkScroll.leftButton")))) {
                ++captions;
                EXPECT_GE(d.size, 18) << d.text;
            }
        EXPECT_EQ(captions, 1);
    }
    // Back to the cells; a room then opens chat 1 by script: its end stores its own posts only.
    ASSERT_TRUE(h.tap(path("phoneAnime.phoneView.talkScroll.leftButton")));
    phone->setLineTextObjectWithNumber(1);
    ASSERT_TRUE(h.tap(path("phoneAnime.phoneView.cell1")));
    EXPECT_TRUE(phone->isEvent);
    ASSERT_FALSE(phone->lastLineArray.empty());
    for (const auto& r : phone->lastLineArray) EXPECT_NE(r.value("Body", ""), "old");
}

TEST_F(PhoneTest, TheFirstChatLocksThePhoneOnlyWhileItCanBePlayed) {
    // A first visit with no chat due: close works (the player is never locked in).
    ASSERT_TRUE(fo->isFirstLine());
    build();
    EXPECT_TRUE(tappable("closeButton"));
    open();
    ASSERT_TRUE(h.tap(path("phoneAnime.phoneView.closeButton")));
    h.step(12);
    EXPECT_TRUE(popup->viewQueue.empty());
    // With the first chat due, close is off until it has been played.
    fo->setLineEvent(1);
    fo->setIsUnreadWhite(1);
    phone.reset();
    build();
    EXPECT_FALSE(tappable("closeButton"));
    EXPECT_EQ(clicks.recordOf(anime->find("phoneView.closeButton"))->defMeido, -0.5);
}

TEST_F(PhoneTest, ScriptFaultsAreTracedAndSurvived) {
    fo->setLineEvent(9);  // no such chat
    build();
    EXPECT_TRUE(phone->lineTextObject->empty());
    EXPECT_TRUE(h.traces().contains("has no chat 9"));
    play(R"([{"ID":"5","Name":"noSuchCommand","Body":"","Next":"True"},{"ID":"5","Name":"showSelectViewNoLimit","Body":"42","Next":""},
            {"ID":"2","Name":"ryo_a","Body":"still here","Next":""}])");
    EXPECT_EQ(phone->shouldNextTalk(), 1);  // the unknown command waits for a tap
    EXPECT_TRUE(h.traces().contains("unknown command \"noSuchCommand\""));
    EXPECT_EQ(phone->shouldNextTalk(), 1);  // no such choice: traced, waits
    EXPECT_TRUE(h.traces().contains("no choice 42"));
    EXPECT_EQ(phone->shouldNextTalk(), 1);
    EXPECT_EQ(cells(), 1);
}

TEST_F(PhoneTest, GotoNextRoomSetsTheRoomAndItsCharacters) {
    build();
    fo->setDayEvent(1);
    play(R"([{"ID":"5","Name":"gotoNextRoom","Body":"3","Next":""}])");
    phone->shouldNextTalk();
    EXPECT_EQ(pro->roomNo, 3);
    EXPECT_EQ(pro->charaBitInRoom, 65);
    EXPECT_TRUE(phone->isEvent);  // not ended: the room change takes the phone away
}

}  // namespace

namespace {

// In a room the scene ticks the shared choice view; the phone must not tick it again.
TEST_F(PhoneTest, TheSharedChoiceViewIsTickedOnceAFrameInARoom) {
    build();
    phone->tickSelectCon = false;
    select->startShowSelectView({"0", "Yes", "No"}, true);
    for (int i = 0; i < 60 && !select->isCounting(); ++i) {
        h.step();
        select->play_loop();
    }
    ASSERT_TRUE(select->isCounting());
    const int before = select->count();
    for (int i = 0; i < 10; ++i) {
        select->play_loop();  // the room's own tick
        phone->play_loop();
    }
    EXPECT_EQ(select->count() - before, 10);
}

}  // namespace
