// The talk engine's commands on their main paths, the branch commands on each branch, and the
// guards for bodies that name nothing (negative or out-of-range indexes).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/display/objects.hpp"
#include "support/talk/records.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {

using vt::clipWithStops;

// The name matters because clips are looked up by it, as picture() does with "image" and "image2".
std::shared_ptr<pf::Sprite> sprite(const char* name) {
    auto s = std::make_shared<pf::Sprite>();
    s->name = name;
    return s;
}

// Runs a real TalkManager over hand-made clips, with no stage or harness. Nothing moves unless a
// test calls frame(), directly or through settle(), tap() or toEnd(), so frames can be counted
// exactly.
struct Commands : ::testing::Test {
    nlohmann::json data = nlohmann::json::object();
    Pro pro;
    MyFileObjectManager fo{data, [] {}, &pro};
    pf::Library lib;
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    std::shared_ptr<pf::MovieClip> talkAria = std::make_shared<pf::MovieClip>();
    std::shared_ptr<pf::TextField> body = std::make_shared<pf::TextField>();
    std::shared_ptr<pf::TextField> name = std::make_shared<pf::TextField>();
    // The map gives each label its frame and the last list holds the stop frames. Frame 1 is the
    // resting place, and each fade runs three frames to the next stop: fadeInBlack goes from 2 to
    // 4, finalFadeInBlack from 11 to 13.
    std::shared_ptr<pf::MovieClip> fadePop =
        clipWithStops(13, {{"fadeInBlack", 2}, {"fadeOutBlack", 5}, {"longFadeInBlack", 8}, {"finalFadeInBlack", 11}},
                      {1, 4, 7, 10, 13});
    // Same layout as the fade clip, but with uneven lengths: moveLeftBack stops after 5 and 6,
    // fallBack runs from 9 to 12.
    std::shared_ptr<pf::MovieClip> back =
        clipWithStops(12, {{"transitionFadeBack", 2}, {"moveLeftBack", 5}, {"moveRightBack", 7}, {"fallBack", 9}},
                      {1, 4, 6, 8, 12});
    std::shared_ptr<pf::Sprite> title = sprite("title");
    std::unique_ptr<FadeController> fade;
    std::unique_ptr<AnimationController> backController;
    std::unique_ptr<TalkManager> tm;
    // A deque, because push_back leaves the existing elements where they are. The manager is given
    // pointers to these scripts, and a vector could move them when it grows.
    std::deque<Json> scripts;
    pf::TraceCapture traces;

    void SetUp() override {
        fo._ini();
        // The class names the tests put into command bodies. picture() later reads them back from
        // the sprites made from them.
        lib.loadText(R"({"PicA": {"kind": "sprite"}, "PicB": {"kind": "sprite"}, "BlackBackground": {"kind": "sprite"}})",
                     "test");
        // image2 is added first and so lies beneath image.
        back->addChild(sprite("image2"));
        back->addChild(sprite("image"));
        scene->addChild(back);
        scene->addChild(talkAria);
        scene->addChild(fadePop);
        fade = std::make_unique<FadeController>(fadePop.get(), scene.get());
        backController = std::make_unique<AnimationController>(scene.get(), back.get());
        TalkServices s;
        s.foManager = &fo;
        s.pro = &pro;
        s.library = &lib;
        tm = std::make_unique<TalkManager>(body.get(), name.get(), nullptr, s);
        tm->talkAriaAnime = talkAria.get();
        tm->fadeController = fade.get();
        tm->backgroundAnime = back.get();
        tm->backgroundController = backController.get();
        // The title is not in the scene; the tests look at its visible flag alone.
        tm->titleAnime = title.get();
    }
    // Parses a script and keeps it for the whole test, so the returned pointer stays valid after
    // later calls.
    const Json* keep(const std::string& text) {
        scripts.push_back(Json::parse(text));
        return &scripts.back();
    }
    void play(const std::string& text) { tm->setTextObject(keep(text)); }
    // One frame in a fixed order: the clips advance first, so play_loop sees the frames they have
    // just reached, and queued frame actions run last.
    void frame() {
        pf::MovieClip::advanceAll();
        tm->play_loop();
        pf::MovieClip::runAllPendingActions();
    }
    // Waits until taps are on and the text has finished writing, at most 300 frames so that a
    // stuck talk fails instead of hanging. The extra frames then carry the test past the tap
    // delay, so the next tap counts.
    void settle() {
        for (int i = 0; i < 300 && (!tm->isEnabled || tm->textWrite->isStart()); ++i) frame();
        for (int i = 0; i < TalkManager::TAP_DELAY_FRAMES; ++i) frame();
    }
    // Settles before tapping. Tests that expect a tap to be refused call shouldNextTalk() directly
    // instead.
    int tap() {
        settle();
        return tm->shouldNextTalk();
    }
    // Steps until the list ends; the end result.
    int toEnd() {
        // Four results mean that the talk is still going; any other one ends the loop and is
        // returned. A list that has not ended after 50 taps gives -1.
        for (int i = 0; i < 50; ++i) {
            int r = tap();
            if (r != TALK_TEXT_SHOWN && r != TALK_TEXT_COMPLETED && r != TALK_WAITING && r != TALK_IGNORED) return r;
        }
        return -1;
    }
    // Joins the class names of the holder's children in child order, lowest first: PicA added over
    // PicB reads "PicB,PicA". An empty holder gives an empty string.
    std::string picture(const char* holder) {
        auto* h = back->findAs<pf::DisplayObjectContainer>(holder);
        std::string out;
        for (auto& c : h->children()) out += (out.empty() ? "" : ",") + c->className;
        return out;
    }
};

using vt::cmd;
using vt::line;
using vt::listOf;

// --- story, item and room commands --------------------------------------------------------

TEST_F(Commands, StoryItemAndRoomCommandsOnTheirMainPath) {
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<std::string> records;
        int result;
        std::function<void()> check;
    };
    // The cases run in order on one fixture, so state carries over: "part again" ends with
    // TALK_END because the case before it has already added part 1. The four backslashes in a body
    // become two in the JSON text and one after parsing, which leaves the two-character separator,
    // a backslash and a t.
    const std::vector<Case> cases = {
        {"increaseEvent raises", [&] { fo.setDayEvent(2); }, {cmd("increaseEvent", "3")}, TALK_NEXT_EVENT,
         [&] { EXPECT_EQ(fo.getDayEvent(), 3); }},
        {"increaseEvent never lowers", [&] { fo.setDayEvent(4); }, {cmd("increaseEvent", "4")}, TALK_END,
         [&] { EXPECT_EQ(fo.getDayEvent(), 4); }},
        {"increaseLineEvent marks the private chat", [&] { fo.setLineEvent(1); }, {cmd("increaseLineEvent", "2")},
         TALK_END, [&] {
             EXPECT_EQ(fo.getLineEvent(), 2);
             EXPECT_EQ(fo.getIsUnreadWhite(), 2);
         }},
        {"increaseItumenEvent marks the group chat", [] {}, {cmd("increaseItumenEvent", "1")}, TALK_END, [&] {
             EXPECT_EQ(fo.getItumenLineEvent(), 1);
             // The unread mark is 2 here as well, although the event number is 1, so the mark is
             // not a copy of the number.
             EXPECT_EQ(fo.getIsUnreadMem(), 2);
         }},
        {"addMultiEvent part accepted", [&] { fo.setDayEvent(2); }, {cmd("addMultiEvent", "4\\\\t1\\\\t11")},
         TALK_NEXT_EVENT, [&] { EXPECT_EQ(tm->lastMultiEventNo, 1); }},
        {"addMultiEvent part again", [] {}, {cmd("addMultiEvent", "4\\\\t1\\\\t11")}, TALK_END,
         [&] { EXPECT_EQ(tm->lastMultiEventNo, 1); }},
        {"setTrueRoot never lowers", [&] { fo.setTrueRoot(3); }, {cmd("setTrueRoot", "2"), cmd("setTrueRoot", "4")},
         TALK_END, [&] { EXPECT_EQ(fo.getTrueRoot(), 4); }},
        {"room flags", [] {}, {cmd("exitRoom"), cmd("reloadRoom"), cmd("emptyRoom")}, TALK_EMPTY_ROOM, [&] {
             // exitRoom and reloadRoom set their flags without ending the list, so the result
             // comes from emptyRoom.
             EXPECT_TRUE(tm->isExitRoom);
             EXPECT_TRUE(tm->isReload);
         }},
        {"two items: the first is reported", [] {}, {cmd("getItem", "2"), cmd("getItem", "4\\\\t2")}, TALK_GET_ITEM,
         [&] {
             EXPECT_EQ(tm->gettingItemNo, "2");
             // The second item keeps its whole body, separator included.
             EXPECT_EQ(tm->secondItemNo(), "4\\t2");
         }},
        {"intercept shows the first, reports the second", [] {},
         {cmd("getItem", "2"), cmd("getItem", "4"), cmd("interceptShowGetItem", "2", false)}, TALK_GET_ITEM, [&] {
             EXPECT_TRUE(tm->isInterceptItem);
             // Item 2 has gone to interceptFunc, so the one left to report is 4.
             EXPECT_EQ(tm->gettingItemNo, "4");
         }},
        {"intercept alone reports no empty item", [] {}, {cmd("interceptShowGetItem", "7", false)}, TALK_END,
         [&] { EXPECT_TRUE(tm->gettingItemNo.empty()); }},
        {"gotoNextScene names no scene", [] {}, {cmd("gotoNextScene", "Nowhere")}, TALK_END,
         [&] { EXPECT_TRUE(traces.contains("is no scene")); }},
    };
    // Filled across all cases and checked after the loop: one entry for each of the two cases that
    // intercept.
    std::vector<std::string> intercepted;
    tm->interceptFunc = [&](const std::string& item) { intercepted.push_back(item); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        std::string s = "[";
        // Until the first record is added the string holds just the bracket, so size() > 1 decides
        // whether a comma is due.
        for (auto& r : c.records) s += (s.size() > 1 ? "," : "") + r;
        play(s + "]");
        EXPECT_EQ(toEnd(), c.result);
        c.check();
    }
    EXPECT_EQ(intercepted, (std::vector<std::string>{"2", "7"}));
}

// A scene that set no fade overlay is told which command needed it, and a final fade still
// ends the scene's story instead of leaving it waiting for a finish that never comes.
class MissingFadeOverlay : public Commands, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingFadeOverlay, TracesTheCommandAndAFinalFadeStillFinishes) {
    const std::string command = GetParam();
    // Taken away after SetUp, so every other service is still in place and the missing overlay is
    // the sole cause of the trace.
    tm->fadeController = nullptr;
    int finished = 0;
    tm->finishFinalAnimation = [&] { ++finished; };
    play(listOf({cmd(command, "PicA", false)}));
    tap();
    EXPECT_TRUE(traces.contains(command + " without a fade overlay"));
    // rfind with position 0 tests for a prefix. The two startFinal commands must finish exactly
    // once, and the other fades must not end the story.
    EXPECT_EQ(finished, command.rfind("startFinal", 0) == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Fades, MissingFadeOverlay,
                         ::testing::Values("changeBackgroundImageFadeIn", "changeBackgroundImageLongFadeIn",
                                           "changeBackgroundImageFadeOut", "addBackgroundImageFadeIn",
                                           "removeBackgroundImageFadeOut", "startFadeIn", "startFadeOut",
                                           "startFadeInOut", "startFinalFadeIn", "startFinalLongFadeIn"),
                         [](const auto& info) { return std::string(info.param); });

// An album replay of day 2 while the player is on day 4: the read mark is day 2's, and no
// progress of day 4 (or the true route) moves.
TEST_F(Commands, AReplayReadsTheReplayedDayAndMovesNoProgress) {
    // The player's own state is day 4, event 1, chat 1. The replayed day is 2, so a mark or a
    // counter written to the wrong day shows up.
    fo.setDayCount(4);
    fo.setDayEvent(1);
    fo.setLineEvent(1);
    pro.isPlayingAlbum = true;
    pro.albumPlayDay = 2;
    play(listOf({cmd("setReadTalk", "1"), line("replayed"), cmd("increaseEvent", "3"), cmd("increaseLineEvent", "2"),
                 cmd("increaseItumenEvent", "1"), cmd("setTrueRoot", "2"), cmd("addMultiEvent", "4\\\\t1\\\\t11")}));
    // Outside a replay, increaseEvent from 1 to 3 would give TALK_NEXT_EVENT, as the second half
    // of this test shows.
    EXPECT_EQ(toEnd(), TALK_END);
    EXPECT_TRUE(fo.getTalkLog().empty()) << "the player's talk log keeps only their own game";
    EXPECT_TRUE(fo.getReadTalk(2, 1));
    EXPECT_FALSE(fo.getReadTalk(4, 1));
    EXPECT_EQ(fo.getDayEvent(), 1);
    EXPECT_EQ(fo.getLineEvent(), 1);
    EXPECT_EQ(fo.getItumenLineEvent(), 0);
    EXPECT_EQ(fo.getTrueRoot(), 0);
    EXPECT_TRUE(traces.contains("increaseEvent moves no progress in an album replay"));

    // Played normally, the same list moves the player's day on.
    pro.isPlayingAlbum = false;
    play(listOf({cmd("setReadTalk", "1"), line("played"), cmd("increaseEvent", "3")}));
    EXPECT_EQ(toEnd(), TALK_NEXT_EVENT);
    EXPECT_TRUE(fo.getReadTalk(4, 1));
    EXPECT_EQ(fo.getDayEvent(), 3);
    EXPECT_EQ(fo.getTalkLog().size(), 1u);

    // A scene that knows it is replayed (the opening has no day of its own) switches the log off.
    play(listOf({line("opening")}));
    // Can be set after play(), because the line is not shown, and so not logged, until toEnd()
    // taps.
    tm->keepsTalkLog = false;
    toEnd();
    EXPECT_EQ(fo.getTalkLog().size(), 1u);
}

TEST_F(Commands, ReloadRoomReadsTheCharactersOfTheRoomAtTheEvent) {
    // Within a room the entries are keyed by event number, and a value may be a text or a number:
    // event 1 reads "5" as 5 and event 2 reads 12. Event 3 has no entry and gives 0.
    Pro::Json day0 = Pro::Json::parse(R"({"CharaInRoom": [{"": "bath", "1": "5", "2": 12}]})");
    const_cast<Pro::Json&>(pro.ObjectDayCount0) = day0;
    pro.roomNo = 0;
    // Only the first element needs its type written out; the others are converted to it.
    for (auto [event, bits] : {std::pair{1, 5}, {2, 12}, {3, 0}}) {
        fo.setDayEvent(event);
        play(listOf({cmd("reloadRoom")}));
        toEnd();
        EXPECT_EQ(pro.charaBitInRoom, bits) << "event " << event;
    }
}

// --- branches ---------------------------------------------------------------------------------

TEST_F(Commands, SelectorsAndItemAndTrueRouteBranches) {
    // Both selector commands take their branch from the array after the record, but count
    // different things: this one compares the day event with its thresholds, the LINE one below
    // compares the chat event.
    const std::string selector = R"([{"ID": "5", "Name": "assignTalkObject", "Body": "6\\t7\\t30", "Next": "True"},
        [[{"ID": "1", "Name": "", "Body": "a0"}], [{"ID": "1", "Name": "", "Body": "a1"}],
         [{"ID": "1", "Name": "", "Body": "a2"}]]])";
    const std::string forLine = R"([{"ID": "5", "Name": "assignTalkObjectForLINE", "Body": "1\\t30", "Next": 1},
        [[{"ID": "1", "Name": "", "Body": "l0"}], [{"ID": "1", "Name": "", "Body": "l1"}]]])";
    // Here the branches sit in the record's own Other array and the item's state is the index: 0
    // when not got, 1 when got, and 2 at version 2.
    const std::string forItem = R"([{"ID": "5", "Name": "assignTalkObjectForItem", "Body": "3", "Next": "True",
        "Other": [[{"ID": "1", "Name": "", "Body": "i0"}], [{"ID": "1", "Name": "", "Body": "i1"}],
                  [{"ID": "1", "Name": "", "Body": "i2"}]]}])";
    // Takes branch 1 when the stored route number is below the Body and the days are perfect;
    // otherwise branch 0.
    const std::string trueRoot = R"([{"ID": "5", "Name": "checkTrueRoot", "Body": "2", "Next": "True",
        "Other": [[{"ID": "1", "Name": "", "Body": "t0"}], [{"ID": "1", "Name": "", "Body": "t1"}]]}])";
    // Scores are cleared first so that days set by an earlier case do not linger. Switched on, it
    // then writes days 1 to 4.
    auto perfect = [&](bool on) {
        fo.initClearScores();
        if (on)
            for (int d = 1; d <= 4; ++d) fo.setClearScore(d, 0, 0);
    };
    struct Case {
        const char* what;
        // A reference to one of the strings above, which outlive the table. A string built inside
        // the table would be gone before the loop reads it.
        const std::string& list;
        std::function<void()> before;
        const char* line;
    };
    // Order matters: "item not got" has to run before the item is set. "True route at its number"
    // keeps the perfect days of the case before it, so the number alone must send it to t0.
    const std::vector<Case> cases = {
        {"event 3", selector, [&] { fo.setDayEvent(3); }, "a0"},
        {"event 6", selector, [&] { fo.setDayEvent(6); }, "a0"},
        {"event 7", selector, [&] { fo.setDayEvent(7); }, "a1"},
        {"event 8", selector, [&] { fo.setDayEvent(8); }, "a2"},
        {"chat 0", forLine, [&] { fo.setLineEvent(0); }, "l0"},
        {"chat 5", forLine, [&] { fo.setLineEvent(5); }, "l1"},
        {"item not got", forItem, [] {}, "i0"},
        {"item got", forItem, [&] { fo.setItem(0, 0, 1, 3, 1); }, "i1"},
        {"item version 2", forItem, [&] { fo.setItem(0, 0, 1, 3, 1 | 8); fo.setItemVersion(0, 3, 2); }, "i2"},
        {"true route, perfect days", trueRoot, [&] { fo.setTrueRoot(1); perfect(true); }, "t1"},
        {"true route at its number", trueRoot, [&] { fo.setTrueRoot(2); }, "t0"},
        {"true route, imperfect days", trueRoot, [&] { fo.setTrueRoot(0); perfect(false); }, "t0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        play(c.list);
        // The selector takes no tap of its own: the same tap passes it and shows the first line of
        // the chosen branch.
        EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
        EXPECT_EQ(tm->lastLine(), c.line);
    }
}

TEST_F(Commands, BodiesNamingNothingAreTracedAndTheTalkEndsOrGoesOn) {
    struct Case {
        const char* what;
        std::string list;
        std::function<void()> before;
        // The result of the first tap. TALK_END means the list stops there; TALK_WAITING means the
        // bad command is passed over and the line "on" still has to come.
        int first;
    };
    // Version 9 lies past the two entries of Other, and event 5 is above the single threshold 1.
    // In the first case the record "after" is not reached, since the talk ends at the failed
    // branch.
    const std::vector<Case> cases = {
        {"item version past Other", R"([{"ID": "5", "Name": "assignTalkObjectForItem", "Body": "3", "Next": "True",
            "Other": [[], []]}, {"ID": "1", "Name": "", "Body": "after"}])",
         [&] { fo.setItem(0, 0, 1, 3, 1 | 8); fo.setItemVersion(0, 3, 9); }, TALK_END},
        {"selector beyond its thresholds", R"([{"ID": "5", "Name": "assignTalkObject", "Body": "1", "Next": "True"},
            [[]]])", [&] { fo.setDayEvent(5); }, TALK_END},
        {"choice set out of range", listOf({cmd("showSelectViewNoLimit", "-1", false), line("on")}), [] {},
         TALK_WAITING},
        {"hidden portrait without a number", listOf({cmd("showHiddenChara", "-1", false), line("on")}), [] {},
         TALK_WAITING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the trace found below belongs to this command and not to an
        // earlier one.
        traces.clear();
        c.before();
        play(c.list);
        EXPECT_EQ(tap(), c.first);
        // A command that fails must not leave taps switched off, or the player would be stuck.
        EXPECT_TRUE(tm->isEnabled);
        EXPECT_FALSE(traces.lines().empty());
        if (c.first == TALK_WAITING) {
            // Either the talk already went on by itself, or the next tap does.
            if (tm->lastLine() != "on") {
                EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
            }
            EXPECT_EQ(tm->lastLine(), "on");
        }
    }
}

// --- choices --------------------------------------------------------------------------------------

TEST_F(Commands, ReplyChoicesBranchAndCarryTheirValue) {
    // An empty clip is enough, as the view is never played here: the test calls
    // finishAnimationFunc itself, as the controller does when it closes.
    auto view = std::make_shared<pf::MovieClip>();
    scene->addChild(view);
    MyClickManager clicks;
    SelectController select(view.get(), talkAria.get(), clicks, nullptr);
    tm->selectController = &select;
    // The command's Body picks the set, and the reported reply number picks the branch within it.
    // Set 1 holds timeout, yes and no at 0, 1 and 2; set 0 is empty, so an index off by one would
    // find no lines.
    const Json* sets = keep(R"([[], [[{"ID": "1", "Name": "", "Body": "timeout"}],
                                     [{"ID": "1", "Name": "", "Body": "yes"}],
                                     [{"ID": "1", "Name": "", "Body": "no"}]]])");
    tm->selectObjectArray = sets;
    // The ID 6 records gather the labels and their values in Body until showSelectView uses them,
    // so one tap runs all three records.
    const std::string talk = R"([{"ID": "6", "Name": "Yes", "Body": "-10"}, {"ID": "6", "Name": "No", "Body": "20"},
                                 {"ID": "5", "Name": "showSelectView", "Body": "1", "Next": ""}])";
    for (auto [pick, line, value] : {std::tuple{"2", "no", 20}, {"0", "timeout", 0}, {"1", "yes", -10}}) {
        SCOPED_TRACE(pick);
        play(talk);
        EXPECT_EQ(tap(), TALK_WAITING);
        EXPECT_FALSE(tm->isEnabled);
        // While the choice is open a direct tap does nothing; the talk goes on through the
        // callback alone.
        EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED);
        ASSERT_TRUE(select.finishAnimationFunc);
        select.finishAnimationFunc(pick);
        EXPECT_TRUE(tm->isEnabled);
        EXPECT_EQ(tm->lastLine(), line);  // the branch's first line came by itself
        // Reply 2 carries 20 and reply 1 carries -10. The timeout has no record of its own and
        // carries 0.
        EXPECT_EQ(tm->lastChoiceValue(), value);
        // The list is back to its single entry for reply 0. Left-over values would shift the
        // numbering when the next round adds its own.
        EXPECT_EQ(tm->pendingValues(), std::vector<int>{0});
    }
    // A retry offers the same labels and carries no value.
    play(listOf({cmd("retrySelect", "1", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    select.finishAnimationFunc("2");
    EXPECT_EQ(tm->lastLine(), "no");
    EXPECT_EQ(tm->lastChoiceValue(), 0);
}

// --- presentation commands -------------------------------------------------------------------------

TEST_F(Commands, BackgroundChangesFadesAndWaits) {
    // Each waiting command: taps off while it runs, then exactly one step shows the next line.
    struct Case {
        const char* what;
        std::string command;
        const char* image;
        // The title is hidden exactly when the picture is BlackBackground.
        bool titleShown;
    };
    // The picture carries over from case to case: "add" puts PicA over the PicB left by "fade
    // out", and "remove" takes it off again. The last three cases start from a black background
    // and leave it as it is, except "fall", which brings it in.
    const std::vector<Case> cases = {
        {"fade in", cmd("changeBackgroundImageFadeIn", "BlackBackground", false), "BlackBackground", false},
        {"long fade in", cmd("changeBackgroundImageLongFadeIn", "PicA", false), "PicA", true},
        {"fade out", cmd("changeBackgroundImageFadeOut", "PicB", false), "PicB", true},
        {"add", cmd("addBackgroundImageFadeIn", "PicA", false), "PicB,PicA", true},
        {"remove", cmd("removeBackgroundImageFadeOut", "", false), "PicB", true},
        {"transition", cmd("startTransitionFade", "PicA", false), "PicA", true},
        {"fall", cmd("startFallAnimation", "fallBack", false), "BlackBackground", false},
        {"fade in and out", cmd("startFadeInOut", "", false), "BlackBackground", false},
        {"wait", cmd("waitTime", "24", false), "BlackBackground", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The third record catches a step too many: after the command at position 0 the talk must
        // rest on "next" at position 1.
        play(listOf({c.command, line("next"), line("after")}));
        EXPECT_EQ(tap(), TALK_WAITING);
        EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED);
        // Wrapped in a std::string because comparing two char pointers would compare addresses.
        // During the transition the old picture sits in image2, and it must be gone when the
        // command ends.
        if (std::string(c.what) == "transition") {
            EXPECT_EQ(picture("image2"), "PicB");
        }
        settle();
        EXPECT_EQ(tm->lastLine(), "next");
        EXPECT_EQ(tm->position(), 1);
        EXPECT_EQ(picture("image"), c.image);
        EXPECT_EQ(picture("image2"), "");
        EXPECT_EQ(title->visible, c.titleShown);
        // The long fade in may leave the talk area hidden, so the next line switches it on again
        // for the following case.
        EXPECT_TRUE(talkAria->visible || std::string(c.what) == "long fade in");
        talkAria->visible = true;
    }
}

TEST_F(Commands, WaitTimeEndsOnThe26thFrameAfterTheTap) {
    play(listOf({cmd("waitTime", "24", false), line("x")}));
    EXPECT_EQ(tap(), TALK_WAITING);
    int f = 0;
    // Steps with frame() and not settle(), which would run extra frames and spoil the count. The
    // cap turns a wait that never ends into a failed comparison with 26.
    while (tm->isWaitingFrames() && f < 100) {
        frame();
        ++f;
    }
    EXPECT_EQ(f, 26);
    // The line is already there when the wait ends; no further tap is needed.
    EXPECT_EQ(tm->lastLine(), "x");
}

TEST_F(Commands, FinalFadeKeepsTheScreenBlackAndEndsTheStoryOnce) {
    int ends = 0;
    tm->finishFinalAnimation = [&] { ++ends; };
    play(listOf({line("last"), cmd("startFinalLongFadeIn", "", false)}));
    // The first tap shows "last" and the second one starts the fade.
    tap();
    EXPECT_EQ(tap(), TALK_WAITING);
    // Far more than the three frames that any fade in the clip takes, so a second call of the
    // finish callback would be counted.
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(fadePop->visible);
    EXPECT_FALSE(talkAria->visible);
    EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED);  // never steps again by itself
}

TEST_F(Commands, MusicIsRememberedUntilStopped) {
    // Sound effects leave the remembered music alone: even playSE with "stop" does not clear it.
    play(listOf({cmd("playBGM", "op1"), cmd("playSE", "★wind"), cmd("playSE", "stop")}));
    toEnd();
    EXPECT_EQ(tm->lastBGM(), "op1");
    for (const char* stop : {"stop", "stopFadeOut"}) {
        // The music is started again in each round, so both ways of stopping have a name to clear.
        play(listOf({cmd("playBGM", "op1"), cmd("playBGM", stop)}));
        toEnd();
        EXPECT_EQ(tm->lastBGM(), "") << stop;
    }
}

TEST_F(Commands, EveryNamedCommandIsInTheTable) {
    // Scripts call commands by these exact names, so the odd spellings must stay as they are in
    // the table.
    for (const char* n : {"playSE", "changeBackgroundImageFadeOut", "visbleTalkAriaAnime", "startRonpaAnime",
                          "assignTalkObjectForItem", "interceptShowGetItem", "startCloseStartPhonePop",
                          "gotoNextScene", "setBadEndNo"})
        EXPECT_TRUE(TalkManager::commandTable().count(n)) << n;
    // Being a method of TalkManager does not make something a command: a script must not be able
    // to step the talk by naming shouldNextTalk.
    EXPECT_FALSE(TalkManager::commandTable().count("shouldNextTalk"));
}

}  // namespace
