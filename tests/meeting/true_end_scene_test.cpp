// The final meeting by taps on a small day-7 script: the time-limit card, the talk, a bad end
// shown on top and the way back with its music, the item popup, and the final fade leading to
// the true ending and the title; and a replay's end going back to the scene that waits.
#include <gtest/gtest.h>

#include <cmath>

#include "meeting/ENDScene.hpp"
#include "meeting/TrueEndScene.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/display/objects.hpp"
#include "support/scenes/scene_rig.hpp"
#include "system/SoundManager.hpp"

using scene_test::Rig;

namespace {

// The talk is played from top to bottom. Lines with ID 1 are spoken, those with ID 5 run the
// command in Name with Body as its argument. The first long test walks exactly this order: music,
// two lines, the popup for item 3, a line, the final fade. GameOver starts with an empty entry, so
// bad end 1 is found at index 1.
const char* kDay7 = R"({"Kaigi": {
  "Start": [
    {"ID": "5", "Name": "playBGM", "Body": "kaigi7", "Next": "True"},
    {"ID": "1", "Name": "Akane", "Body": "One more meeting.", "Next": ""},
    {"ID": "1", "Name": "Tsuru", "Body": "Let us try that again.", "Next": ""},
    {"ID": "5", "Name": "interceptShowGetItem", "Body": "3", "Next": ""},
    {"ID": "1", "Name": "Akane", "Body": "So that is how it was.", "Next": ""},
    {"ID": "5", "Name": "startFinalFadeIn", "Body": "", "Next": ""}
  ],
  "Selects": [], "Next": [], "Item": [], "Chara": [], "VS": [],
  "GameOver": [[], [[], ["The old story stays buried."], ["The Secret Kept"]]]
}})";

// The album's true-ending replay, added over the floor map.
TrueEndScene* replayOverTheFloor(Rig& rig) {
    // The floor map goes in first so that it waits below. The replay flag and day are set before
    // the scene is added, so they are there when it opens. The rig must already have TrueEndScene
    // registered.
    rig.go(SceneNames::FloorScene);
    rig.pro->isPlayingAlbum = true;
    rig.pro->albumPlayDay = 7;
    rig.add(SceneNames::TrueEndScene);
    return rig.current<TrueEndScene>();
}

// Both the final meeting and the ending are registered, because the tests pass from one to the
// other and back. The small script is given to the rig under the name of day 7's text.
class TrueEndSceneTest : public ::testing::Test {
protected:
    TrueEndSceneTest() : rig({}, {{"Day7.txt", kDay7}}) {
        rig.scene<TrueEndScene>(SceneNames::TrueEndScene);
        rig.scene<ENDScene>(SceneNames::ENDScene);
        rig.fo->setDayCount(7);
    }
    std::string body() { return static_cast<pf::TextField*>(rig.find("talkAriaAnime.talkAria.bodyText"))->text(); }
    // Waits until the talk takes a tap, then taps the talk area.
    void next(TrueEndScene* s) {
        TalkManager* t = s->talkManager();
        // A tap counts only when the talk is enabled, the line is fully written and the area can
        // be hit. textWrite is tested for null before it is used, since it may not exist yet.
        ASSERT_TRUE(rig.until([&] { return t->isEnabled && t->textWrite && !t->textWrite->isStart() && rig.hittable("talkAriaAnime.talkAria.talkAriaBackground"); }, 600));
        // The talk ignores taps for a number of frames, so one frame more than that is let pass.
        rig.h.step(TalkManager::TAP_DELAY_FRAMES + 1);
        ASSERT_TRUE(rig.tap("talkAriaAnime.talkAria.talkAriaBackground"));
    }
    // Waits without tapping, so a line found this way was reached by the talk itself or by what
    // the test did just before. Part of the line is enough.
    bool says(const std::string& line) {
        return rig.until([&] { return body().find(line) != std::string::npos; }, 600);
    }

    Rig rig;
};

TEST_F(TrueEndSceneTest, ABadEndOnTopComesBackWithItsMusicThenTheItemAndTheTrueEnding) {
    rig.go(SceneNames::TrueEndScene);
    auto* s = rig.current<TrueEndScene>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rig.fo->getItemVersion(7, 1), 2);
    EXPECT_NE(rig.find("backAnime.image.KaigiBack7"), nullptr) << rig.h.dumpTree();
    EXPECT_EQ(static_cast<pf::MovieClip*>(rig.find("timeLimitView.timeMC"))->currentFrame(), 6);
    // The final meeting's own card, not a day opening's.
    EXPECT_EQ(vt::captions(rig.find("timeLimitView.timeMC")), "Before the first bus: one hour");
    rig.h.step(8);
    rig.shot("final_meeting_card_640x960");
    ASSERT_TRUE(says("One more meeting."));
    rig.shot("final_meeting_640x960");
    EXPECT_EQ(rig.sound->sm->nowBGM, "kaigi7");

    // What the talk engine's addToBad does: the bad end over the waiting final meeting.
    rig.pro->endingStatus = EndingStatus::BADEND;
    rig.pro->badendNo = 1;
    rig.add(SceneNames::ENDScene, false);
    auto* end = rig.current<ENDScene>();
    ASSERT_NE(end, nullptr);
    EXPECT_NE(rig.find("badendImage.BadendImage7_1"), nullptr);
    EXPECT_EQ(rig.sound->sm->nowBGM, "badend1");
    ASSERT_TRUE(rig.until([&] { return !end->isTextStart; }, 2000));
    ASSERT_TRUE(rig.tap("tapAria"));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.current<TrueEndScene>(), s);
    EXPECT_EQ(rig.sound->sm->nowBGM, "kaigi7") << "the meeting's music plays again";
    ASSERT_TRUE(says("Let us try that again.")) << "the talk went on by one step without a tap";

    next(s);
    ASSERT_TRUE(rig.until([&] { return rig.find("getItemView.closeButton")->visible; }));
    EXPECT_EQ(rig.seenText("getItemView.itemTexts.itemTitleText"), "Child's letter");
    EXPECT_TRUE(rig.find("getItemView.image2")->visible) << "no adverts: the second picture";
    EXPECT_FALSE(rig.find("getItemView.adBack")->visible);
    rig.shot("final_meeting_item_640x960");
    ASSERT_TRUE(rig.tap("getItemView.closeButton"));
    ASSERT_TRUE(says("So that is how it was."));
    EXPECT_FALSE(s->talkManager()->isInterceptItem);

    next(s);
    ASSERT_TRUE(rig.until([&] { return rig.sc->currentClass() == "ENDScene" && !rig.sc->changing(); }, 1200));
    EXPECT_EQ(rig.pro->endingStatus, EndingStatus::TRUEEND);
    EXPECT_EQ(rig.sc->getTaikiScene(), static_cast<IFScene*>(s));
    ASSERT_TRUE(rig.until([&] { return rig.find("tapAria")->visible; }));
    ASSERT_TRUE(rig.tap("tapAria"));
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "TitleScene");
    EXPECT_EQ(rig.fo->getDayCount(), 7);
}

TEST_F(TrueEndSceneTest, TheEndOfATalkInAReplayGoesBackToTheSceneThatWaits) {
    auto* s = replayOverTheFloor(rig);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rig.fo->getItemVersion(7, 1), 2) << "written in a replay too";
    // The end of the talk is called directly, so the test does not depend on playing the script.
    // In a replay it resumes the waiting floor map, with no ending in between.
    s->finishTalk(TalkResult::TALK_END);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "FloorScene");
    EXPECT_EQ(rig.log.back(), "FloorScene._fukki");
    EXPECT_FALSE(rig.pro->isPlayingAlbum);
}

TEST_F(TrueEndSceneTest, ThePictureViewHidesItsBackingOnlyForTheNote) {
    rig.go(SceneNames::TrueEndScene);
    auto* s = rig.current<TrueEndScene>();
    // One ordinary picture and the single exception. Going from the first to the second also shows
    // that the backing is set at each opening.
    for (const char* name : {"Item7_1", "ItemB6_4"}) {
        s->startShowItem(name);
        const bool backs = std::string(name) != "ItemB6_4";
        EXPECT_EQ(rig.find("showItemView.itemAria.back1")->visible, backs) << name;
        EXPECT_EQ(rig.find("showItemView.itemAria.back2")->visible, backs) << name;
        s->closeShowItem();
        EXPECT_FALSE(rig.find("showItemView")->visible);
    }
}

}  // namespace

namespace {

// The meeting on a tall phone (saved with VELMORA_SHOTS).
TEST(TrueEndSceneScreens, TallDisplay) {
    vt::HarnessOptions o;
    o.device = pf::DeviceProfile::make("android", 1080, 1920);
    Rig rig(o, {{"Day7.txt", kDay7}});
    rig.scene<TrueEndScene>(SceneNames::TrueEndScene);
    rig.go(SceneNames::TrueEndScene);
    rig.h.step(8);
    rig.shot("final_meeting_card_1080x1920");
    ASSERT_TRUE(rig.until([&] {
        return static_cast<pf::TextField*>(rig.find("talkAriaAnime.talkAria.bodyText"))->text().find("One more") != std::string::npos;
    }, 600));
    EXPECT_TRUE(rig.hittable("talkAriaAnime.talkAria.talkAriaBackground"));
    // The used item goes up into the upper margin as the talk area goes down into the lower.
    EXPECT_EQ(rig.find("usingItemView")->y, -std::ceil((1920.0 * 640 / 1080 - 960) / 2));
    rig.shot("final_meeting_1080x1920");
}

// An album replay of the final meeting while the player's own game stands on day 3, whose
// item 1 is saved at another version: the evidence is judged by day 7, the day replayed.
const char* kDay7Evidence = R"({"Kaigi": {
  "Start": [
    {"ID": "1", "Name": "Akane", "Body": "Show us.", "Next": ""},
    {"ID": "5", "Name": "setSuceedItem", "Body": "1\\t2", "Next": "True"},
    {"ID": "5", "Name": "startShowItem", "Body": "1", "Next": ""},
    {"ID": "1", "Name": "Sora", "Body": "The guest book, as it is now.", "Next": ""}
  ],
  "Selects": [], "Next": [], "Chara": [], "VS": [], "GameOver": [],
  "Item": [[], [[{"ID": "1", "Name": "Akane", "Body": "That is not it.", "Next": ""}]]]
}})";

// The script asks for item 1 at version 2. Opening the final meeting puts day 7's item 1 at that
// version, while the player's day 3 holds version 1. Judged by day 7 the item is right and Sora
// answers; judged by day 3 it would be wrong and Akane would say so.
TEST(TrueEndSceneReplay, TheEvidenceIsJudgedByTheReplayedDay) {
    Rig rig({}, {{"Day7.txt", kDay7Evidence}});
    rig.scene<TrueEndScene>(SceneNames::TrueEndScene);
    rig.fo->setDayCount(3);
    // Saved before the replay opens, so the scene starts with the two days in conflict.
    rig.fo->setItemVersion(3, 1, 1);
    auto* s = replayOverTheFloor(rig);
    ASSERT_NE(s, nullptr);
    auto body = [&] { return static_cast<pf::TextField*>(rig.find("talkAriaAnime.talkAria.bodyText"))->text(); };
    ASSERT_TRUE(rig.until([&] { return body() == "Show us."; }, 600));
    TalkManager* t = s->talkManager();
    ASSERT_TRUE(rig.until([&] { return t->isEnabled && !t->textWrite->isStart(); }, 600));
    rig.h.step(TalkManager::TAP_DELAY_FRAMES + 1);
    // One tap is enough to reach the picker: the step that sets the right item passes by itself,
    // and the one after it opens the list.
    ASSERT_TRUE(rig.tap("talkAriaAnime.talkAria.talkAriaBackground"));
    ASSERT_TRUE(rig.until([&] { return rig.hittable("showItemAnime.showItemView.itemList.icon1"); }, 100));
    ASSERT_TRUE(rig.tap("showItemAnime.showItemView.itemList.icon1"));
    ASSERT_TRUE(rig.tap("showItemAnime.showItemView.itemDetail.decideButton"));
    // Waits for either answer, so a wrong judgement fails on the comparison below with its text
    // and not as a timeout.
    ASSERT_TRUE(rig.until([&] { return body() == "The guest book, as it is now." || body() == "That is not it."; }, 300));
    EXPECT_EQ(body(), "The guest book, as it is now.");
    // The replay used day 7 throughout without moving the player's own day.
    EXPECT_EQ(rig.fo->getDayCount(), 3);
}

}  // namespace

