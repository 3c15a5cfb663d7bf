// The meeting's pickers, result, number roll and cut-in on the placeholder library: what each
// reports, when, and the tables of the result (stars, mask positions, rolled text).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "meeting/KaigiResultController.hpp"
#include "meeting/MeetingPickers.hpp"
#include "meeting/MemberView.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"
#include "system/MyClickManager.hpp"

namespace {

// The controllers work on library clips placed under one sprite and are polled by hand: h.step()
// moves the clips, then play_loop() lets the controller react. Taps go through the stage by path,
// and results come back through the controllers' callbacks.
struct Controllers : ::testing::Test {
    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    pf::Library& lib() { return h.runtime().library(); }
    void SetUp() override {
        // Tap paths such as scene.ikenAnime.select1.button begin with this name.
        scene->name = "scene";
        h.stage().addChild(scene);
    }
    template <class T = pf::MovieClip>
    std::shared_ptr<T> place(const std::string& cls, const std::string& name) {
        auto c = lib().createAs<T>(cls);
        // Paths find a clip by this instance name, not by its library class.
        c->name = name;
        scene->addChild(c);
        return c;
    }
    // Steps, polling the controller each frame, until the predicate holds; frames taken.
    template <class C>
    int until(C& c, const std::function<bool()>& holds, int max = 300) {
        int n = 0;
        // The condition is tested before the first frame, so one that already holds gives 0. If it
        // never holds, the result is max, and it is up to the caller to check the state.
        while (!holds() && n < max) {
            h.step();
            c.play_loop();
            ++n;
        }
        return n;
    }
};

TEST_F(Controllers, OpinionIgnoresTapsWhileOpeningReportsAfterTheCloseAndOpensCleanEachTime) {
    auto view = place("IkenAnime", "ikenAnime");
    IkenController iken(view.get(), PickerServices{&clicks});
    int got = 0;
    iken.startShowIkenView();
    iken.finishFunc = [&](int n) { got = n; };
    // Passes whether the tap misses or lands without effect; what counts is that no answer was
    // reported.
    EXPECT_FALSE(h.tap("scene.ikenAnime.select1.button") && got);  // still opening: nothing
    // The view has finished opening when it rests on frame 36, and from then on a button is taken.
    until(iken, [&] { return view->currentFrame() == 36 && !view->isPlaying(); });
    ASSERT_TRUE(h.tap("scene.ikenAnime.select2.button"));
    h.tap("scene.ikenAnime.select3.button");  // a second tap does nothing
    // The choice is made but not yet reported: the callback waits for the view to close. Answers
    // count from 1, so 0 can stand for none yet.
    EXPECT_EQ(got, 0);
    until(iken, [&] { return got != 0; });
    EXPECT_EQ(got, 2);
    EXPECT_FALSE(view->visible);
    // The next question starts with no cursor and no dimmed buttons.
    iken.startShowIkenView();
    EXPECT_FALSE(view->find("selectCursor")->visible);
    for (int k = 1; k <= 3; ++k) {
        auto* b = view->find("select" + std::to_string(k) + ".button");
        EXPECT_DOUBLE_EQ(b->colorTransform.redMultiplier, 1.0) << k;
    }
}

// Adds the player's progress to the clips. The manager is built on data and pro, so both are
// declared before it and outlive it.
struct Evidence : Controllers {
    nlohmann::json data = nlohmann::json::object();
    // Only the item list has content; every other text is an empty object. Slot 0 of day 1's list
    // is left blank so that items count from 1, and the null in the third item does the same for
    // its versions.
    Pro pro{Pro::TextSource{[](const std::string& n) -> std::string {
                                if (n == "ItemList.txt")
                                    return R"({"Detail": [[{}], [{}, {"Image": "Item1_1", "Name": "A", "Body": "a"},
                                      {"Image": "Item1_2", "Name": "B", "Body": "b"},
                                      [null, {"Image": "Item1_3", "Name": "C1", "Body": "c1"}, {"Image": "Item1_4", "Name": "C2", "Body": "c2"}]]],
                                      "Room": [], "Profile": []})";
                                return "{}";
                            },
                            [] {}}};
    MyFileObjectManager fo{data, [] {}, &pro};
    void SetUp() override {
        // This override replaces the base SetUp, so it has to be called here, or the scene would
        // never reach the stage.
        Controllers::SetUp();
        pro.setText1();
        fo._ini();
        fo.setDayCount(1);
    }
};

TEST_F(Evidence, OffersWhatIsHeldWhenItOpensAndFinishesOnThe32ndFrameAfterTheDecision) {
    auto anime = place("ItemSelectPop", "showItemAnime");
    ShowItemController pick(anime->findAs<pf::MovieClip>("showItemView"), anime.get(),
                            PickerServices{&clicks, nullptr, &lib(), &fo, &pro, 0});
    // Four entries with the blank slot 0, which makes three items.
    EXPECT_EQ(pick.totalItem, 4);
    // Items 1 and 3 are obtained and item 2 is left out. All of this comes after the controller
    // was built, to show that it does not fix its offer in the constructor.
    fo.setItem(1, 0, 0, 1, 1);
    fo.setItem(1, 0, 1, 3, 1);
    fo.setItemVersion(1, 3, 2);
    // Written straight into the store behind the manager, after the calls above so that they
    // cannot overwrite it.
    data["itemArray2"][1][3] = 5 | 8;  // got, and versioned
    std::string shown;
    bool closed = false;
    int presented = -1;
    pick.showDecideItemViewFunc = [&](const std::string& s) { shown = s; };
    pick.closeDecideItemViewFunc = [&] { closed = true; };
    pick.startShowItemView();
    pick.finishFunc = [&](int p) { presented = p; };
    // Items got after the scene was built are offered: the offer is made at opening.
    EXPECT_EQ(pick.itemArray[1].name, "A");
    // An item not held keeps its place with an empty name, so item 3 stays at index 3.
    EXPECT_EQ(pick.itemArray[2].name, "");
    EXPECT_EQ(pick.itemArray[3].name, "C2") ;  // the version held
    EXPECT_TRUE(anime->find("showItemView.itemList.icon3")->visible);
    until(pick, [&] { return anime->currentFrame() == 10 && !anime->isPlaying(); });
    // Not held: an empty icon.
    EXPECT_EQ(anime->findAs<pf::DisplayObjectContainer>("showItemView.itemList.icon2")->numChildren(), 0);
    ASSERT_TRUE(h.tap("scene.showItemAnime.showItemView.itemList.icon3"));
    EXPECT_EQ(anime->findAs<pf::TextField>("showItemView.itemDetail.titleText")->text(), "C2");
    ASSERT_TRUE(h.tap("scene.showItemAnime.showItemView.itemDetail.decideButton"));
    // The picture's name arrives with the decision itself, before any further frame. The item's
    // number comes only at the end.
    EXPECT_EQ(shown, "Item1_4");
    const int frames = until(pick, [&] { return presented >= 0; });
    EXPECT_EQ(presented, 3);
    EXPECT_TRUE(closed);
    // The 32nd frame after the decision.
    EXPECT_EQ(frames, 32);
}

TEST_F(Controllers, WitnessRingTurnsReportsTheCentreAndRestoresWhatWasShown) {
    auto anime = place("CharaSelectAnime", "charaSelectAnime");
    auto meterPart = std::make_shared<pf::Sprite>();
    auto hiddenPart = std::make_shared<pf::Sprite>();
    hiddenPart->visible = false;
    CharaSelectController pick(anime.get(), anime->findAs<pf::MovieClip>("charaSelectView"),
                               PickerServices{&clicks, nullptr, &lib()});
    pick.visibleMC = {meterPart.get(), hiddenPart.get()};
    int chosen = 0;
    bool closing = false;
    pick.startShowCharaSelect();
    pick.startFunc = [&] { closing = true; };
    pick.finishFunc = [&](int c) { chosen = c; };
    EXPECT_FALSE(meterPart->visible);
    until(pick, [&] { return anime->currentFrame() == 10 && !anime->isPlaying(); });
    auto* name = anime->findAs<pf::TextField>("charaSelectView.nameMC.nameText");
    EXPECT_EQ(name->text(), "Midori");
    {
        // Each member's name in the ring reads at 18 px or more, on its plate above the portrait.
        SCOPED_TRACE("names in the ring");
        const vt::sight::Frame frame(h.stage());
        auto* ring = anime->find("charaSelectView.charaList");
        std::set<std::string> named;
        for (const vt::sight::Drawn& d : frame.items()) {
            if (!vt::sight::Frame::isText(d) || !vt::sight::inside(d.owner, ring) || d.box.intersected(frame.display()).empty()) continue;
            named.insert(d.text);
            EXPECT_GE(d.size, 18) << d.text;
            const pf::DisplayObject* plate = d.owner;
            while (plate && plate->name != "namePlate") plate = plate->parent();
            ASSERT_TRUE(plate) << d.text << " is not on a name plate";
            const pf::Rect on = plate->getBounds(&h.stage());
            EXPECT_TRUE(on.intersected(d.box) == d.box) << d.text << " reaches past its plate: " << d.box.y << " to " << d.box.bottom() << " on " << on.y << " to " << on.bottom();
        }
        EXPECT_EQ(named, (std::set<std::string>{"Hinata", "Ryo", "Midori", "Shion", "Yuki"}));
        for (const vt::sight::Fault& f : vt::sight::readerFaults(frame))
            if (f.path.find("charaList") != std::string::npos) ADD_FAILURE() << f.kind << ": " << f.path << ": " << f.text;
    }
    const std::string base = "scene.charaSelectAnime.charaSelectView.";
    auto turn = [&](const char* arrow) {
        ASSERT_TRUE(h.tap(base + arrow));
        until(pick, [&] { return !anime->findAs<pf::MovieClip>("charaSelectView.charaList")->isPlaying(); });
        h.step();
        pick.play_loop();
    };
    turn("leftArrow");
    EXPECT_EQ(pick.centre(), 3);
    turn("rightArrow");
    turn("rightArrow");
    EXPECT_EQ(pick.centre(), 5);
    EXPECT_EQ(name->text(), "Shion");
    for (int i = 0; i < 5; ++i) turn("rightArrow");
    EXPECT_EQ(pick.centre(), 4);  // six turns one way come back round
    ASSERT_TRUE(h.tap(base + "selectButton"));
    EXPECT_TRUE(closing);
    until(pick, [&] { return chosen != 0; });
    EXPECT_EQ(chosen, 4);
    EXPECT_TRUE(meterPart->visible);
    EXPECT_FALSE(hiddenPart->visible);  // what was hidden before stays hidden
}

TEST(ResultTables, StarsByTotalAndTheirMaskPositions) {
    struct Row {
        int suspicion, rate, stars;
    };
    // Ten stars need a perfect result: one point of suspicion at a 100% rate already gives 9. At
    // the other end, 100/20 gives none and 99/20 gives one.
    for (auto r : {Row{0, 100, 10}, Row{1, 100, 9}, Row{100, 20, 0}, Row{99, 20, 1}, Row{100, 0, 0}, Row{50, 50, 4},
                   Row{40, 78, 6}, Row{0, 0, 4}, Row{20, 100, 8}}) {
        SCOPED_TRACE(std::to_string(r.suspicion) + "/" + std::to_string(r.rate));
        EXPECT_EQ(KaigiResultController::starsFor(Pro::getTotalScore(r.suspicion, r.rate)), r.stars);
    }
    // Indexed by the number of stars, so ten stars need an eleventh entry.
    EXPECT_DOUBLE_EQ(KaigiResultController::maskPositions[0], 206.2);
    EXPECT_DOUBLE_EQ(KaigiResultController::maskPositions[9], 430.9);
    EXPECT_DOUBLE_EQ(KaigiResultController::maskPositions[10], 449.2);
}

// The result popup stands between the header bar and the footer banner (its top 100 px of the
// design screen), its buttons on its plate, also on a tall phone where the next button drops.
TEST_F(Controllers, ResultPopupKeepsItsButtonsOnItsPlateClearOfTheHeaderAndFooter) {
    auto header = place<pf::Sprite>("HeaderManager", "header");
    const double headerBottom = header->find("plate")->getBounds(scene.get()).bottom();
    for (int marginY : {0, 89}) {  // 640 x 960; 1080 x 1920
        SCOPED_TRACE(marginY);
        auto pop = place("ResultPop", "resultPop" + std::to_string(marginY));
        KaigiResultController::Services services;
        services.marginY = marginY;
        KaigiResultController result(pop.get(), services);
        const pf::Rect plate = pop->getChildAt(0)->getBounds(scene.get());
        EXPECT_GE(plate.y, headerBottom);
        EXPECT_LE(plate.bottom(), 860);
        for (const char* b : {"nextButton", "tweetButton", "ad"}) {
            const pf::Rect r = pop->find(b)->getBounds(scene.get());
            EXPECT_TRUE(plate.intersected(r) == r) << b << " at " << r.y << " to " << r.bottom();
        }
    }
}

TEST(ResultTables, SuccessRateByRises) {
    struct Row {
        int day, rises, rate;
    };
    // The values fit 100 * (limit - rises) / limit, rounded up, with a limit for each day. Day 1
    // has 9: one rise gives 88.9, so 89. Day 3 has 12: five rises give 58.3, so 59. At the limit
    // the rate is 0, and a further rise keeps it there.
    for (auto r : {Row{1, 0, 100}, Row{1, 1, 89}, Row{1, 2, 78}, Row{1, 9, 0}, Row{1, 10, 0}, Row{2, 1, 88},
                   Row{3, 5, 59}, Row{4, 3, 70}, Row{5, 13, 0}, Row{5, 1, 93}}) {
        SCOPED_TRACE(std::to_string(r.day) + ":" + std::to_string(r.rises));
        EXPECT_EQ(Pro::getSucceedVelue(r.day, r.rises), r.rate);
    }
}

TEST_F(Controllers, NumberRollCountsUpWithCeilingAndEndsWithItsGoal) {
    auto t = std::make_shared<pf::TextField>();
    TextNumberRollManager roll(t.get(), nullptr);
    bool done = false;
    roll.startNumberRoll(24, 75);
    roll.finishFunc = [&] { done = true; };
    EXPECT_EQ(t->text(), "0");
    std::vector<std::string> seen;
    // 75 over 24 calls is 3.125 a call, rounded up: 3.125 shows 4, 6.25 shows 7, 9.375 shows 10
    // and the 23rd, 71.875, shows 72. The roll counts its own calls, so no harness step is needed.
    for (int i = 0; i < 24; ++i) {
        roll.play_loop();
        seen.push_back(t->text());
    }
    EXPECT_EQ(seen[0], "4%");
    EXPECT_EQ(seen[1], "7%");
    EXPECT_EQ(seen[2], "10%");
    EXPECT_EQ(seen[22], "72%");
    EXPECT_EQ(seen[23], "75%");
    EXPECT_TRUE(done);
    roll.startNumberRoll(24, 0);
    // A goal of 0 still gets its percent sign, unlike the plain 0 shown before the first call.
    for (int i = 0; i < 23; ++i) roll.play_loop();
    EXPECT_EQ(t->text(), "0%");
}

TEST_F(Controllers, ASecondCutInReplacesTheOneStillShown) {
    MemberView cut(scene.get(), &lib(), nullptr);
    cut.startShowMemberView(2);
    h.step(5);
    cut.play_loop();
    cut.startShowMemberView(3);
    ASSERT_NE(cut.memberView(), nullptr);
    EXPECT_EQ(scene->numChildren(), 1);
    EXPECT_EQ(cut.memberView()->parent(), scene.get());
}

TEST_F(Controllers, CutInHoldsFadesAndReportsOnceAfterItIsGone) {
    MemberView cut(scene.get(), &lib(), nullptr);
    int calls = 0;
    cut.startShowMemberView(2);
    cut.finishFunc = [&] { ++calls; };
    ASSERT_NE(cut.memberView(), nullptr);
    auto* clip = cut.memberView();
    EXPECT_EQ(clip->parent(), scene.get());
    int frames = 0;
    // First stretch: the clip plays until it stops on frame 89. The hold and the fade are counted
    // separately below.
    while (cut.animationStatus == ViewAnimationStatus::STARTED && frames < 200) {
        h.step();
        cut.play_loop();
        ++frames;
    }
    EXPECT_EQ(clip->currentFrame(), 89);
    int after = 0;
    std::vector<double> alphas;
    while (calls == 0 && after < 100) {
        h.step();
        cut.play_loop();
        // memberView() turns null when the clip is taken away, so its alpha is read only while
        // there is one.
        if (cut.memberView()) alphas.push_back(cut.memberView()->alpha);
        ++after;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cut.memberView(), nullptr);
    EXPECT_EQ(scene->numChildren(), 0);
    // The hold is 14 frames with the one that saw the stop (counted above) and the one that
    // starts the fade; then 13 fade steps and the frame of the call.
    EXPECT_EQ(after, 13 + 13 + 1);
    for (double a : alphas) EXPECT_GE(a, 0.0);
    // Polling on after the end must not report a second time.
    for (int i = 0; i < 10; ++i) cut.play_loop();
    EXPECT_EQ(calls, 1);
}

TEST_F(Controllers, IntroSegmentsOfTheTalkAreaAndTheBackgroundAreEqual) {
    auto talk = lib().createAs<pf::MovieClip>("TalkAriaAnime");
    auto back = lib().createAs<pf::MovieClip>("BackAnime");
    auto length = [&](pf::MovieClip& c, const char* label) {
        c.gotoAndPlay(label);
        int n = 0;
        while (c.isPlaying() && n < 100) {
            // Advancing moves the clips, and the frame actions run after it. A stop among those
            // actions is what ends the count.
            pf::MovieClip::advanceAll();
            pf::MovieClip::runAllPendingActions();
            ++n;
        }
        return n;
    };
    EXPECT_EQ(length(*talk, "startFadeIn"), length(*back, "scaleUp"));
}

}  // namespace
