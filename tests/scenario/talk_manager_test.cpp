// The talk engine's stepping: results and their precedence, re-entrant steps, the tap delay,
// the skip of read talks, the room-start choice, the line display and sharing.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/display/objects.hpp"
#include "support/harness/harness.hpp"
#include "system/AnimationController.hpp"
#include "system/PopupView.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {

using vt::clipWithStops;

// A scene with a talk area, a fade overlay and an engine over a plain save object.
struct Talk : ::testing::Test {
    nlohmann::json data = nlohmann::json::object();
    int flushes = 0;
    Pro pro;
    MyFileObjectManager fo{data, [this] { ++flushes; }, &pro};
    pf::Library lib;
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    std::shared_ptr<pf::MovieClip> talkAria = std::make_shared<pf::MovieClip>();
    std::shared_ptr<pf::TextField> body = std::make_shared<pf::TextField>();
    std::shared_ptr<pf::TextField> name = std::make_shared<pf::TextField>();
    std::shared_ptr<pf::MovieClip> fadePop =
        clipWithStops(13, {{"fadeInBlack", 2}, {"fadeOutBlack", 5}, {"longFadeInBlack", 8}, {"finalFadeInBlack", 11}},
                      {1, 4, 7, 10, 13});
    std::unique_ptr<FadeController> fade;
    std::unique_ptr<TalkManager> tm;
    std::deque<Json> scripts;  // keeps lists alive (and in place) for the engine
    pf::TraceCapture traces;

    void SetUp() override {
        fo._ini();
        lib.loadText(R"({"SNSImage0": {"kind": "bitmap", "width": 4, "height": 4},
                         "SNSImage2": {"kind": "bitmap", "width": 4, "height": 4}})", "test");
        body->setWidth(580);
        body->setHeight(180);
        auto inner = std::make_shared<pf::Sprite>();
        inner->name = "talkAria";
        auto marker = std::make_shared<pf::Sprite>();
        marker->name = "kamaboko";
        inner->addChild(marker);
        talkAria->addChild(inner);
        scene->addChild(talkAria);
        scene->addChild(fadePop);
        fade = std::make_unique<FadeController>(fadePop.get(), scene.get());
        TalkServices s;
        s.foManager = &fo;
        s.pro = &pro;
        s.library = &lib;
        s.sendForImage = [this](const std::string& m, pf::BitmapDataPtr b) {
            shared.push_back(m);
            sharedPicture = b;
        };
        make(s);
    }
    TalkServices basic() {
        TalkServices s;
        s.foManager = &fo;
        s.pro = &pro;
        return s;
    }
    void make(TalkServices s) {
        tm = std::make_unique<TalkManager>(body.get(), name.get(), nullptr, std::move(s));
        tm->talkAriaAnime = talkAria.get();
        tm->fadeController = fade.get();
    }
    const Json* list(const std::string& text) {
        scripts.push_back(Json::parse(text));
        return &scripts.back();
    }
    void play(const std::string& text) {
        tm->setTextObject(list(text));
    }
    virtual void extraFrame() {}
    void frame() {
        pf::MovieClip::advanceAll();
        tm->play_loop();
        extraFrame();
        pf::MovieClip::runAllPendingActions();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Lets typing, the tap delay and any waiting command run out.
    void settle() {
        for (int i = 0; i < 600 && (!tm->isEnabled || tm->textWrite->isStart()); ++i) frame();
        frames(TalkManager::TAP_DELAY_FRAMES);
    }
    int tap() {
        settle();
        return tm->shouldNextTalk();
    }
    pf::DisplayObject* marker() { return talkAria->find("talkAria.kamaboko"); }

    std::vector<std::string> shared;
    pf::BitmapDataPtr sharedPicture;
};

const char* kLine = R"({"ID": "1", "Name": "Akane", "Body": "A line."})";

std::string listOf(std::initializer_list<std::string> recs) {
    std::string s = "[";
    for (auto& r : recs) s += (s.size() > 1 ? "," : "") + r;
    return s + "]";
}
std::string cmd(const std::string& n, const std::string& body = "", bool next = true) {
    return R"({"ID": "5", "Name": ")" + n + R"(", "Body": ")" + body + R"(", "Next": ")" + (next ? "True" : "") +
           "\"}";
}

// --- results ---------------------------------------------------------------------------

struct EndCase {
    const char* what;
    std::vector<std::string> records;
    int first;   // result at the list's end
    int second;  // result at the end of a following plain list in the same engine
};

TEST_F(Talk, EndResultsFollowTheirPrecedenceAndKeepUnclearedFlags) {
    const std::vector<EndCase> cases = {
        {"plain", {kLine}, TALK_END, TALK_END},
        {"item drops story", {cmd("getItem", "2"), cmd("increaseEvent", "5"), kLine}, TALK_GET_ITEM, TALK_END},
        {"empty room keeps story", {cmd("emptyRoom"), cmd("increaseEvent", "6"), kLine}, TALK_EMPTY_ROOM,
         TALK_NEXT_EVENT},
        {"true item", {cmd("getTrueItem", "11"), kLine}, TALK_TRUE_ITEM, TALK_END},
        {"item before true item", {cmd("getItem", "2"), cmd("getTrueItem", "11"), kLine}, TALK_GET_ITEM,
         TALK_TRUE_ITEM},
        {"story before true item", {cmd("increaseEvent", "7"), cmd("getTrueItem", "12")}, TALK_NEXT_EVENT,
         TALK_TRUE_ITEM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make(basic());
        std::string s = "[";
        for (auto& r : c.records) s += (s.size() > 1 ? "," : "") + r;
        play(s + "]");
        int r = tap();
        while (r == TALK_TEXT_SHOWN || r == TALK_TEXT_COMPLETED) r = tap();
        EXPECT_EQ(r, c.first);
        play(listOf({kLine}));
        EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
        EXPECT_EQ(tap(), c.second);
    }
}

TEST_F(Talk, WaitingCommandAtTheEndThenEndThenReplay) {
    play(listOf({kLine, cmd("playSE", "★x", false)}));
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(tap(), TALK_END);
    EXPECT_EQ(tm->position(), -1);
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);  // the same list again from its start
    EXPECT_EQ(tm->position(), 0);
}

TEST_F(Talk, KindsFourAndSixGoOnAndLinesStopWhateverNext) {
    play(R"([{"ID": 6, "Name": "Yes", "Body": "-10", "Next": ""},
             {"ID": "6", "Name": "No", "Body": 5},
             {"ID": "4", "Name": "setFontSize", "Body": 40, "Next": ""},
             {"ID": "1", "Name": "", "Body": "Big.", "Next": "True"},
             {"ID": "4", "Name": "setDefaultFontSize"},
             {"ID": "9", "Name": "", "Body": "Odd kinds are lines."}])");
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->pendingLabels(), (std::vector<std::string>{"0", "Yes", "No"}));
    EXPECT_EQ(tm->pendingValues(), (std::vector<int>{0, -10, 5}));
    tm->textWrite->textAllWrite();
    EXPECT_NE(body->htmlText().find("SIZE=\"40\""), std::string::npos);
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->lastLine(), "Odd kinds are lines.");
    EXPECT_EQ(tap(), TALK_END);
}

TEST_F(Talk, KindFourWithoutABodyGoesBackToTheDefaultSize) {
    for (const char* noSize : {R"("Body": "")", R"("Next": "True")"}) {
        SCOPED_TRACE(noSize);
        play(std::string(R"([{"ID": "4", "Name": "setFontSize", "Body": "40"},
                             {"ID": "1", "Name": "", "Body": "Big."},
                             {"ID": "4", "Name": "setFontSize", )") + noSize + R"(},
                             {"ID": "1", "Name": "", "Body": "Usual."}])");
        EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
        tm->textWrite->textAllWrite();
        EXPECT_NE(body->htmlText().find("SIZE=\"40\""), std::string::npos);
        EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
        tm->textWrite->textAllWrite();
        EXPECT_EQ(tm->lastLine(), "Usual.");
        EXPECT_EQ(body->htmlText().find("SIZE=\"40\""), std::string::npos) << body->htmlText();
        EXPECT_FALSE(traces.contains("passed over"));
    }
}

TEST_F(Talk, ShownLinesGoToTheTalkLogAndFlush) {
    play(listOf({kLine, R"({"ID": "1", "Name": "", "Body": "Snow."})"}));
    tap();
    tap();
    const auto& log = fo.getTalkLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], nlohmann::json::array({"Akane", "A line."}));
    EXPECT_EQ(log[1], nlohmann::json::array({"", "Snow."}));
    EXPECT_GE(flushes, 2);
}

TEST_F(Talk, UnknownCommandIsATraceAndTheTalkGoesOn) {
    play(listOf({cmd("noSuchCommand", "1"), kLine}));
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_TRUE(traces.contains("unknown command \"noSuchCommand\""));
}

struct FakePhone : TalkPhonePopup {
    std::vector<std::string> cells;
    void addTalkCell(const std::string& n, const std::string& b) override { cells.push_back(n + ":" + b); }
    void startShowPhonePop() override {}
    void startClosePhonePop() override {}
};

TEST_F(Talk, ChatMessagesNeedThePhonePopup) {
    const std::string talk = listOf({R"({"ID": "2", "Name": "Akane", "Body": "Hi"})",
                                     R"({"ID": 2, "Name": "Ryo", "Body": "Yo", "Next": "True"})", kLine});
    for (bool withPhone : {true, false}) {
        SCOPED_TRACE(withPhone ? "day opening" : "no phone popup");
        FakePhone phone;
        tm->startPhoneController = withPhone ? &phone : nullptr;
        talkAria->visible = true;
        play(talk);
        std::vector<int> results;
        for (int r = tap(); r != TALK_END; r = tap()) results.push_back(r);
        if (withPhone) {
            // One tap per message; each reports like a true-route item.
            EXPECT_EQ(results, (std::vector<int>{TALK_TRUE_ITEM, TALK_TRUE_ITEM, TALK_TEXT_SHOWN}));
            EXPECT_EQ(phone.cells, (std::vector<std::string>{"Akane:Hi", "Ryo:Yo"}));
        } else {
            // Elsewhere a message must not pass for a true-route item.
            EXPECT_EQ(results, std::vector<int>{TALK_TEXT_SHOWN});
            EXPECT_TRUE(talkAria->visible);
            EXPECT_TRUE(traces.contains("chat message without a phone popup"));
        }
    }
}

// --- tap delay and marker ------------------------------------------------------------

TEST_F(Talk, TapsInTheFirstFourFramesAreIgnoredThenCompleteTheLine) {
    play(R"([{"ID": "1", "Name": "Ryo", "Body": "A rather long line that takes many frames to type."}])");
    ASSERT_EQ(tm->shouldNextTalk(), TALK_TEXT_SHOWN);
    for (int i = 0; i < TalkManager::TAP_DELAY_FRAMES - 1; ++i) {
        frame();
        EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED) << "frame " << i + 1;
    }
    EXPECT_TRUE(tm->textWrite->isStart());  // an ignored tap does not complete the line
    frame();
    EXPECT_EQ(tm->shouldNextTalk(), TALK_TEXT_COMPLETED);
    EXPECT_FALSE(tm->textWrite->isStart());
    EXPECT_FALSE(marker()->visible);
    frame();
    EXPECT_TRUE(marker()->visible);
    EXPECT_EQ(tm->shouldNextTalk(), TALK_END);
    EXPECT_FALSE(marker()->visible);
}

TEST_F(Talk, DisabledTapsAreIgnored) {
    play(listOf({kLine}));
    tm->isEnabled = false;
    EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED);
    EXPECT_EQ(tm->position(), -1);
}

// --- re-entrant steps ------------------------------------------------------------------

TEST_F(Talk, ListEndedInsideAFadeCallbackIsReportedAtTheNextTap) {
    // The last record waits for a fade whose end steps: that step reaches the end.
    play(listOf({cmd("getItem", "3"), cmd("startFadeIn", "", false)}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(tm->shouldNextTalk(), TALK_IGNORED);  // taps are off during the fade
    settle();
    EXPECT_EQ(tm->shouldNextTalk(), TALK_GET_ITEM);
    EXPECT_EQ(tm->gettingItemNo, "3");
    EXPECT_EQ(tm->position(), -1);
    EXPECT_EQ(tm->shouldNextTalk(), TALK_WAITING);  // then the list plays again as usual
}

TEST_F(Talk, ListEndedInsideASelfSteppingCommandIsReported) {
    play(listOf({kLine, cmd("increaseEvent", "3"), cmd("showCharaEffect", "1", false)}));
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tap(), TALK_NEXT_EVENT);  // not TALK_WAITING, and no replay of the line
    EXPECT_EQ(fo.getTalkLog().size(), 1u);
}

TEST_F(Talk, NestedStepSharesThePosition) {
    // The self-stepping command shows the next line itself; the outer step must not step
    // again past it.
    play(listOf({cmd("showCharaEffect", "0", false), kLine, R"({"ID": "1", "Name": "", "Body": "Second."})"}));
    EXPECT_EQ(tap(), TALK_WAITING);
    EXPECT_EQ(tm->lastLine(), "A line.");
    EXPECT_EQ(tm->position(), 1);
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_EQ(tm->lastLine(), "Second.");
}

TEST_F(Talk, DeepSelfSteppingChainsEndCleanly) {
    std::string s = "[";
    for (int i = 0; i < 400; ++i) s += (i ? "," : "") + cmd("showCharaEffect", "1", false);
    play(s + "]");
    int r = tap();
    EXPECT_TRUE(r == TALK_END || r == TALK_WAITING) << r;
    EXPECT_TRUE(traces.contains("the talk ends here"));
    EXPECT_EQ(tm->position(), -1);
}

// --- skip --------------------------------------------------------------------------------

struct Skip : Talk {
    std::shared_ptr<PopupView> popup = std::make_shared<PopupView>();
    std::shared_ptr<pf::MovieClip> skipView = clipWithStops(7, {}, {1, 4, 7});
    std::shared_ptr<pf::MovieClip> skipButton = clipWithStops(3, {}, {1, 3});
    std::shared_ptr<pf::MovieClip> otherView = clipWithStops(1, {}, {1});
    std::unique_ptr<SkipViewController> svc;
    std::unique_ptr<AnimationController> skipButtonAnime;
    std::vector<int> finished;

    void SetUp() override {
        Talk::SetUp();
        scene->addChild(popup);
        scene->addChild(skipView);
        scene->addChild(otherView);
        svc = std::make_unique<SkipViewController>(popup.get(), skipView.get());
        skipButtonAnime = std::make_unique<AnimationController>(scene.get(), skipButton.get());
        skipButton->visible = false;
        tm->skipViewController = svc.get();
        tm->skipButtonController = skipButtonAnime.get();
    }
    void extraFrame() override {
        popup->play_loop();
        skipButtonAnime->play_loop();
    }
    void startSkip() {
        tm->toggleSkip();
        tm->finishSkipTalkFunc = [this](int r) { finished.push_back(r); };
    }
};

TEST_F(Skip, ReadTalkShowsTheButtonAndSkipsEveryFifthFrameToItsEnd) {
    const std::string talk = listOf({cmd("setReadTalk", "4"), kLine, kLine, cmd("getItem", "2")});
    play(talk);
    EXPECT_EQ(tm->shouldNextTalk(), TALK_TEXT_SHOWN);
    EXPECT_FALSE(skipButton->visible);  // first reading
    EXPECT_TRUE(fo.getReadTalk(0, 4));
    play(talk);
    EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
    EXPECT_TRUE(skipButton->visible);
    EXPECT_EQ(skipButton->currentFrame(), 2);

    startSkip();
    EXPECT_TRUE(tm->getSkip());
    EXPECT_EQ(popup->viewQueue.size(), 1u);
    int f = 0;
    std::vector<int> stepFrames;
    std::size_t logged = fo.getTalkLog().size();
    while (finished.empty() && f < 200) {
        frame();
        ++f;
        if (fo.getTalkLog().size() != logged) {
            logged = fo.getTalkLog().size();
            stepFrames.push_back(f);
        }
    }
    EXPECT_EQ(finished, std::vector<int>{TALK_GET_ITEM});
    ASSERT_EQ(stepFrames.size(), 1u);  // the second line; each line takes two ticks
    EXPECT_EQ(stepFrames[0] % 5, 0);
    EXPECT_EQ(f % 5, 0);
    EXPECT_FALSE(tm->getSkip());
    EXPECT_FALSE(skipButton->visible);
    EXPECT_FALSE(tm->finishSkipTalkFunc);
    frames(20);
    EXPECT_EQ(finished.size(), 1u);  // called once
}

TEST_F(Skip, CommandNeedingThePlayerCancelsTheSkipAndClosesThePopup) {
    fo.setReadTalk(0, 9);
    play(listOf({cmd("setReadTalk", "9"), kLine, cmd("startFinalFadeIn", "", false)}));
    bool ended = false;
    tm->finishFinalAnimation = [&] { ended = true; };
    tap();
    startSkip();
    for (int i = 0; i < 100 && !ended; ++i) frame();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(tm->getSkip());
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(tm->finishSkipTalkFunc);
    frames(10);
    EXPECT_TRUE(popup->viewQueue.empty());
}

TEST_F(Skip, FadesDuringASkipLeaveThePopupAboveTheirOverlay) {
    for (const char* fadeCommand : {"changeBackgroundImageFadeIn", "changeBackgroundImageLongFadeIn",
                                    "changeBackgroundImageFadeOut", "addBackgroundImageFadeIn",
                                    "removeBackgroundImageFadeOut", "startFadeIn", "startFadeOut", "startFadeInOut"}) {
        SCOPED_TRACE(fadeCommand);
        fo.setReadTalk(0, 21);
        play(listOf({cmd("setReadTalk", "21"), cmd(fadeCommand, "", false), kLine, kLine}));
        startSkip();
        ASSERT_EQ(skipView->parent(), fadePop->parent());
        int fadeFrames = 0;
        for (int i = 0; i < 120 && !finished.size(); ++i) {
            frame();
            if (!fadePop->visible) continue;
            ++fadeFrames;
            ASSERT_GT(scene->getChildIndex(skipView.get()), scene->getChildIndex(fadePop.get())) << "frame " << i;
        }
        EXPECT_GT(fadeFrames, 0);
        EXPECT_EQ(finished, std::vector<int>{TALK_END});
        finished.clear();
        frames(10);
    }
}

TEST_F(Skip, UnreadTalkDuringASkipStopsIt) {
    play(listOf({kLine, cmd("setReadTalk", "12"), kLine}));
    tap();
    startSkip();
    frames(12);
    EXPECT_FALSE(tm->getSkip());
    EXPECT_TRUE(fo.getReadTalk(0, 12));
}

TEST_F(Skip, CancelWithoutASkipLeavesTheScenesPopupAlone) {
    popup->pushNewView(otherView.get());
    tm->cancelSkip();
    EXPECT_EQ(popup->viewQueue.size(), 1u);
    startSkip();
    svc->onCancel();  // the popup's cancel button
    EXPECT_FALSE(tm->getSkip());
    frames(10);
    EXPECT_EQ(popup->viewQueue.size(), 1u);
    EXPECT_EQ(popup->viewQueue.back().get(), otherView.get());
    svc->onCancel();  // cleared after its one call
}

// --- room-start choice --------------------------------------------------------------------

TEST_F(Talk, RoomStartChoiceOnEachBranch) {
    const std::string trueRoot = R"([{"ID": "5", "Name": "checkTrueRoot", "Body": "3", "Next": "True",
        "Other": [[{"ID": "1", "Name": "", "Body": "zero"}], [{"ID": "1", "Name": "", "Body": "one"}]]}])";
    const std::string selector = R"([{"ID": "5", "Name": "assignTalkObject", "Body": "2\\t30", "Next": "True"},
        [null, [{"ID": "1", "Name": "", "Body": "later"}]]])";
    struct Case {
        const char* what;
        std::string list;
        int trueRoot, event;
        bool set;
        const char* line;
    } cases[] = {
        {"empty", "[]", 0, 0, false, ""},
        {"plain", listOf({R"({"ID": "1", "Name": "", "Body": "plain"})"}), 0, 0, true, "plain"},
        {"true route not begun", trueRoot, 0, 0, false, ""},
        {"true route under way", trueRoot, 2, 0, true, "one"},
        {"true route past", trueRoot, 3, 0, false, ""},
        {"selector null", selector, 0, 1, false, ""},
        {"selector list", selector, 0, 3, true, "later"},
        {"selector no match", selector, 0, 31, false, ""},
    };
    EXPECT_FALSE(tm->checkAssignTalkObject(nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fo.setTrueRoot(c.trueRoot);
        fo.setDayEvent(c.event);
        const Json* l = list(c.list);
        tm->setTextObject(nullptr);
        EXPECT_EQ(tm->checkAssignTalkObject(l), c.set);
        if (c.set) {
            EXPECT_EQ(tap(), TALK_TEXT_SHOWN);
            EXPECT_EQ(tm->lastLine(), c.line);
        }
    }
}

// --- line display and sharing ---------------------------------------------------------------

TEST_F(Talk, SpeakerColoursInTheNameFieldAndInsideLines) {
    tm->setNameString("Akane");
    EXPECT_EQ(name->defaultTextFormat().color, 0xFF7A8Cu);
    tm->setNameString("Stranger");
    EXPECT_EQ(name->defaultTextFormat().color, 0x999999u);
    tm->setBodyString("Ask Shion.");
    tm->textWrite->textAllWrite();
    EXPECT_NE(body->htmlText().find("#D99BCB"), std::string::npos);
    // In a line typed larger, the name keeps the field's size.
    tm->textWrite->setFontSize(40);
    tm->setBodyString("Ask Shion.");
    tm->textWrite->textAllWrite();
    const std::string size = std::to_string(static_cast<int>(body->defaultTextFormat().size));
    EXPECT_NE(body->htmlText().find("SIZE=\"" + size + "\" COLOR=\"#D99BCB\">Shion"), std::string::npos)
        << body->htmlText();
}

TEST_F(Talk, SharingALineUsesTheSpeakersPicture) {
    play(R"([{"ID": "1", "Name": "Hinata", "Body": "Say cheese!"}, {"ID": "1", "Name": "Tsuru", "Body": "Welcome."}])");
    tap();
    tm->tweetLine();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0], "Hinata「Say cheese!」");
    EXPECT_EQ(sharedPicture, lib.bitmapData("SNSImage2"));
    tap();
    tm->tweetLine();  // the landlady (8) shares picture 0
    EXPECT_EQ(sharedPicture, lib.bitmapData("SNSImage0"));

    // On Android every line shares picture 0, whether the scene names the maker or hands in
    // the device's.
    for (bool fromDevice : {false, true}) {
        SCOPED_TRACE(fromDevice ? "from the device" : "given");
        std::unique_ptr<vt::Harness> h;
        TalkServices android = basic();
        android.library = &lib;
        if (fromDevice) {
            vt::HarnessOptions o;
            o.device = pf::DeviceProfile::make("android");
            h = std::make_unique<vt::Harness>(o);
            android.manufacturer = h->runtime().device().manufacturer;
        } else {
            android.manufacturer = "Android Linux";
        }
        android.sendForImage = [this](const std::string&, pf::BitmapDataPtr b) { sharedPicture = b; };
        make(android);
        play(R"([{"ID": "1", "Name": "Hinata", "Body": "Hi."}])");
        tap();
        sharedPicture = nullptr;
        tm->tweetLine();
        EXPECT_EQ(sharedPicture, lib.bitmapData("SNSImage0"));
        tm.reset();
    }
}

}  // namespace
