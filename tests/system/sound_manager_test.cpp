/*
 * Drives MySoundManager on a virtual clock and a headless mixer, so every position, volume and
 * fade step can be worked out from the number of frames run. Effects and music are registered in
 * SetUp, started by name, and then moved on by frames, which advances the clock, lets the mixer
 * report finished sounds and only then runs the engine's own frame. The tests read the engine's
 * entries directly, including the channel, which exists only while a sound plays. Between them
 * they cover registration, looping, fading, suspending, muting and unknown names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/sound/sound.hpp"
#include "system/SoundManager.hpp"

namespace {

// The lengths are short enough for an end to come within a few frames: at 24 fps a frame is about
// 41.7 ms, so the 300 ms effect is over on the eighth.
pf::SoundLibrary library() {
    return pf::SoundLibrary::fromJson(nlohmann::json::parse(R"({
        "FxA": {"kind": "effect", "lengthMs": 300},
        "FxB": {"kind": "effect", "lengthMs": 500},
        "Long": {"kind": "music", "lengthMs": 10000},
        "Other": {"kind": "music", "lengthMs": 10000},
        "Short": {"kind": "music", "lengthMs": 1000}
    })"));
}

// The engine on a headless mixer, stepped like the frame loop: completions, then the frame.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        sm.addSE("a", "FxA", 0, 1, 1.0, true);
        sm.addSE("b", "FxB", 0, 1, 1.5, true);
        sm.addSE("tri", "FxA", 50, 3, 1.0, true);
        sm.addBGM("long", "Long", 40, 30000, 0.4);
        sm.addBGM("other", "Other", 0, 30000, 0.5);
        sm.addBGM("short", "Short", 25, 30000, 0.3);
    }
    // The rate matters to fades: at 24 fps a frame lasts about 41.7 ms, at 5 fps 200 ms, which is
    // longer than a 100 ms fade step.
    void frames(int n, double fps = 24) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1000.0 / fps);
            mixer->update();
            sm.onEnterFrame();
        }
    }
    MySound& se(const char* n) { return *sm.mySoundSEArr.at(n); }
    MySound& bgm(const char* n) { return *sm.mySoundBGMArr.at(n); }
    // Needs a channel, so call it only while the track is playing.
    double bgmVolume(const char* n) { return bgm(n).soundChannel->volume(); }

    // The mixer is built on the clock and the engine on the mixer, so these three must stay in
    // this order.
    pf::VirtualClock clock;
    std::unique_ptr<pf::Mixer> mixer = pf::makeHeadlessMixer(clock, library());
    MySoundManager sm{*mixer};
};

TEST_F(Engine, RegistrationRules) {
    sm.addSE("", "FxA", 0, 1, 1);
    sm.addSE("a", "FxB", 0, 1, 0.2);  // duplicate: the first stays
    // Out of range values are corrected: volume 9.0 is cut to 2.5 and 0 loops become 1.
    sm.addSE("loud", "FxA", 0, 0, 9.0);
    EXPECT_EQ(sm.mySoundSEArr.count(""), 0u);
    EXPECT_EQ(se("a").SoundClass, "FxA");
    EXPECT_EQ(se("loud").defVol, 2.5);
    EXPECT_EQ(se("loud").loops, 1);
    EXPECT_EQ(se("loud").chudan_position, -1);
    // Eager effects have their data from registration; music only from its first play.
    EXPECT_TRUE(se("a").sound);
    EXPECT_FALSE(bgm("long").sound);
    sm.playBGM("long");
    EXPECT_TRUE(bgm("long").sound);
    EXPECT_DOUBLE_EQ(bgm("long").soundChannel->position(), 40);
    EXPECT_DOUBLE_EQ(bgmVolume("long"), 0.4);
}

TEST_F(Engine, LoopsRestartFromOffsetThenEndAndStartAgainInFull) {
    // The second run shows that the loop count starts afresh after a complete play.
    for (int run = 0; run < 2; ++run) {
        sm.playSE("tri");
        int restarts = 0;
        std::shared_ptr<pf::SoundChannel> last = se("tri").soundChannel;
        for (int i = 0; i < 40 && se("tri").playFlg == 1; ++i) {
            frames(1);
            if (se("tri").soundChannel && se("tri").soundChannel != last) {
                ++restarts;
                last = se("tri").soundChannel;
                // Time past the end is not carried over: each restart begins at the 50 ms offset,
                // however late in the frame the end came.
                EXPECT_NEAR(last->position(), 50, 0.01);
            }
        }
        // Three loops are the first play and two restarts.
        EXPECT_EQ(restarts, 2) << "run " << run;
        EXPECT_EQ(se("tri").playFlg, 0);
        EXPECT_FALSE(se("tri").soundChannel);
    }
    EXPECT_EQ(mixer->activeChannels(), 0);
}

TEST_F(Engine, EffectRestartsItselfAndOverlapsOthers) {
    sm.playSE("a");
    frames(3);
    // Holding the old channel keeps it alive, so it can still be asked whether it was stopped
    // after the entry has moved to a new one.
    auto first = se("a").soundChannel;
    sm.playSE("a");
    EXPECT_FALSE(first->playing());
    EXPECT_DOUBLE_EQ(se("a").soundChannel->position(), 0);
    sm.playSE("b");
    EXPECT_EQ(mixer->activeChannels(), 2);
    EXPECT_DOUBLE_EQ(se("b").soundChannel->volume(), 1.5);
}

TEST_F(Engine, FadeTakesTenStepsAndStopsTheMusic) {
    struct Case {
        double fps;
        int minFrames, maxFrames;
    };
    // A 1000 ms fade has ten steps of 100 ms. At 24 fps that takes about 24 frames; at 5 fps each
    // frame spans two steps of time but takes only one, so the fade needs ten frames.
    for (const Case c : {Case{24, 23, 26}, Case{5, 10, 10}}) {
        sm.playBGM("long");
        frames(3, c.fps);
        sm.stopFadeBGM(1000);
        std::vector<double> steps;
        int n = 0;
        while (!sm.nowBGM.empty() && n < 100) {
            const double before = bgmVolume("long");
            frames(1, c.fps);
            ++n;
            // The tenth step stops the track and clears nowBGM, so the name is checked again
            // before the volume is read. That leaves nine volumes, from 0.36 down to 0.04.
            if (!sm.nowBGM.empty() && bgmVolume("long") != before) steps.push_back(bgmVolume("long"));
        }
        ASSERT_EQ(steps.size(), 9u) << c.fps;
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(steps[i], 0.4 * (0.9 - 0.1 * i), 1e-9) << c.fps;
        EXPECT_GE(n, c.minFrames);
        EXPECT_LE(n, c.maxFrames);
        EXPECT_EQ(bgm("long").playFlg, 0);
        EXPECT_EQ(bgm("long").fadeFlg, 0);
    }
}

TEST_F(Engine, FadeShorterThanOneStepEndsAtFirstStep) {
    // None of these lengths holds a whole 100 ms step. The volumes must still be finite, with no
    // infinity or NaN from dividing by zero steps.
    for (int msec : {0, 50, 99, -10}) {
        sm.playBGM("long");
        sm.stopFadeBGM(msec);
        for (double v : bgm("long").fadeArray) EXPECT_TRUE(std::isfinite(v)) << msec;
        frames(1);
        frames(1);
        EXPECT_EQ(sm.nowBGM, "") << msec;
    }
}

TEST_F(Engine, PlayBgmDuringFade) {
    sm.playBGM("long");
    sm.stopFadeBGM(1000);
    frames(2);
    sm.playBGM("long");  // the current one: the fade goes on
    EXPECT_EQ(bgm("long").fadeFlg, 1);
    EXPECT_LT(bgmVolume("long"), 0.4);
    sm.playBGM("other");
    EXPECT_EQ(bgm("long").playFlg, 0);
    EXPECT_EQ(bgm("long").fadeFlg, 0);
    EXPECT_DOUBLE_EQ(bgmVolume("other"), 0.5);
    // 30 frames are 1250 ms, longer than the old fade, so a fade carried over to the new track
    // would show here.
    frames(30);
    EXPECT_EQ(sm.nowBGM, "other");
    EXPECT_DOUBLE_EQ(bgmVolume("other"), 0.5);
}

TEST_F(Engine, SecondFadeStartsFromVolumeReached) {
    sm.playBGM("long");
    sm.stopFadeBGM(1000);
    frames(1);
    frames(3);
    const double reached = bgmVolume("long");
    ASSERT_LT(reached, 0.4);
    sm.stopFadeBGM(1000);
    EXPECT_DOUBLE_EQ(bgm("long").fadeVol, reached);
    EXPECT_EQ(bgm("long").fadeCnt, 0);
    // Three frames are 125 ms, enough to cross into the next slot. If the volume reached was 0.36,
    // the first step of the new fade gives 0.324.
    for (int i = 0; i < 3 && bgm("long").fadeCnt == 0; ++i) frames(1);  // the next 100 ms slot
    EXPECT_NEAR(bgmVolume("long"), reached * 0.9, 1e-9);
}

TEST_F(Engine, SuspendAndResume) {
    sm.playBGM("long");
    frames(6);  // 250 ms in, from 40
    sm.chudanBGM();
    EXPECT_EQ(bgm("long").chudan_position, 290);
    frames(5);
    sm.chudanBGM();  // nothing to record: the first position stays
    sm.rePlayBGM();
    EXPECT_DOUBLE_EQ(bgm("long").soundChannel->position(), 290);
    EXPECT_DOUBLE_EQ(bgmVolume("long"), 0.4);
    auto ch = bgm("long").soundChannel;
    // Resuming music that already plays must keep its channel, not start a second one.
    sm.rePlayBGM();
    EXPECT_EQ(bgm("long").soundChannel, ch);

    // Fading music suspended: a fade request stops it and nothing resumes.
    sm.chudanBGM();
    sm.stopFadeBGM(1000);
    EXPECT_EQ(sm.nowBGM, "");
    sm.rePlayBGM();
    EXPECT_FALSE(bgm("long").soundChannel);
}

TEST_F(Engine, FadeSurvivesSuspendAndResumesAtItsStepVolume) {
    sm.playBGM("long");
    sm.stopFadeBGM(1000);
    frames(5);
    const double v = bgmVolume("long");
    const int step = bgm("long").fadeCnt;
    sm.chudanBGM();
    // About 417 ms pass while suspended, and none of it may count towards the fade.
    frames(10);
    sm.rePlayBGM();
    EXPECT_EQ(bgm("long").fadeFlg, 1);
    EXPECT_DOUBLE_EQ(bgmVolume("long"), v);
    EXPECT_EQ(bgm("long").fadeCnt, step);
}

TEST_F(Engine, ResumeOnlyEffectsThatWerePlaying) {
    sm.playSE("a");
    sm.playSE("b");
    frames(9);  // "a" (300 ms) has ended, "b" plays on
    ASSERT_EQ(se("a").playFlg, 0);
    sm.chudanSEAll();
    EXPECT_EQ(mixer->activeChannels(), 0);
    sm.rePlaySEAll();
    EXPECT_FALSE(se("a").soundChannel);
    ASSERT_TRUE(se("b").soundChannel);
    EXPECT_EQ(se("b").soundChannel->position(), se("b").chudan_position);
    // Nine frames are 375 ms, so "b" was suspended beyond the point where "a" had ended.
    EXPECT_GT(se("b").chudan_position, 300);
}

TEST_F(Engine, MuteKeepsPlayingAtZero) {
    sm.volOffSE();
    sm.playSE("b");
    EXPECT_DOUBLE_EQ(se("b").soundChannel->volume(), 0);
    // Four frames are about 167 ms; a position above 150 shows the effect ran on under mute
    // instead of restarting when the sound came back.
    frames(4);
    sm.volOnSE();
    EXPECT_DOUBLE_EQ(se("b").soundChannel->volume(), 1.5);
    EXPECT_GT(se("b").soundChannel->position(), 150);
}

TEST_F(Engine, FadeWhileMutedWaitsForSoundOn) {
    sm.playBGM("long");
    sm.volOffBGM();
    sm.stopFadeBGM(1000);
    // The fade starts from the volume the channel has now, which is 0 under mute, so all its steps
    // are 0 as well.
    EXPECT_DOUBLE_EQ(bgm("long").fadeVol, 0);
    frames(30);
    EXPECT_EQ(sm.nowBGM, "long");
    EXPECT_EQ(bgm("long").fadeCnt, 0);
    sm.volOnBGM();
    EXPECT_DOUBLE_EQ(bgmVolume("long"), 0.4);
    frames(1);
    EXPECT_DOUBLE_EQ(bgmVolume("long"), 0);  // the fade continues from where it was, on 0
    frames(30);
    EXPECT_EQ(sm.nowBGM, "");
}

TEST_F(Engine, UnknownNamesAndClassesAreTracedAndIgnored) {
    sm.addSE("ghost", "NoSuchClass", 0, 1, 1, true);
    sm.playBGM("long");
    // Capturing starts after the registration and the first play, so the four lines counted belong
    // to the four calls below.
    pf::TraceCapture traces;
    sm.playSE("nope");
    sm.stopSE("nope");
    sm.playBGM("nope");
    sm.playSE("ghost");
    EXPECT_EQ(traces.lines().size(), 4u);
    EXPECT_TRUE(traces.contains("nope"));
    EXPECT_TRUE(traces.contains("NoSuchClass"));
    EXPECT_EQ(sm.nowBGM, "long");
    EXPECT_TRUE(bgm("long").soundChannel->playing());
    EXPECT_EQ(se("ghost").playFlg, 0);
}

TEST_F(Engine, MusicLoopsFromItsOffset) {
    sm.playBGM("short");
    // From 25 ms the end is 975 ms away and falls in the 24th frame, so the 25th finds the second
    // pass just begun.
    frames(25);  // past the 1000 ms end
    ASSERT_TRUE(bgm("short").soundChannel);
    EXPECT_EQ(bgm("short").loop_cnt, 1);
    EXPECT_LT(bgm("short").soundChannel->position(), 200);
    EXPECT_GE(bgm("short").soundChannel->position(), 25);
}

}  // namespace
