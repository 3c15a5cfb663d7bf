/*
 * Checks the sound table that SoundMaster builds: how many sounds it registers, with what class,
 * offset, volume and loops, and how the saved switch sets their off flags. Each test makes its own
 * SoundMaster from a function that returns the switch value, then reads the entries through sm or
 * plays tracks on a headless mixer. Time moves only through frames, which steps clock, mixer and
 * engine in that order.
 */
#include <gtest/gtest.h>

#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/sound/sound.hpp"
#include "system/SoundMaster.hpp"

namespace {

// The table on the package's placeholder library and a headless mixer.
class Table : public ::testing::Test {
protected:
    // The value is captured by copy, so the switch reads the same for the whole life of the table.
    std::unique_ptr<SoundMaster> make(int soundNg) {
        return std::make_unique<SoundMaster>(*mixer, [soundNg] { return soundNg; });
    }
    void frames(SoundMaster& t, int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1000.0 / 24);
            mixer->update();
            t.sm->onEnterFrame();
        }
    }
    pf::VirtualClock clock;
    std::unique_ptr<pf::Mixer> mixer = pf::makeHeadlessMixer(clock);
};

TEST_F(Table, RegistersEverySoundWithItsData) {
    // The capture must exist before make, since an unknown sound class would be traced while the
    // table is being built.
    pf::TraceCapture traces;
    auto t = make(0);
    EXPECT_TRUE(traces.lines().empty()) << traces.lines().front();
    // Exact counts: adding or removing a sound means changing them here too.
    ASSERT_EQ(t->sm->mySoundSEArr.size(), 72u);
    ASSERT_EQ(t->sm->mySoundBGMArr.size(), 25u);
    for (const auto& [name, e] : t->sm->mySoundSEArr) {
        EXPECT_TRUE(e->sound) << name;  // eager: no effect is created while playing
        EXPECT_EQ(e->startTime, 0) << name;
    }
    for (const auto& [name, e] : t->sm->mySoundBGMArr) {
        EXPECT_FALSE(e->sound) << name;
        EXPECT_EQ(e->loops, 30000) << name;
    }
    struct Row {
        const char* name;
        bool music;
        const char* soundClass;
        double startTime, volume;
        int loops;
    };
    // A sample of the table, with ordinary and unusual volumes, loops and offsets. Class names are
    // compared letter by letter, so their spelling must stay as it is.
    for (const Row& r : {Row{"click", false, "ClickSound", 0, 1.0, 1}, Row{"timer", false, "TimerSound", 0, 1.0, 300},
                         Row{"shower", false, "ShowerSound", 0, 0.6, 3000},
                         Row{"openDoor", false, "OpenDoorSound", 0, 2.0, 1},
                         Row{"siren", false, "SirenSound", 0, 0.1, 1},
                         Row{"fallKnife", false, "FallKnifeSouind", 0, 0.5, 1},
                         Row{"cutin", false, "CutInSound", 0, 1.0, 1}, Row{"room", true, "RoomSound", 60, 0.3, 30000},
                         Row{"kaigi7", true, "Kaigi7BGM", 75, 0.3, 30000}, Row{"akb", true, "AKBBGM", 40, 0.2, 30000},
                         Row{"vs1", true, "KaigiVSBGM", 25, 0.4, 30000}}) {
        const auto& table = r.music ? t->sm->mySoundBGMArr : t->sm->mySoundSEArr;
        ASSERT_TRUE(table.count(r.name)) << r.name;
        const MySound& e = *table.at(r.name);
        EXPECT_EQ(e.SoundClass, r.soundClass) << r.name;
        EXPECT_EQ(e.startTime, r.startTime) << r.name;
        EXPECT_DOUBLE_EQ(e.defVol, r.volume) << r.name;
        EXPECT_EQ(e.loops, r.loops) << r.name;
    }
    EXPECT_EQ(t->sm->mySoundBGMArr.count("kaigi6"), 0u);
}

TEST_F(Table, SavedSwitchIsAppliedOnce) {
    struct Case {
        int soundNg;
        int offFlg;
    };
    // Only 1 turns the sound off; other values such as 2 and -1 count as on.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{-1, 0}}) {
        auto t = make(c.soundNg);
        EXPECT_EQ(t->sm->mySoundSEArr.at("click")->offFlg, c.offFlg) << c.soundNg;
        EXPECT_EQ(t->sm->mySoundBGMArr.at("title")->offFlg, c.offFlg) << c.soundNg;
        t->playBGM("title");
        // A track started with the sound off still gets a channel, at volume 0 instead of 0.4.
        EXPECT_DOUBLE_EQ(t->sm->mySoundBGMArr.at("title")->soundChannel->volume(), c.offFlg ? 0 : 0.4);
    }
    // No accessor at all reads as sound on (first run).
    SoundMaster noKey(*mixer, {});
    EXPECT_EQ(noKey.sm->mySoundSEArr.at("click")->offFlg, 0);
}

TEST_F(Table, EveryTrackPlaysFromItsOffsetAndDefaultFadeStopsIt) {
    auto t = make(0);
    // No stop is needed between tracks, because starting another one replaces the current one.
    for (const auto& [name, e] : t->sm->mySoundBGMArr) {
        t->playBGM(name);
        ASSERT_TRUE(e->soundChannel) << name;
        EXPECT_DOUBLE_EQ(e->soundChannel->position(), e->startTime) << name;
    }
    t->playBGM("op1");
    t->stopFadeBGM();
    // Without an argument the fade has ten steps; the 30 frames below are 1250 ms, enough for all
    // of them at 100 ms each.
    EXPECT_EQ(t->sm->mySoundBGMArr.at("op1")->fadeLen, 10);
    frames(*t, 30);
    EXPECT_EQ(t->sm->nowBGM, "");
    EXPECT_EQ(mixer->activeChannels(), 0);
}

}  // namespace
