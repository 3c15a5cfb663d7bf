// The meeting commands against fake controllers: the jumps and their bad-end guard, the bad
// ends' store writes and scene changes, the meter, the opinion choice, the pickers and the
// debate's use of the popup stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MeetingControllers.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/display/objects.hpp"
#include "support/talk/records.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {

using vt::clipWithStops;

// Stands in for the meter. The change is applied at once instead of being animated, and finishFunc
// is left for the test to fire, so a test can look at the talk while it is still waiting. From 50
// a pending -20 gives 30, and the clamp keeps the value within 0 to 100. pending is not cleared
// when it is applied, so a later 0 must have been written by a new setGiwakuDistance call.
struct FakeMeter : TalkGiwaku {
    int pending = 0;
    int starts = 0;
    void setGiwakuDistance(int v) override { pending = v; }
    void startChangeGiwakuAnime() override {
        ++starts;
        giwakuValue = std::clamp(giwakuValue + pending, 0, 100);
    }
};
// Only counts openings. The answer comes from the test through finishFunc, as it does for the item
// and witness fakes below, so the talk stays paused for as long as the test needs.
struct FakeIken : TalkIken {
    int opens = 0;
    void startShowIkenView() override { ++opens; }
};
struct FakeItem : TalkShowItem {
    int opens = 0;
    void startShowItemView() override { ++opens; }
};
struct FakeChara : TalkCharaSelect {
    int opens = 0;
    void startShowCharaSelect() override { ++opens; }
};
// Each call is kept as text with its three arguments, such as "intro 0,2,1" or "retry 0,2,1", so
// one comparison checks both which entry point was used and the argument order.
struct FakeVS : TalkVS {
    std::vector<std::string> calls;
    bool hidden = false;
    void startShowVSAnime(int a, int c, int s) override { calls.push_back(args("intro", a, c, s)); }
    void startVS() override { calls.push_back("roll"); }
    void retryVSAnime(int a, int c, int s) override { calls.push_back(args("retry", a, c, s)); }
    void hideVSView() override { hidden = true; }
    static std::string args(const char* w, int a, int c, int s) {
        return std::string(w) + " " + std::to_string(a) + "," + std::to_string(c) + "," + std::to_string(s);
    }
};

// Day 1 and day 3 meetings of our own: Next lists by number, bad ends 1 to 3.
constexpr const char* kDay = R"({"Kaigi": {
  "Start": [],
  "Next": [[], [{"ID": "1", "Name": "", "Body": "next1"}], [{"ID": "1", "Name": "", "Body": "next2"}]],
  "Selects": [[], [[{"ID": "1", "Name": "", "Body": "ignored"}], [{"ID": "1", "Name": "", "Body": "agree"}],
                   [{"ID": "1", "Name": "", "Body": "oppose"}], [{"ID": "1", "Name": "", "Body": "ignore"}]]],
  "Item": [[], [[{"ID": "1", "Name": "", "Body": "wrong item"}]]],
  "Chara": [[], [[], [{"ID": "1", "Name": "", "Body": "witness1"}], [{"ID": "1", "Name": "", "Body": "witness2"}]]],
  "VS": [],
  "GameOver": [[], [[{"ID": "1", "Name": "", "Body": "bad1"}]], [[{"ID": "1", "Name": "", "Body": "bad2"}]],
               [[{"ID": "1", "Name": "", "Body": "bad3"}]]]}})";

using vt::cmd;
using vt::line;
using vt::listOf;
// Two arguments or three joined by the script's separator.
std::string joined(std::initializer_list<int> v) {
    // The separator goes in front of each number except the first. The literal stands for two
    // backslashes and a t, which a JSON parse turns into one backslash and a t, not into a tab
    // character.
    std::string s;
    for (int x : v) s += (s.empty() ? "" : "\\\\t") + std::to_string(x);
    return s;
}

// Builds a talk manager with real text, save data, fade and popup objects, and with fakes for the
// views the player would answer. Member order matters: fo is built from data and pro, so both come
// before it, and tm comes after the controllers it points to, so it is destroyed before them.
struct Meeting : ::testing::Test {
    std::map<std::string, std::string> texts{{"Day1.txt", kDay}, {"Day3.txt", kDay}, {"Day7.txt", kDay}};
    // A name that is not in the map yields an empty JSON object instead of an error, so only the
    // days a test needs have to be listed.
    Pro pro{Pro::TextSource{[this](const std::string& n) {
                                auto it = texts.find(n);
                                return it == texts.end() ? std::string("{}") : it->second;
                            },
                            [] {}}};
    nlohmann::json data = nlohmann::json::object();
    MyFileObjectManager fo{data, [] {}, &pro};
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    // Each label sits one frame after a stop, so playing from a label runs to the next stop: frame
    // 2 to 5, 6 to 9, 10 to 13, 14 to 20. The tests recognise a move by its first frame. The fade
    // clip below follows the same pattern.
    std::shared_ptr<pf::MovieClip> talkAria = clipWithStops(
        20, {{"moveUpTalkAriaToTop", 2}, {"moveDownTalkAriaFromTop", 6}, {"moveUpTalkAria", 10}, {"moveDownTalkAria", 14}},
        {1, 5, 9, 13, 20});
    std::shared_ptr<pf::MovieClip> fadePop =
        clipWithStops(13, {{"fadeInBlack", 2}, {"fadeOutBlack", 5}, {"longFadeInBlack", 8}, {"finalFadeInBlack", 11}},
                      {1, 4, 7, 10, 13});
    std::shared_ptr<pf::MovieClip> meterClip = std::make_shared<pf::MovieClip>();
    std::shared_ptr<pf::Sprite> giveup = std::make_shared<pf::Sprite>();
    std::shared_ptr<pf::TextField> body = std::make_shared<pf::TextField>();
    std::shared_ptr<PopupView> popup = std::make_shared<PopupView>();
    std::unique_ptr<FadeController> fade;
    FakeMeter meter;
    FakeIken iken;
    FakeItem item;
    FakeChara chara;
    FakeVS vs;
    std::vector<std::string> sceneChanges;
    std::unique_ptr<TalkManager> tm;
    // The manager is given a pointer to the parsed list, so the list has to stay where it is. A
    // deque keeps references to its elements valid across push_back, which a vector would not.
    std::deque<Json> scripts;
    const Json* kaigi = nullptr;
    pf::TraceCapture traces;

    // Starts each test on day 1 with the meter at 50, away from both ends of its range, so the
    // guard at 100 stays out of play until a test asks for it. The list pointers lead into pro's
    // own copy of the day script, so they depend on pro staying alive.
    void SetUp() override {
        pro.setText1();
        pro.setText2();
        fo._ini();
        fo.setDayCount(1);
        scene->addChild(meterClip);
        scene->addChild(giveup);
        scene->addChild(talkAria);
        scene->addChild(popup);
        scene->addChild(fadePop);
        popup->_init(scene.get());
        fade = std::make_unique<FadeController>(fadePop.get(), scene.get());
        TalkServices s;
        s.foManager = &fo;
        s.pro = &pro;
        s.toSceneWithoutInter = [this](const std::string& n) { sceneChanges.push_back("to " + n); };
        s.addSceneWithoutInter = [this](const std::string& n) { sceneChanges.push_back("add " + n); };
        tm = std::make_unique<TalkManager>(body.get(), nullptr, nullptr, s);
        meter.giwakuValue = 50;
        meter.giwakuMeter = meterClip.get();
        kaigi = &pro.dayScript(1)["Kaigi"];
        tm->talkAriaAnime = talkAria.get();
        tm->fadeController = fade.get();
        tm->popupView = popup.get();
        tm->giveupButton = giveup.get();
        tm->giwakuController = &meter;
        tm->ikenController = &iken;
        tm->showItemController = &item;
        tm->charaSelectController = &chara;
        tm->vsController = &vs;
        tm->nextObjectArray = &(*kaigi)["Next"];
        tm->selectObjectArray = &(*kaigi)["Selects"];
        tm->itemTextObjectArray = &(*kaigi)["Item"];
        tm->charaSelectTextObject = &(*kaigi)["Chara"];
    }
    // The list is stored before its address is handed over, because a temporary would be gone by
    // the first tap.
    void play(const std::string& text) {
        scripts.push_back(Json::parse(text));
        tm->setTextObject(&scripts.back());
    }
    // One frame in fixed order: the clips advance, the talk loop runs, and only then do the
    // pending frame actions run. A callback fired by a frame action therefore comes after that
    // frame's talk step.
    void frame() {
        pf::MovieClip::advanceAll();
        tm->play_loop();
        pf::MovieClip::runAllPendingActions();
    }
    // Lets the current line finish, waits out the tap delay, then taps once and returns the
    // result. The limit of 300 frames keeps a writer that never finishes from hanging the test.
    // Tests that need a tap during a wait or a fade call shouldNextTalk directly.
    int tap() {
        for (int i = 0; i < 300 && tm->textWrite->isStart(); ++i) frame();
        for (int i = 0; i < TalkManager::TAP_DELAY_FRAMES; ++i) frame();
        return tm->shouldNextTalk();
    }
    // Fires a controller callback once. The member is emptied before the call, because the
    // callback may step the talk on to a command that installs a new one, and clearing afterwards
    // would erase it. Firing twice without a new callback fails the assertion, which leaves only
    // this helper and not the calling test.
    template <class F>
    static void call(F& f, auto... a) {
        ASSERT_TRUE(f);
        auto g = std::move(f);
        f = nullptr;
        g(a...);
    }
};

// For branchEventNo the arguments 2, 1, 2 mean: compare the day's event with 2, play Next list 1
// below it and list 2 from it on, so event 1 gives next1 and event 2 gives next2. For
// setBranchForItem 3, 1, 2 mean: list 1 if item 3 is held, otherwise list 2.
TEST_F(Meeting, JumpsFollowTheirArgumentsAndTheBadEndGuard) {
    struct Case {
        const char* what;
        int meterValue;
        bool withMeter;
        int event;
        int itemGot;
        std::string record;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"setNextObject", 50, true, 0, 0, cmd("setNextObject", "2"), "next2"},
        {"setNextObject at 100 plays bad end 2", 100, true, 0, 0, cmd("setNextObject", "2"), "bad2"},
        {"branchEventNo event above", 50, true, 1, 0, cmd("branchEventNo", joined({2, 1, 2}), false), "next1"},
        {"branchEventNo event reached", 50, true, 2, 0, cmd("branchEventNo", joined({2, 1, 2}), false), "next2"},
        {"branchEventNo at 100", 100, true, 0, 0, cmd("branchEventNo", joined({2, 1, 2}), false), "bad2"},
        {"branchEventNo without a meter compares only", 100, false, 0, 0, cmd("branchEventNo", joined({2, 1, 2}), false),
         "next1"},
        {"setBranchForItem got", 50, true, 0, 3, cmd("setBranchForItem", joined({3, 1, 2})), "next1"},
        {"setBranchForItem not got", 50, true, 0, 0, cmd("setBranchForItem", joined({3, 1, 2})), "next2"},
        // The guard stands in four commands only; the item branch is not one of them.
        {"setBranchForItem at 100 has no guard", 100, true, 0, 3, cmd("setBranchForItem", joined({3, 1, 2})), "next1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        meter.giwakuValue = c.meterValue;
        // With no controller there is no value to test, so the guard is skipped even though the
        // fake still holds 100, and event 0 is simply below 2.
        tm->giwakuController = c.withMeter ? &meter : nullptr;
        fo.setDayEvent(c.event);
        if (c.itemGot) fo.setItem(1, 1, 0, c.itemGot, 1);
        // setBadEndNo runs first in each case, so that a guard that fires has list 2 to play and
        // "bad2" can be told from the default.
        play(listOf({cmd("setBadEndNo", "2"), c.record}));
        // branchEventNo steps itself: its line comes inside the tap's step.
        EXPECT_EQ(tap(), c.record.find("branchEventNo") != std::string::npos ? TALK_WAITING : TALK_TEXT_SHOWN);
        EXPECT_EQ(tm->lastLine(), c.shown);
        // Clears the items and events this case saved. Item 3 would otherwise still be held in the
        // "not got" case, which expects the other branch.
        data = nlohmann::json::object();
        fo._ini();
        fo.setDayCount(1);
    }
}

// Four ways to miss: a Next number past the end, an item branch with one argument of three, a
// choice number with no entry, and a debate whose list is empty. The line after the command must
// not play in its place.
TEST_F(Meeting, ListsThatDoNotExistEndTheTalkWithATrace) {
    for (const std::string& rec : {cmd("setNextObject", "9"), cmd("setBranchForItem", "1"),
                                   cmd("showIkenView", "7", false), cmd("startShowVS", "0", false)}) {
        SCOPED_TRACE(rec);
        traces.clear();
        // This record is the last one in the loop, so the cleared controller does not reach
        // another case.
        if (rec.find("startShowVS") != std::string::npos) tm->vsController = nullptr;
        play(listOf({rec, line("never")}));
        int r = tap();
        // Some of these commands report a wait first. For them the end has to come on the second
        // tap at the latest.
        if (r == TALK_WAITING) r = tap();
        EXPECT_EQ(r, TALK_END);
        EXPECT_TRUE(traces.contains("the talk ends here"));
    }
}

TEST_F(Meeting, BadEndsStoreTheirIndexIgnoreTapsAndChangeSceneAfterTheFade) {
    struct Case {
        const char* what;
        int day;
        int number;
        bool album;
        std::string command;
        int index;
        std::string change;
    };
    const std::vector<Case> cases = {
        {"gotoBadEnd day 3 number 2", 3, 2, false, "gotoBadEnd", 8, "to ENDScene"},
        {"gotoBadEnd day 1 number 3", 1, 3, false, "gotoBadEnd", 3, "to ENDScene"},
        {"addToBad album day 7 number 1", 5, 1, true, "addToBad", 19, "add ENDScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sceneChanges.clear();
        fo.setDayCount(c.day);
        pro.isPlayingAlbum = c.album;
        pro.albumPlayDay = 7;
        pro.endingStatus = EndingStatus::NORMALEND;
        tm = std::make_unique<TalkManager>(body.get(), nullptr, nullptr, [&] {
            TalkServices s;
            s.foManager = &fo;
            s.pro = &pro;
            s.toSceneWithoutInter = [this](const std::string& n) { sceneChanges.push_back("to " + n); };
            s.addSceneWithoutInter = [this](const std::string& n) { sceneChanges.push_back("add " + n); };
            return s;
        }());
        tm->fadeController = fade.get();
        play(listOf({cmd("setBadEndNo", std::to_string(c.number)), cmd(c.command, "", false), line("after")}));
        EXPECT_EQ(tap(), TALK_WAITING);
        EXPECT_TRUE(fo.getBadEnd(c.index));
        EXPECT_EQ(pro.badendNo, c.number);
        // Taps during the fade step nothing: the meeting cannot be cleared while it is lost.
        for (int i = 0; i < 20 && sceneChanges.empty(); ++i) {
            EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED);
            frame();
        }
        EXPECT_EQ(sceneChanges, std::vector<std::string>{c.change});
        if (!c.album) {
            EXPECT_EQ(tap(), TALK_IGNORED);
        }
        EXPECT_EQ(pro.endingStatus, EndingStatus::BADEND);
        EXPECT_NE(tm->lastLine(), "after");
    }
}

TEST_F(Meeting, MeterChangesWaitForTheMeterAndReplyChoicesCarryTheirValue) {
    play(listOf({cmd("changeGiwaku", "-20", false), line("after fall")}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(meter.giwakuValue, 30);
    EXPECT_FALSE(tm->isEnabled);
    call(meter.finishFunc);
    EXPECT_TRUE(tm->isEnabled);
    EXPECT_EQ(tm->lastLine(), "after fall");

    // A reply's value becomes the meter's pending change; startChangeGiwaku applies it.
    auto view = std::make_shared<pf::MovieClip>();
    scene->addChild(view);
    MyClickManager clicks;
    SelectController select(view.get(), talkAria.get(), clicks, nullptr);
    tm->selectController = &select;
    play(R"([{"ID": "6", "Name": "Yes", "Body": "15"}, {"ID": "6", "Name": "No", "Body": "-5"},
             {"ID": "5", "Name": "showSelectView", "Body": "1", "Next": ""}])");
    EXPECT_EQ(tap(), TALK_WAITING);
    select.finishAnimationFunc("1");
    EXPECT_EQ(meter.pending, 15);
    play(listOf({cmd("startChangeGiwaku", "", false), line("after rise")}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(meter.giwakuValue, 45);
    call(meter.finishFunc);
    EXPECT_EQ(tm->lastLine(), "after rise");
    // A retried choice carries no change, and opens like the first: the skip button goes.
    auto skipClip = std::make_shared<pf::MovieClip>();
    scene->addChild(skipClip);
    AnimationController skipButton(scene.get(), skipClip.get());
    tm->skipButtonController = &skipButton;
    play(listOf({cmd("retrySelectWithLimit", "1", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_FALSE(skipClip->visible);
    select.finishAnimationFunc("2");
    EXPECT_EQ(meter.pending, 0);
    tm->skipButtonController = nullptr;
    // At 100 the retry is the bad-end list instead.
    meter.giwakuValue = 100;
    play(listOf({cmd("retrySelectWithLimit", "1", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->lastLine(), "bad1");
}

// The three meter commands neither wait nor stop the talk when there is no controller, so a single
// tap runs through them to the line.
TEST_F(Meeting, WithoutAMeterTheMeterCommandsAndTheOpinionDoNothingToIt) {
    tm->giwakuController = nullptr;
    play(listOf({cmd("changeGiwaku", "10"), cmd("startChangeGiwaku"), cmd("visibleGiwakuMater", "0"), line("on")}));
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->lastLine(), "on");
    EXPECT_TRUE(meterClip->visible);
    play(listOf({cmd("showIkenView", "1", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    // The give-up button belongs to the manager and is hidden all the same, while the meter clip
    // is reached through the controller and stays as it was.
    EXPECT_FALSE(giveup->visible);
    EXPECT_TRUE(meterClip->visible);
}

// Opening the opinion view plays the talk area's move from frame 2, and closing it plays the way
// back from frame 6. Answer 2 selects Selects[1][2], "oppose", since entry 0 of the group is not
// one of the answers. The list is only set up by the callback, so the line appears with the next
// tap.
TEST_F(Meeting, OpinionHidesTheMeterAndItsBranchStartsAtTheNextTap) {
    play(listOf({cmd("visibleGiwakuMater", "1"), cmd("showIkenView", "1", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(iken.opens, 1);
    EXPECT_FALSE(meterClip->visible);
    EXPECT_FALSE(giveup->visible);
    EXPECT_FALSE(tm->isEnabled);
    EXPECT_EQ(talkAria->currentFrame(), 2);
    call(iken.finishFunc, 2);
    EXPECT_TRUE(meterClip->visible);
    EXPECT_TRUE(giveup->visible);
    EXPECT_TRUE(tm->isEnabled);
    EXPECT_EQ(talkAria->currentFrame(), 6);
    EXPECT_NE(tm->lastLine(), "oppose");
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->lastLine(), "oppose");
}

// An expectation of "4" compares the item alone. One of 4 and 2 also needs saved version 2 for
// item 4, so the right item with version 1 saved is still wrong. A right answer goes on with the
// same list, while a wrong one switches to Item[1][0].
TEST_F(Meeting, EvidenceIsWrongUnlessTheItemAndItsExpectedVersionMatch) {
    struct Case {
        const char* what;
        std::string expected;
        int savedVersion;
        int presented;
        bool right;
    };
    const std::vector<Case> cases = {
        {"the item", "4", 0, 4, true},
        {"another item", "4", 0, 5, false},
        {"the item and version", joined({4, 2}), 2, 4, true},
        {"the item, other version saved", joined({4, 2}), 1, 4, false},
        {"another item, version right", joined({4, 2}), 2, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fo.setItemVersion(1, 4, c.savedVersion);
        play(listOf({cmd("setSuceedItem", c.expected), cmd("startShowItem", "1", false), line("right item")}));
        EXPECT_EQ(tap(), TALK_WAITING);
        EXPECT_FALSE(tm->isEnabled);
        call(item.finishFunc, c.presented);
        EXPECT_TRUE(tm->isEnabled);
        EXPECT_EQ(tm->lastLine(), c.right ? "right item" : "wrong item");
    }
    // The expectation stays set until the next one.
    play(listOf({cmd("startShowItem", "1", false), line("right item")}));
    EXPECT_EQ(tap(), TALK_WAITING);
    fo.setItemVersion(1, 4, 2);
    call(item.finishFunc, 4);
    EXPECT_EQ(tm->lastLine(), "right item");
}

// The picker has two callbacks: startFunc brings the talk area back, from frame 14, and finishFunc
// carries the choice. Witness 2 is Chara[1][2], entry 0 being empty. Unlike the opinion, the
// chosen list plays its first line inside the callback.
TEST_F(Meeting, WitnessPickerMovesTheTalkAreaAndPlaysTheChosenWitnessList) {
    play(listOf({cmd("startShowCharaSelect", "1", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(chara.opens, 1);
    EXPECT_EQ(talkAria->currentFrame(), 10);
    call(chara.startFunc);
    EXPECT_EQ(talkAria->currentFrame(), 14);
    call(chara.finishFunc, 2);
    EXPECT_EQ(tm->lastLine(), "witness2");
}

TEST_F(Meeting, DebatePushesTheTalkAreaWhenTheRollRunsOutAndARetryPopsOnlyThat) {
    // Both lists go into the deque before play adds more, and the pointers stay valid because
    // push_back does not move earlier elements.
    scripts.push_back(Json::parse(listOf({line("ran out")})));
    const Json* ranOut = &scripts.back();
    scripts.push_back(Json::parse(listOf({line("missed")})));
    const Json* missed = &scripts.back();
    auto other = std::make_shared<pf::MovieClip>();
    scene->addChild(other);
    // A foreign view is already on the stack, so a pop made without a matching push would show up
    // as a missing view.
    popup->pushNewView(other.get(), false);

    play(listOf({cmd("startShowVS", joined({0, 2, 1}), false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_FALSE(talkAria->visible);
    EXPECT_EQ(vs.calls.back(), "intro 0,2,1");
    call(vs.finishFunc, missed, false);  // a wrong bite pushes nothing
    EXPECT_TRUE(talkAria->visible);
    EXPECT_EQ(tm->lastLine(), "missed");
    play(listOf({cmd("retryShowVS", joined({0, 2, 1}), false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(popup->viewQueue.size(), 1u);  // the other view stays
    EXPECT_EQ(vs.calls.back(), "retry 0,2,1");

    call(vs.finishFunc, ranOut, true);
    // Running out of time pushes the talk area on top of the foreign view, which makes two.
    ASSERT_EQ(popup->viewQueue.size(), 2u);
    EXPECT_EQ(popup->viewQueue.back().get(), talkAria.get());
    EXPECT_EQ(tm->lastLine(), "ran out");
    // At 100 the retry takes the debate away and plays the bad end in the talk area, which
    // stays up on the stack where the player can tap through the lead-in.
    meter.giwakuValue = 100;
    play(listOf({cmd("retryShowVS", joined({0, 2, 1}), false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    ASSERT_EQ(popup->viewQueue.size(), 2u);
    EXPECT_EQ(popup->viewQueue.back().get(), talkAria.get());
    EXPECT_TRUE(talkAria->visible);
    EXPECT_TRUE(vs.hidden);
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->lastLine(), "bad1");
}

// The days differ: the present day is 3, the album replays day 1, and the two days' saved
// versions, events and items disagree, so a judgement by the wrong day shows.
TEST_F(Meeting, AReplayJudgesEvidenceEventsAndItemsByTheReplayedDay) {
    struct Case {
        const char* what;
        std::string records;
        int presented;  // 0: no picker
        // The two expected lines always differ, so a judgement by the wrong day cannot pass by
        // chance.
        std::string replayed, present;
    };
    const std::vector<Case> cases = {
        {"evidence with its version", listOf({cmd("setSuceedItem", joined({4, 2})), cmd("startShowItem", "1", false), line("right item")}),
         4, "right item", "wrong item"},
        {"branchEventNo", listOf({cmd("branchEventNo", joined({2, 1, 2}), false)}), 0, "next2", "next1"},
        {"setBranchForItem", listOf({cmd("setBranchForItem", joined({3, 1, 2}))}), 0, "next1", "next2"},
    };
    for (const auto& c : cases) {
        for (bool replay : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (replay ? " in a replay of day 1" : " on the present day 3"));
            // Day 1 gets event 3, version 2 of item 4, and item 3. Day 3 gets event 1, version 1,
            // and no item 3. Against 2, 1, 2 the event gives next2 on day 1 and next1 on day 3.
            // setDayEvent takes no day and writes to the one set last, so each setDayCount has to
            // come before it.
            data = nlohmann::json::object();
            fo._ini();
            fo.setDayCount(1);
            fo.setDayEvent(3);
            fo.setItemVersion(1, 4, 2);
            fo.setItem(1, 1, 0, 3, 1);
            fo.setDayCount(3);
            fo.setDayEvent(1);
            fo.setItemVersion(3, 4, 1);
            // Only this flag differs between the two runs. albumPlayDay is 1 in both and must not
            // count on the present day.
            pro.isPlayingAlbum = replay;
            pro.albumPlayDay = 1;
            play(c.records);
            EXPECT_EQ(tap(), c.presented || c.records.find("branchEventNo") != std::string::npos ? TALK_WAITING : TALK_TEXT_SHOWN);
            if (c.presented) call(item.finishFunc, c.presented);
            EXPECT_EQ(tm->lastLine(), replay ? c.replayed : c.present);
        }
    }
}

}  // namespace
