// Plays day 1's meeting of our story through the whole application, by taps through real hit
// testing: the save interlude, the cut-in and intro, the reply, opinion, evidence and witness,
// the clear card, the result and the move to the next day; a lost meeting and giving up.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "meeting/GameScene.hpp"
#include "meeting/GiwakuController.hpp"
#include "meeting/KaigiResultController.hpp"
#include "meeting/VSController.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "e2e/road_steps.hpp"
#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/TextManager.hpp"

namespace {

// Harness: 24 frames a second on a virtual clock; one tick advances every clip and then runs
// the frame handlers. Waits are "until (at most N ticks)" so they do not lean on that order.
// VELMORA_SHOTS=<folder> saves a picture of each screen on the way (VELMORA_SHOTS_ANDROID=1
// plays on a 1080 x 1920 phone instead), for a person to look at.
vt::HarnessOptions shotOptions() {
    vt::HarnessOptions o;
    if (std::getenv("VELMORA_SHOTS_ANDROID")) o.device = pf::DeviceProfile::make("android", 1080, 1920);
    return o;
}

struct Meeting : ::testing::Test, vt::Player, vt::MeetingSteps {
    Meeting() : vt::Player(shotOptions()), vt::MeetingSteps(static_cast<vt::Player&>(*this)) {}
    void shot(const std::string& name) {
        const char* dir = std::getenv("VELMORA_SHOTS");
        if (!dir) return;
        const std::string suffix = std::getenv("VELMORA_SHOTS_ANDROID") ? "_1080x1920" : "_640x960";
        // At the phone's own resolution, as the name says.
        const pf::DeviceProfile& d = h.runtime().device();
        pf::savePng(h.stage(), std::filesystem::path(dir) / (name + suffix + ".png"), d.screenWidth, d.screenHeight);
    }

    void SetUp() override { settle(); }
    MyFileObjectManager& fo() { return *main->foManager(); }
    nlohmann::json& data() { return main->so()->data; }
    // Day 1 with every item of the day collected, as the floor map leaves it.
    void readyFor(int day) {
        if (day > 1) {
            // The title queues the later days; its screen is not built here, so the test does.
            for (const char* f : {"Day2.txt", "Day3.txt", "Day4.txt", "Day5.txt"}) main->textManager()->addFile(f);
            ASSERT_TRUE(h.stepUntil([&] { return main->textManager()->isAllLoaded(); }, 100));
            main->pro()->setText2();
        }
        fo().setDayCount(day);
        fo().setStartingChapter(day, 2);
        for (int i = 1; i <= 4; ++i) fo().setItem(day, 0, i, i, 1);
        data()["op"] = 2;
        main->so()->flush();
    }
    void toMeeting(int day = 1, const char* firstLine = "Let us begin. Who ruined my book?") {
        readyFor(day);
        main->sceneController()->toScene("SaveScene", false);
        settle();
        ASSERT_EQ(main->sceneController()->currentClass(), "SaveScene");
        ASSERT_FALSE(part("startButton")->visible);
        ASSERT_TRUE(h.stepUntil([&] { return part("startButton")->visible; }, 100));
        shot("save_interlude");
        ASSERT_TRUE(tap("startButton"));
        settle();
        ASSERT_EQ(main->sceneController()->currentClass(), "GameScene");
        h.step(30);
        shot("meeting_cutin");
        // Cut-in, start card, intro: the first line comes by itself.
        ASSERT_TRUE(h.stepUntil([&] { return game()->talkManager()->lastLine() == firstLine; }, 400))
            << game()->talkManager()->lastLine();
    }
};

TEST_F(Meeting, Day1PerfectMeetingClearsWithTenHalfStarsAndMovesToDay2) {
    toMeeting();
    EXPECT_EQ(meter().giwakuValue, 50);
    // The line typed out, as a reader sees it.
    ASSERT_TRUE(h.stepUntil([&] { return !game()->talkManager()->textWrite->isStart(); }, 200));
    shot("meeting_talk");
    ASSERT_TRUE(talkUntil([&] { return openAt("selectView", 35); }));
    h.step(30);
    shot("meeting_reply");
    // The record button stays in sight beside the replies and takes a press at its middle:
    // the evidence can be looked at before answering.
    {
        pf::DisplayObject* record = part("recordButton");
        EXPECT_EQ(vt::sight::unseen(vt::sight::Frame(h.stage()), record), "");
        const pf::Rect b = record->getBounds(&h.stage());
        pf::DisplayObject* hit = nullptr;
        EXPECT_TRUE(vt::sight::reaches(h.stage(), *record, {b.x + b.width / 2, b.y + b.height / 2}, &hit))
            << (hit ? vt::sight::pathOf(hit) : "nothing");
    }
    reply(1);  // "No. I was in my room."
    h.step(30);
    shot("meeting_meter_fall");
    ASSERT_TRUE(talkUntil([&] { return openAt("ikenAnime", 36); }));
    shot("meeting_opinion");
    EXPECT_FALSE(part("giwakuMeter")->visible);
    // Nothing of the record button behind the opinion view shows through it as a ghost.
    {
        const vt::sight::Frame frame(h.stage());
        int drawn = 0;
        for (int i = 0; i < static_cast<int>(frame.items().size()); ++i)
            if (vt::sight::inside(frame.items()[i].owner, part("recordButton"))) {
                ++drawn;
                EXPECT_LT(frame.shows(i), 0.02) << vt::sight::pathOf(frame.items()[i].owner);
            }
        // A hidden or undrawn button would leave nothing to look at.
        EXPECT_GT(drawn, 0);
    }
    ASSERT_TRUE(tap("ikenAnime.select2.button"));  // oppose
    ASSERT_TRUE(talkUntil([&] { return openAt("showItemAnime", 10); }));
    shot("meeting_evidence");
    // The picker's panel leaves the give-up button and the meter whole: both stay up meanwhile.
    {
        const pf::Rect plate = part("showItemAnime.showItemView.plate")->getBounds(&h.stage());
        for (const char* p : {"giveupButton", "giwakuMeter"}) {
            ASSERT_TRUE(part(p)->visible) << p;
            EXPECT_TRUE(plate.intersected(part(p)->getBounds(&h.stage())).empty()) << p;
        }
        // and hides the talk area's share button wholly or not at all.
        const pf::Rect share = part("talkAriaAnime.talkAria.tweetButton")->getBounds(&h.stage());
        const pf::Rect under = share.intersected(plate);
        EXPECT_TRUE(under.empty() || under == share) << "share " << share.x << " to " << share.right() << ", panel to " << plate.right();
    }
    // The items' stand-in pictures name them at a size a player reads, shrunk as they are.
    {
        const vt::sight::Frame frame(h.stage());
        int names = 0;
        for (const vt::sight::Drawn& d : frame.items())
            if (d.kind == vt::sight::Drawn::Kind::Caption && vt::sight::inside(d.owner, part("showItemAnime.showItemView.itemList"))) {
                ++names;
                EXPECT_GE(d.size, 18) << d.text;
            }
        EXPECT_EQ(names, 4);
    }
    // Item pictures and empty slots are one size, with a gap between neighbours.
    {
        std::vector<pf::Rect> tiles;
        for (int i = 1; i <= 10; ++i)
            tiles.push_back(part("showItemAnime.showItemView.itemList.icon" + std::to_string(i))->getBounds(&h.stage()));
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_NEAR(tiles[i].width, tiles[0].width, 0.5) << "icon" << i + 1;
            EXPECT_NEAR(tiles[i].height, tiles[0].height, 0.5) << "icon" << i + 1;
            if (i % 5 != 4) {
                EXPECT_GE(tiles[i + 1].x - tiles[i].right(), 6) << "icon" << i + 1 << " and the next";
            }
        }
    }
    ASSERT_TRUE(tap("showItemAnime.showItemView.itemList.icon3"));  // Hinata's photo
    shot("meeting_evidence_detail");
    // The item's picture stands in the middle of the detail page.
    {
        const pf::Rect page = part("showItemAnime.showItemView.itemDetail")->getBounds(&h.stage());
        const pf::Rect icon = part("showItemAnime.showItemView.itemDetail.itemIcon")->getBounds(&h.stage());
        EXPECT_NEAR(icon.x + icon.width / 2, page.x + page.width / 2, 1);
    }
    EXPECT_EQ(seenText("showItemAnime.showItemView.itemDetail.titleText"), "Hinata's photo");
    ASSERT_TRUE(tap("showItemAnime.showItemView.itemDetail.decideButton"));
    ASSERT_TRUE(talkUntil([&] { return openAt("charaSelectAnime", 10); }));
    shot("meeting_witness");
    // The ring's title stands clear below the header bar.
    {
        const pf::Rect header = part("headerManager")->getBounds(&h.stage());
        const pf::Rect title = part("charaSelectAnime.charaSelectView.pickTitle")->getBounds(&h.stage());
        EXPECT_GE(title.y, header.bottom() + 2) << "title from " << title.y << ", header to " << header.bottom();
    }
    // The ring opens on Midori; the witness is Hinata.
    EXPECT_EQ(seenText("charaSelectAnime.charaSelectView.nameMC.nameText"), "Midori");
    witness("Hinata");
    ASSERT_TRUE(h.stepUntil([&] { return part("completeAnime")->visible; }, 300) ||
                talkUntil([&] { return part("completeAnime")->visible; }));
    h.step(70);
    shot("meeting_clear");
    // The card and its CLEAR! plate leave the dimmed Record and Share buttons whole.
    for (const char* card : {"completeAnime.charaImage", "completeAnime.clearPlate"})
        for (const char* button : {"recordButton", "talkAriaAnime.talkAria.tweetButton"}) {
            const pf::Rect c = part(card)->getBounds(&h.stage()), b = part(button)->getBounds(&h.stage());
            const pf::Rect both = c.intersected(b);
            EXPECT_TRUE(both.width < 1 || both.height < 1) << card << " covers " << button << " by " << both.width << " x " << both.height;
        }
    ASSERT_TRUE(talkUntil([&] { return part("resultPop")->visible; }));
    EXPECT_EQ(meter().giwakuValue, 0);
    EXPECT_EQ(meter().getMissCount(), 0);
    // The store is written at the clear.
    EXPECT_EQ(fo().getDayCount(), 2);
    EXPECT_TRUE(fo().getClearChapter(1));
    EXPECT_EQ(fo().getClearScore(1), (std::array<int, 2>{0, 100}));
    EXPECT_EQ(data()["review"], 1);
    ASSERT_TRUE(h.stepUntil([&] { return part("resultPop.nextButton")->visible; }, 400));
    EXPECT_EQ(seenText("resultPop.numberText1"), "100%");
    EXPECT_EQ(seenText("resultPop.numberText2"), "0%");
    EXPECT_EQ(game()->resultController()->starPositionNo, 10);
    h.step(20);
    EXPECT_DOUBLE_EQ(part("resultPop.starMask")->x, 449.2);
    shot("meeting_result");
    // The share text in our story's words (the desktop opens the share page with it).
    ASSERT_TRUE(tap("resultPop.tweetButton"));
    if (!std::getenv("VELMORA_SHOTS_ANDROID")) {
        ASSERT_FALSE(h.browserOpened().empty());
        EXPECT_NE(h.browserOpened().back().find("Meeting%20result%20Success%20rate%3A%20100%25%20Final%20suspicion%3A%200%25"),
                  std::string::npos)
            << h.browserOpened().back();
    }
    ASSERT_TRUE(tap("resultPop.nextButton"));
    settle();
    EXPECT_EQ(main->sceneController()->currentClass(), "StartScene");
}

TEST_F(Meeting, TheRecordButtonOpensTheEvidenceTabAlone) {
    toMeeting();
    ASSERT_TRUE(h.stepUntil([&] { return part("recordButton")->visible; }, 200));
    ASSERT_TRUE(tap("recordButton"));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("recordPop", 13); }, 100));
    h.step(2);
    shot("meeting_record_view");
    EXPECT_FALSE(part("recordPop.recordView.tabButton2")->visible);
    EXPECT_FALSE(part("recordPop.recordView.tabButton3")->visible);
    ASSERT_TRUE(tap("recordPop.recordView.itemView.itemButton3"));
    EXPECT_EQ(seenText("recordPop.recordView.itemView.itemDetail.titleText"), "Hinata's photo");
    // The arrows still turn to the other days' pages.
    ASSERT_TRUE(tap("recordPop.recordView.itemView.RArrowButton"));
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(part("recordPop.recordView.itemView.chapterTitle"))->currentFrame(), 2);
    ASSERT_TRUE(tap("recordPop.recordView.closeButton"));
    ASSERT_TRUE(h.stepUntil([&] { return !part("recordPop")->visible; }, 100));
    // The meeting goes on.
    reply(1);
}

// A line that never shows is reported once, and the talk is left there.
TEST_F(Meeting, AnUnseenLineIsReportedOnce) {
    toMeeting();
    const_cast<pf::TextField*>(game()->talkManager()->bodyField())->visible = false;
    bool reached = true;
    EXPECT_NONFATAL_FAILURE(reached = talkUntil([&] { return openAt("selectView", 35); }), "is not on the screen");
    EXPECT_FALSE(reached);
}

TEST_F(Meeting, TheHeaderOpensTheTalkLogAndTheSettings) {
    toMeeting();
    ASSERT_TRUE(part("headerManager")->visible);
    shot("meeting_header");
    ASSERT_TRUE(tap("headerManager.logButton"));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("logAnime", 13); }, 100));
    const std::string log = seenText("logAnime.logView.container.logText");
    EXPECT_NE(log.find("Who ruined my book?"), std::string::npos) << log;
    shot("meeting_log");
    ASSERT_TRUE(tap("logAnime.logView.closeButton"));
    ASSERT_TRUE(h.stepUntil([&] { return !part("popupView")->visible; }, 100));
    ASSERT_TRUE(tap("headerManager.settingButton"));
    auto* stack = dynamic_cast<PopupView*>(part("popupView"));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("settingViewAnime", 13) && stack->popupViewStatus == PopupViewStatus::SHOWING; }, 100));
    shot("meeting_settings");
    ASSERT_TRUE(tap("settingViewAnime.settingView.closeButton"));
    ASSERT_TRUE(h.stepUntil([&] { return !part("popupView")->visible && !part("settingViewAnime")->visible; }, 100));
    // The meeting goes on.
    reply(1);
}

TEST_F(Meeting, RepliesThatRaiseSuspicionLowerTheRateByTheFormula) {
    toMeeting();
    reply(2);    // "I can't remember" +10, then asked again
    reply(1);    // a retried reply carries no change
    opinion(1);  // agree: +10, asked again
    opinion(2);
    ASSERT_TRUE(talkUntil([&] { return openAt("showItemAnime", 10); }));
    ASSERT_TRUE(tap("showItemAnime.showItemView.itemList.icon3"));
    ASSERT_TRUE(tap("showItemAnime.showItemView.itemDetail.decideButton"));
    witness("Hinata");
    ASSERT_TRUE(talkUntil([&] { return part("resultPop")->visible; }));
    // 50 +10 +0 +10 -20 -10 -10 = 30, two rises: 100 - floor(200 / 9) = 78.
    EXPECT_EQ(meter().giwakuValue, 30);
    EXPECT_EQ(meter().getMissCount(), 2);
    EXPECT_EQ(fo().getClearScore(1), (std::array<int, 2>{30, 78}));
    ASSERT_TRUE(h.stepUntil([&] { return part("resultPop.nextButton")->visible; }, 400));
    // Total 148: ceil(148 / 20) - 1 = 7 half stars.
    EXPECT_EQ(game()->resultController()->starPositionNo, 7);
    EXPECT_DOUBLE_EQ(part("resultPop.starMask")->x, KaigiResultController::maskPositions[7]);
}

TEST_F(Meeting, ARepliesTimeOutAtTheLimitAndCountsAsSilence) {
    toMeeting();
    ASSERT_TRUE(talkUntil([&] { return part("selectView")->visible; }));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("selectView", 35); }, 100));
    // The time runs out 241 frames after the frame in which the opening ended.
    int frames = 0;
    while (clip("selectView")->currentFrame() == 35 && frames < 400) {
        h.step();
        ++frames;
    }
    // (One more when the view's stop is seen by its wait in the tick after it: the platform
    // runs frame actions and frame handlers in its own order.)
    EXPECT_GE(frames, SelectController::TIME_LIMIT + 1);
    EXPECT_LE(frames, SelectController::TIME_LIMIT + 2);
    ASSERT_TRUE(h.stepUntil([&] { return game()->talkManager()->lastLine() == "Silence says a lot."; }, 40));
    EXPECT_EQ(meter().giwakuValue, 50);  // a time-out carries no change of its own
}

TEST_F(Meeting, AReplyTappedHalfWayThroughItsTimeIsTaken) {
    toMeeting();
    ASSERT_TRUE(talkUntil([&] { return part("selectView")->visible; }));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("selectView", 35); }, 100));
    h.step(SelectController::TIME_LIMIT / 2);
    ASSERT_TRUE(tap("selectView.select2"));
    ASSERT_TRUE(h.stepUntil([&] { return !part("selectView")->visible; }, 100));
    ASSERT_TRUE(talkUntil([&] { return meter().giwakuValue == 60; })) << game()->talkManager()->lastLine();  // "I can't remember." +10
}

TEST_F(Meeting, SuspicionAt100IsABadEndStoredForDay1WithTheDayUnchanged) {
    toMeeting();
    reply(3);  // "Does it matter?" +20: 70
    for (int i = 0; i < 3; ++i) opinion(1);  // agree: 80, 90, 100, then the jump plays bad end 1
    ASSERT_TRUE(talkUntil([&] { return part("fadeInOutPop") && part("fadeInOutPop")->visible; }));
    // Taps during the fade reach the overlay and step nothing: the meeting is not cleared.
    const std::string shown = game()->talkManager()->lastLine();
    for (int i = 0; i < 10 && main->sceneController()->currentClass() == "GameScene"; ++i) {
        // A press by point, not the player's: the overlay that takes it is still clear as the
        // fade begins (what shows there is the talk area under it).
        h.tapAt(320, 820);
        h.step(4);
    }
    EXPECT_EQ(game() ? game()->talkManager()->lastLine() : shown, shown);
    ASSERT_TRUE(h.stepUntil([&] { return main->sceneController()->currentClass() == "ENDScene"; }, 400));
    settle();
    EXPECT_TRUE(fo().getBadEnd(1));
    EXPECT_EQ(fo().getDayCount(), 1);
    EXPECT_FALSE(fo().getClearChapter(1));
    EXPECT_EQ(main->pro()->badendNo, 1);
    // The ending scene's bad end: a tap on its story text brings the title strip, whose close
    // button leads back to the floor map of the same day.
    ASSERT_TRUE(h.stepUntil([&] { return !main->sceneController()->curtain().parent(); }, 400));
    for (int i = 0; i < 60 && !part("closeButton")->visible; ++i) {
        h.step(12);
        if (part("tapAria")->visible && hittable(scenePath() + ".tapAria")) tap("tapAria");
    }
    ASSERT_TRUE(h.stepUntil([&] { return part("closeButton")->visible; }, 400));
    shot("bad_end");
    ASSERT_TRUE(tap("closeButton"));
    settle();
    ASSERT_EQ(main->sceneController()->currentClass(), "FloorScene");
    EXPECT_EQ(fo().getDayCount(), 1);
    EXPECT_TRUE(fo().getBadEnd(1));
}

TEST_F(Meeting, GivingUpSavesNothingAndRetryLeadsBackToTheFloor) {
    toMeeting();
    const nlohmann::json before = data();
    reply(2);
    ASSERT_TRUE(h.stepUntil([&] { return part("giveupButton")->visible; }, 100));
    ASSERT_TRUE(tap("giveupButton"));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("giveUpAnime", 10); }, 60));
    shot("meeting_giveup_popup");
    ASSERT_TRUE(tap("giveUpAnime.giveUpView.giveUpButton"));
    settle();
    ASSERT_EQ(main->sceneController()->currentClass(), "GameOverScene");
    ASSERT_TRUE(h.stepUntil([&] { return part("retyrButton")->visible; }, 200));
    shot("giveup_screen");
    ASSERT_TRUE(tap("retyrButton"));
    settle();
    EXPECT_EQ(main->sceneController()->currentClass(), "FloorScene");
    // Only the talk log (lines read) grows; no progress of the meeting is kept. The floor map
    // writes its own tutorial and chat marks as it starts.
    nlohmann::json after = data();
    nlohmann::json b = before;
    for (const char* k : {"lastAppData", "talkLog", "isAllItemTutorial", "isUnreadWhite", "lineEvent"}) {
        after.erase(k);
        b.erase(k);
    }
    EXPECT_EQ(after, b) << nlohmann::json::diff(b, after).dump();
}

TEST_F(Meeting, Day2DebateBiteOnTheRightExchangeThenEvidenceClears) {
    toMeeting(2, "Don't look at me. I was in the lobby.");
    auto* vs = game()->vsController();
    ASSERT_TRUE(talkUntil([&] { return vs->vsTextRollCon() && part("vsStart4")->visible && part("biteButton")->visible; }));
    ASSERT_TRUE(h.stepUntil([&] { return vs->vsTextRollCon()->getTalkNo() == 2 && part("biteButton")->visible; }, 600));
    h.step(30);
    shot("meeting_debate");
    // The opponent's pictures, statements and marks leave the meter, the give-up button and the
    // record button whole; the record button also where a tall phone moves it (89 px lower).
    {
        auto* opponent = dynamic_cast<pf::DisplayObjectContainer*>(part("vsStart4"))->getChildAt(1);
        ASSERT_NE(opponent, nullptr);
        for (auto [kept, lower] : {std::pair{"giwakuMeter", 0}, {"giveupButton", 0}, {"recordButton", 0}, {"recordButton", 89}}) {
            pf::Rect k = part(kept)->getBounds(&h.stage());
            k.y += lower;
            for (int i = 0; i < static_cast<pf::DisplayObjectContainer*>(opponent)->numChildren(); ++i) {
                const pf::Rect c = static_cast<pf::DisplayObjectContainer*>(opponent)->getChildAt(i)->getBounds(&h.stage());
                EXPECT_TRUE(c.intersected(k).empty()) << kept << " (" << lower << " px lower) under child " << i << " at " << c.x << "," << c.y;
            }
        }
    }
    ASSERT_TRUE(tap("biteButton"));
    h.step(10);
    shot("meeting_bite");
    ASSERT_TRUE(talkUntil([&] { return openAt("showItemAnime", 10); }));
    EXPECT_EQ(meter().giwakuValue, 30);  // 60 - 30 for the right bite
    ASSERT_TRUE(tap("showItemAnime.showItemView.itemList.icon4"));
    ASSERT_TRUE(tap("showItemAnime.showItemView.itemDetail.decideButton"));
    ASSERT_TRUE(talkUntil([&] { return part("resultPop")->visible; }));
    EXPECT_EQ(fo().getClearScore(2), (std::array<int, 2>{0, 100}));
    EXPECT_EQ(fo().getDayCount(), 3);
}

TEST_F(Meeting, TheGiveUpPopupHoldsTheReplyCountdown) {
    toMeeting();
    ASSERT_TRUE(talkUntil([&] { return part("selectView")->visible; }));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("selectView", 35); }, 100));
    h.step(100);
    ASSERT_TRUE(tap("giveupButton"));
    ASSERT_TRUE(h.stepUntil([&] { return openAt("giveUpAnime", 10); }, 60));
    h.step(400);  // far past the limit: the reply is still open
    EXPECT_EQ(clip("selectView")->currentFrame(), 35);
    ASSERT_TRUE(tap("giveUpAnime.giveUpView.continueButton"));
    int frames = 0;
    while (clip("selectView")->currentFrame() == 35 && frames < 400) {
        h.step();
        ++frames;
    }
    // The rest of the time, less the frames of the taps and the popup's opening and closing.
    EXPECT_GT(frames, 100);
    EXPECT_LT(frames, 141);
}

TEST_F(Meeting, AReadMeetingOffersTheSkipWhichStopsAtTheReplyChoice) {
    readyFor(1);
    fo().setReadTalk(1, 2);  // the meeting was read before
    main->sceneController()->toScene("GameScene", false);
    settle();
    ASSERT_TRUE(h.stepUntil([&] { return part("skipButton")->visible && game()->talkManager()->isEnabled; }, 600));
    ASSERT_TRUE(tap("skipButton"));
    EXPECT_TRUE(game()->talkManager()->getSkip());
    // The skip runs by itself to the timed reply, which cancels it.
    ASSERT_TRUE(h.stepUntil([&] { return openAt("selectView", 35); }, 600));
    EXPECT_FALSE(game()->talkManager()->getSkip());
    EXPECT_EQ(game()->talkManager()->lastLine(), "Were you in the bath at ten?");
}

// The clear's store writes, as the scene makes them when its talk ends.
TEST_F(Meeting, ClearingWritesTheDayAndTheEndingRoute) {
    struct Case {
        const char* what;
        int day;
        std::function<void()> before;
        int dayAfter;
        int firstClear;
        bool ending1, ending2;
        int review;
    };
    auto perfect = [&] {
        for (int d = 1; d <= 4; ++d) fo().setClearScore(d, 0, 0);
        fo().setTrueRoot(4);
    };
    const std::vector<Case> cases = {
        {"day 1 asks for a review once", 1, [&] { data()["review"] = 0; }, 2, 0, false, false, 1},
        {"day 1 with the review answered", 1, [&] { data()["review"] = 2; }, 2, 0, false, false, 2},
        {"first day-5 clear is the normal ending", 5, perfect, 6, 1, true, false, 0},
        {"a later perfect day-5 clear opens the final meeting", 5, [&] { perfect(); fo().setEnding(1); }, 7, 0, true, true, 0},
        {"true route at 3 is the normal ending", 5, [&] { perfect(); fo().setEnding(1); fo().setTrueRoot(3); }, 6, 1, true, false, 0},
        {"one day short of perfect is the normal ending", 5,
         [&] { perfect(); fo().setEnding(1); data()["clearScores"][2] = nlohmann::json::array({1, 100}); }, 6, 1, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fo()._ini();
        data()["review"] = 0;
        readyFor(c.day);
        c.before();
        main->sceneController()->toScene("GameScene", false);
        settle();
        ASSERT_NE(game(), nullptr);
        game()->finishTalk(TalkResult::TALK_END);
        EXPECT_EQ(fo().getDayCount(), c.dayAfter);
        EXPECT_TRUE(fo().getClearChapter(c.day));
        EXPECT_EQ(fo().getFirstClear(), c.firstClear);
        EXPECT_EQ(fo().getEnding(1), c.ending1);
        EXPECT_EQ(fo().getEnding(2), c.ending2);
        if (c.day == 1) {
            EXPECT_EQ(data()["review"], c.review);
        }
        // The meter's start value with no rise: the stored score of the day.
        EXPECT_EQ(fo().getClearScore(c.day), (std::array<int, 2>{Pro::giwakuStartValue[c.day], 100}));
    }
}

}  // namespace
