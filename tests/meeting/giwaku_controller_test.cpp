// The suspicion meter on the placeholder library's meter: bands, colours and text per value,
// which effect plays, what counts as a rise, and when the finish callback runs.
#include <gtest/gtest.h>

#include "meeting/GiwakuController.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "support/harness/harness.hpp"

namespace {

// The controller is tested on clips taken from the library and put on a real stage. h.step() moves
// the clips and play_loop() lets the controller look at them, so a test frame needs both, in that
// order.
struct Meter : ::testing::Test {
    vt::Harness h;
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    // The controller gets raw pointers to these clips. They are declared before it, and members
    // are destroyed in reverse order, so the clips outlive it.
    std::shared_ptr<pf::MovieClip> meterClip, up, down;
    std::unique_ptr<GiwakuController> meter;
    void SetUp() override {
        auto& lib = h.runtime().library();
        meterClip = lib.createAs<pf::MovieClip>("GiwakuMeter");
        up = lib.createAs<pf::MovieClip>("GiwakuUpAnime");
        down = lib.createAs<pf::MovieClip>("GiwakuDownAnime");
        scene->addChild(up);
        scene->addChild(down);
        scene->addChild(meterClip);
        h.stage().addChild(scene);
        meter = std::make_unique<GiwakuController>(meterClip.get(), up.get(), down.get(), 1, &lib, nullptr);
    }
    pf::TextField* text() { return dynamic_cast<pf::TextField*>(meterClip->find("percentText")); }
    // Gives the class name of the band's picture, or an empty text unless the holder has exactly
    // one child. A picture left behind by an earlier band would therefore fail the comparison too.
    std::string bar() {
        auto* holder = meterClip->findAs<pf::DisplayObjectContainer>("quakeAnime.giwakuLineAnime.lineImage");
        return holder && holder->numChildren() == 1 ? holder->getChildAt(0)->className : "";
    }
    int colorFrame() {
        return meterClip->findAs<pf::MovieClip>("quakeAnime.giwakuLineAnime.lineColor")->currentFrame();
    }
    // Frames until the finish callback ran.
    int change(int from, int by) {
        // The value is written directly so that a case can start anywhere, without playing a
        // change to get there.
        meter->giwakuValue = from;
        meter->setGiwakuDistance(by);
        bool done = false;
        meter->startChangeGiwakuAnime();
        // Set after the start, but before any frame has run, so the callback cannot be missed.
        meter->finishFunc = [&] { done = true; };
        int frames = 0;
        // The cap keeps a callback that never comes from hanging the test: 200 is returned, and
        // the check for 61 frames fails.
        while (!done && frames < 200) {
            h.step();
            meter->play_loop();
            ++frames;
        }
        return frames;
    }
};

TEST(MeterBands, BandColourFrameAndTextColourByValue) {
    struct Row {
        int value, band, frame;
        std::uint32_t color = 0;  // 0: not checked
    };
    for (auto r : {Row{0, 0, 1}, Row{5, 0, 1, 0x39FFD8}, Row{29, 20, 2, 0x39FFD8}, Row{30, 30, 3, 0x88FF39},
                   Row{59, 50, 5, 0x88FF39}, Row{60, 60, 6, 0xDE39FF}, Row{89, 80, 8, 0xDE39FF},
                   Row{90, 90, 9, 0xFF395D}, Row{100, 100, 10, 0xFF395D}}) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(GiwakuController::bandOf(r.value), r.band);
        EXPECT_EQ(GiwakuController::colorFrameOf(r.value), r.frame);
        if (r.color) {
            EXPECT_EQ(GiwakuController::textColorOf(r.value), r.color);
        }
    }
    EXPECT_EQ(GiwakuController::textColorOf(0), 0x39FFD8u);
}

TEST_F(Meter, StartsAtTheDaysValue) {
    EXPECT_EQ(meter->giwakuValue, 50);
    EXPECT_EQ(text()->text(), "50%");
    auto& lib = h.runtime().library();
    // These controllers share the fixture's clips, but only their starting value is read. Day 1,
    // with 50, is covered by the fixture's own meter.
    for (auto [day, start] : {std::pair{2, 60}, {3, 60}, {4, 75}, {5, 80}})
        EXPECT_EQ(GiwakuController(meterClip.get(), up.get(), down.get(), day, &lib, nullptr).giwakuValue, start);
}

TEST_F(Meter, ChangesClampShowTheirBandAndCountOnlyRises) {
    struct Case {
        int from, by, value;
        std::string bar;
        int frame;
        std::uint32_t color;
        int rises;
        bool upEffect;
    };
    // 95 + 20 stops at 100 and 5 - 20 stops at 0. 70 - 41 gives 29, just under the limit of 30, so
    // it takes picture meter20, frame 2 and the lowest text colour.
    const std::vector<Case> cases = {
        {95, 20, 100, "meter100", 10, 0xFF395D, 1, true},
        {100, 5, 100, "meter100", 10, 0xFF395D, 1, true},   // a rise at 100 still counts
        {5, -20, 0, "meter0", 1, 0x39FFD8, 0, false},
        {50, 0, 50, "meter50", 5, 0x88FF39, 0, false},      // no change plays the fall
        {50, 40, 90, "meter90", 9, 0xFF395D, 1, true},
        {70, -41, 29, "meter20", 2, 0x39FFD8, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.by));
        // All cases run on one meter, so without the reset the rises would add up from case to
        // case.
        meter->missCount = 0;
        const int frames = change(c.from, c.by);
        EXPECT_EQ(meter->giwakuValue, c.value);
        EXPECT_EQ(bar(), c.bar);
        EXPECT_EQ(colorFrame(), c.frame);
        EXPECT_EQ(text()->text(), std::to_string(c.value) + "%");
        EXPECT_EQ(text()->defaultTextFormat().color, c.color);
        EXPECT_EQ(meter->getMissCount(), c.rises);
        // The effect stops and hides itself at frame 62: 60 frames after it started at 2.
        EXPECT_EQ(frames, 61);
        EXPECT_FALSE((c.upEffect ? up : down)->visible);
    }
}

TEST_F(Meter, AStartWithoutANewChangeAppliesTheLastAgainAndARiseShowsAHiddenMeter) {
    // Leaves the value at 50 with one rise counted. The second start has no new distance, so the
    // same 10 is added again: 60, and two rises.
    change(40, 10);
    meterClip->visible = false;
    meter->startChangeGiwakuAnime();
    EXPECT_EQ(meter->giwakuValue, 60);
    EXPECT_EQ(meter->getMissCount(), 2);
    EXPECT_TRUE(meterClip->visible);
}

TEST_F(Meter, APauseHoldsTheEffectAndItsCallback) {
    meter->setGiwakuDistance(10);
    bool done = false;
    meter->startChangeGiwakuAnime();
    meter->finishFunc = [&] { done = true; };
    meter->setPaused(true);
    // A change takes 61 frames, so 100 frames would have finished it if the pause did not hold.
    for (int i = 0; i < 100; ++i) {
        h.step();
        meter->play_loop();
    }
    EXPECT_FALSE(done);
    meter->setPaused(false);
    for (int i = 0; i < 100 && !done; ++i) {
        h.step();
        meter->play_loop();
    }
    EXPECT_TRUE(done);
}

}  // namespace
