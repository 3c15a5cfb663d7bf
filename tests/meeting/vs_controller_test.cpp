// The debate on the placeholder library: intro cards, the roll's pauses and marks, the four
// outcomes, the refusal of lists the three marks cannot show, and a pause that holds the roll.
#include <gtest/gtest.h>

#include "meeting/VSController.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "support/display/objects.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

namespace {

// The body is pasted into the JSON as it stands, so a quote or a lone backslash in it would break
// the script.
std::string vsLine(const char* b) { return std::string(R"({"ID": "3", "Name": "", "Body": ")") + b + "\"}"; }
// This is already an array of one record, so debate() joins these lists as they are and adds
// brackets only around the bare roll entries.
std::string outcomeList(const char* b) { return std::string(R"([{"ID": "1", "Name": "", "Body": ")") + b + "\"}]"; }

// The order carries the meaning: list 0 is the roll, 1 the talk when it runs out, 2 a right bite,
// 3 a wrong bite, 4 the talk after the intro cards. The tests tell the outcomes apart by these
// body texts alone.
std::string debate(const std::string& roll) {
    return "[[" + roll + "]," + outcomeList("ran out") + "," + outcomeList("right") + "," + outcomeList("wrong") + "," +
           outcomeList("intro done") + "]";
}

// Members are destroyed in reverse order, so vs goes before the sprites, the popup, pro, fo and
// the clicks whose raw pointers it was given. Keep it declared after them.
struct Debate : ::testing::Test {
    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::string day2;
    // The source reads day2 at the moment of the call, so build() can fill it long after
    // construction, as long as it does so before setText2(). File names other than Day2.txt yield
    // an empty object.
    Pro pro{Pro::TextSource{[this](const std::string& n) { return n == "Day2.txt" ? day2 : std::string("{}"); }, [] {}}};
    nlohmann::json data = nlohmann::json::object();
    MyFileObjectManager fo{data, [] {}, &pro};
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    std::shared_ptr<PopupView> popup;
    std::vector<std::shared_ptr<pf::MovieClip>> cards;
    std::shared_ptr<pf::MovieClip> view, bite, fast;
    std::shared_ptr<pf::Sprite> biteButton, noTouch;
    std::unique_ptr<VSController> vs;
    const ScriptValue::Json* got = nullptr;
    bool ranOut = false;
    pf::TraceCapture traces;

    // The empty list in front puts the debate at index 1 of "VS".
    void build(const std::string& roll) {
        day2 = R"({"Kaigi": {"VS": [[], )" + debate(roll) + "]}}";
        pro.setText2();
        fo._ini();
        fo.setDayCount(2);
        scene->name = "scene";
        h.stage().addChild(scene);
        auto& lib = h.runtime().library();
        view = std::make_shared<pf::MovieClip>();
        scene->addChild(view);
        for (const char* c : {"VSStart1", "VSStart2", "VSStart3"}) {
            cards.push_back(lib.createAs<pf::MovieClip>(c));
            scene->addChild(cards.back());
        }
        bite = lib.createAs<pf::MovieClip>("BiteAnime");
        scene->addChild(bite);
        biteButton = std::make_shared<pf::Sprite>();
        biteButton->name = "biteButton";
        // A bare sprite has no area of its own, so the box gives the tap something to hit. The
        // button's name and the scene's make up the path "scene.biteButton".
        biteButton->addChild(vt::box(0, 0, 200, 80));
        scene->addChild(biteButton);
        fast = lib.createAs<pf::MovieClip>("FastButton");
        scene->addChild(fast);
        noTouch = std::make_shared<pf::Sprite>();
        scene->addChild(noTouch);
        PopupView::bindClass(lib);
        popup = lib.createAs<PopupView>("PopupView");
        scene->addChild(popup);
        popup->_init(scene.get());
        // Slot 0 is null so that the cards count from 1: cards[0], which is VSStart1, sits at
        // index 1.
        vs = std::make_unique<VSController>(noTouch.get(),
                                            std::vector<pf::MovieClip*>{nullptr, cards[0].get(), cards[1].get(), cards[2].get()},
                                            view.get(), biteButton.get(), bite.get(), popup.get(), fast.get(),
                                            VSController::Services{&clicks, nullptr, &lib, &fo, &pro, scene.get()});
    }
    // The popup and the controller are advanced by hand after the runtime's step, so tests count
    // frames through here and not through h.step().
    void frame() {
        h.step();
        popup->play_loop();
        vs->play_loop();
    }
    // The condition is checked before each frame and once more after the last, so one that already
    // holds costs no frame. The cap turns an event that does not come into a failed check instead
    // of a hang.
    bool until(const std::function<bool()>& holds, int max = 2000) {
        for (int i = 0; i < max && !holds(); ++i) frame();
        return holds();
    }
    // Clearing got lets a later wait for got != nullptr see only the next outcome. ranOut keeps
    // its old value until the callback runs.
    void listen() {
        got = nullptr;
        vs->finishFunc = [this](const ScriptValue::Json* l, bool f) {
            got = l;
            ranOut = f;
        };
    }
    // The result is empty both before an outcome has arrived and when its first record has no
    // body.
    std::string gotLine() const { return got ? TalkRecord((*got)[0]).body().value_or("") : ""; }
    // The one callback serves twice, first for the intro talk and then for the roll. The argument
    // right is the winning exchange, counted from 1 as getTalkNo() does.
    void introThenRoll(int right) {
        vs->startShowVSAnime(1, 3, right);
        listen();
        ASSERT_TRUE(until([&] { return got != nullptr; }));
        EXPECT_EQ(gotLine(), "intro done");
        // The talk engine sets the callback before it starts the roll.
        listen();
        vs->startVS();
    }
};

// Lines go in pairs, one per speaker, so these four make two exchanges: A1 with B1, then A2 with
// B2.
const std::string kTwo = vsLine("A1") + "," + vsLine("B1") + "," + vsLine("A2") + "," + vsLine("B2");

TEST_F(Debate, PausesOf25And49FramesAndTheMarksOfEachExchange) {
    build(kTwo);
    introThenRoll(2);
    auto* roll = vs->vsTextRollCon();
    auto* opp = dynamic_cast<pf::MovieClip*>(view->getChildAt(1));
    ASSERT_TRUE(opp);
    auto* t1 = opp->findAs<pf::TextField>("bodyText1");
    auto* t2 = opp->findAs<pf::TextField>("bodyText2");
    ASSERT_TRUE(until([&] { return t1->visible && t1->text() == "A1"; }));
    // From the frame the first line is done, the second speaker starts 25 frames later.
    ASSERT_TRUE(until([&] { return t2->visible; }));
    EXPECT_EQ(roll->getTalkNo(), 1);
    // A mark on frame 2 stands for an exchange that has been reached, and frame 1 for one still to
    // come: in exchange 1 the second mark is still on 1.
    EXPECT_EQ(opp->findAs<pf::MovieClip>("mark1")->currentFrame(), 2);
    EXPECT_EQ(opp->findAs<pf::MovieClip>("mark2")->currentFrame(), 1);
    ASSERT_TRUE(until([&] { return roll->getTalkNo() == 2; }));
    EXPECT_EQ(opp->findAs<pf::MovieClip>("mark2")->currentFrame(), 2);
    ASSERT_TRUE(until([&] { return got != nullptr; }));
    EXPECT_EQ(gotLine(), "ran out");
    EXPECT_TRUE(ranOut);
    EXPECT_TRUE(view->visible);  // the debate stays on screen under the talk
}

TEST_F(Debate, PauseCountsAreExact) {
    build(vsLine("A") + "," + vsLine("B"));
    introThenRoll(1);
    auto* roll = vs->vsTextRollCon();
    auto* opp = dynamic_cast<pf::MovieClip*>(view->getChildAt(1));
    auto* t2 = opp->findAs<pf::TextField>("bodyText2");
    // Frames from the one in which a line finished to the next step of the exchange.
    auto framesUntil = [&](const std::function<bool()>& next) {
        int k = 0;
        while (!next() && k < 100) {
            frame();
            ++k;
        }
        return k;
    };
    ASSERT_TRUE(until([&] { return roll->delayCount() == 1; }));  // the first line finished this frame
    EXPECT_EQ(framesUntil([&] { return t2->visible; }), 25);
    // The same counter serves both pauses and starts again from 1 when the second line is done.
    ASSERT_TRUE(until([&] { return roll->delayCount() == 1; }));  // the second line finished
    EXPECT_EQ(framesUntil([&] { return !t2->visible; }), 49);
}

TEST_F(Debate, BitesInTheRightAndAWrongExchangeAndRetryStartsTheCounterAtZero) {
    build(kTwo);
    introThenRoll(2);
    auto* roll = vs->vsTextRollCon();
    ASSERT_TRUE(until([&] { return biteButton->visible; }));
    ASSERT_TRUE(h.tap("scene.biteButton"));  // exchange 1, the right one is 2
    EXPECT_TRUE(noTouch->visible);
    ASSERT_TRUE(until([&] { return got != nullptr; }));
    EXPECT_EQ(gotLine(), "wrong");
    EXPECT_FALSE(ranOut);
    EXPECT_FALSE(view->visible);
    listen();
    // The last argument names exchange 1 as the right one, so the same bite that was wrong before
    // now wins.
    vs->retryVSAnime(0, 0, 1);
    // This is read before a frame can advance the counter, so it shows that nothing is left over
    // from the first try.
    EXPECT_EQ(roll->delayCount(), 0);
    EXPECT_TRUE(view->visible);
    ASSERT_TRUE(until([&] { return biteButton->visible && roll->getTalkNo() == 1; }));
    ASSERT_TRUE(h.tap("scene.biteButton"));
    ASSERT_TRUE(until([&] { return got != nullptr; }));
    EXPECT_EQ(gotLine(), "right");
}

// The first roll has eight lines, so four exchanges for three marks; the second adds a named
// command record behind the four spoken lines. The run-out talk comes back from within startVS(),
// which is why it is checked without running a frame.
TEST_F(Debate, ListsTheMarksCannotShowAreRefusedAndHandBackTheRunOutTalk) {
    for (const std::string& roll :
         {kTwo + "," + kTwo, kTwo + R"(,{"ID": "5", "Name": "getTextWriteInfo", "Body": "x\\t#ff0000", "Next": ""})"}) {
        SCOPED_TRACE(roll);
        // Without this, slots 0 to 2 would still hold the first pass's cards and build() would
        // hand those to the new controller.
        cards.clear();
        build(roll);
        introThenRoll(1);
        EXPECT_EQ(gotLine(), "ran out");
        EXPECT_TRUE(traces.contains("refused"));
        // The second pass has to log a refusal of its own.
        traces.clear();
    }
}

TEST_F(Debate, APauseHoldsTheRoll) {
    build(kTwo);
    introThenRoll(1);
    auto* roll = vs->vsTextRollCon();
    // Waiting for a count above 3 puts the hold in the middle of a pause.
    ASSERT_TRUE(until([&] { return roll->delayCount() > 3; }));
    const int held = roll->delayCount();
    vs->setPaused(true);
    // Fifty frames are more than either pause of 25 or 49, so a counter that kept running would
    // show. The single frame after release must then give held + 1, neither a restart nor a jump.
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(roll->delayCount(), held);
    vs->setPaused(false);
    frame();
    EXPECT_EQ(roll->delayCount(), held + 1);
}

}  // namespace
