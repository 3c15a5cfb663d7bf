/*
 * Drives the headless and the deferred mixer on a virtual clock, so positions and endings are
 * exact and nothing waits. Advancing the clock moves a channel's position, while completion events
 * go out from update(), on the thread that calls it. The tests cover start offsets, stop, pause,
 * volume limits, the channel limit and channels that outlive their mixer. The deferred mixer gets
 * a factory that counts openings, which shows when the real mixer is made.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/sound/deferred_mixer.hpp"
#include "platform/sound/sound.hpp"

namespace {

// Two short sounds are enough to show every channel rule.
pf::SoundLibrary smallLibrary() {
    // The lengths set the numbers used below: Beep ends at 300 ms, and Song at 2000 ms is long
    // enough not to end within a test.
    return pf::SoundLibrary::fromJson(nlohmann::json::parse(R"({
        "Beep": {"kind": "effect", "lengthMs": 300, "tone": {"wave": "sine", "freq": 440}},
        "Song": {"kind": "music", "lengthMs": 2000, "tone": {"notes": [0, 4, 7], "noteMs": 250}}
    })"));
}

// Member order matters: the mixer follows the clock it was built with, so the clock is constructed
// before it and destroyed after it.
class HeadlessMixer : public ::testing::Test {
protected:
    pf::VirtualClock clock;
    std::unique_ptr<pf::Mixer> mixer = pf::makeHeadlessMixer(clock, smallLibrary());
    std::shared_ptr<pf::Sound> beep = mixer->loadSound("Beep");
};

TEST_F(HeadlessMixer, PositionFollowsClockFromStartOffset) {
    struct Case {
        double start, advance, expected;
    };
    // Positions stay within 0 to 300. A start of -20 counts as 0 and gives 10 after 10 ms, 250
    // plus 500 is held at 300, and a start of 900 is already at the end.
    for (const Case c : {Case{0, 100, 100}, Case{50, 100, 150}, Case{-20, 10, 10}, Case{250, 500, 300},
                         Case{900, 0, 300}}) {
        auto ch = mixer->play(beep, c.start, 1);
        clock.advance(c.advance);
        EXPECT_DOUBLE_EQ(ch->position(), c.expected) << "start " << c.start << " advance " << c.advance;
        ch->stop();
    }
}

TEST_F(HeadlessMixer, CompletionOnceFromUpdateOnCallingThread) {
    // Starting at 100 leaves 200 ms to play: 150 ms later the position is 250, and 60 more would
    // make 310, which is held at 300.
    auto ch = mixer->play(beep, 100, 1);
    int completions = 0;
    std::thread::id where;
    ch->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event& e) {
        ++completions;
        where = std::this_thread::get_id();
        EXPECT_EQ(e.target, ch.get());
    });
    clock.advance(150);
    mixer->update();
    EXPECT_EQ(completions, 0);
    clock.advance(60);  // past the end, but nothing is delivered outside update()
    EXPECT_EQ(completions, 0);
    EXPECT_DOUBLE_EQ(ch->position(), 300);
    mixer->update();
    // A second update after the end must not deliver the event again.
    mixer->update();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_FALSE(ch->playing());
    clock.advance(500);
    EXPECT_DOUBLE_EQ(ch->position(), 300);
    EXPECT_EQ(mixer->activeChannels(), 0);
}

TEST_F(HeadlessMixer, StopFreezesPositionAndNeverCompletes) {
    auto ch = mixer->play(beep, 0, 1);
    int completions = 0;
    ch->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event&) { ++completions; });
    clock.advance(120);
    ch->stop();
    // Stopping twice is allowed, and the second call must leave the frozen position alone.
    ch->stop();
    clock.advance(1000);
    mixer->update();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(ch->playing());
    EXPECT_DOUBLE_EQ(ch->position(), 120);
}

TEST_F(HeadlessMixer, ListenerMayReplayFromCompletion) {
    std::shared_ptr<pf::SoundChannel> again;
    auto ch = mixer->play(beep, 0, 1);
    // The listener calls play() while update() is still delivering, so the mixer must cope with
    // its channels changing at that moment.
    ch->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event&) { again = mixer->play(beep, 0, 1); });
    ch.reset();  // only the mixer holds the first play now
    clock.advance(300);
    mixer->update();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->playing());
    // The finished play no longer counts, so the one active channel is the replay.
    EXPECT_EQ(mixer->activeChannels(), 1);
}

TEST_F(HeadlessMixer, VolumeKeepsGainAboveOneAndClamps) {
    auto ch = mixer->play(beep, 0, 2.0);
    EXPECT_DOUBLE_EQ(ch->volume(), 2.0);
    struct Case {
        double set, expected;
    };
    // The range is 0 to 2.5. NaN needs its own case because it compares false with both limits,
    // and it must come out as silence.
    for (const Case c : {Case{1.5, 1.5}, Case{2.5, 2.5}, Case{7, 2.5}, Case{-1, 0}, Case{std::nan(""), 0}}) {
        ch->setVolume(c.set);
        EXPECT_DOUBLE_EQ(ch->volume(), c.expected) << c.set;
    }
}

TEST_F(HeadlessMixer, LoadSoundKeepsDataAndNamesUnknownClass) {
    // Pointer equality: a second load of a name returns the object the fixture already holds.
    EXPECT_EQ(mixer->loadSound("Beep"), beep);
    // Caught by hand instead of with EXPECT_THROW, so that the message can be checked for the name
    // asked for.
    try {
        mixer->loadSound("NoSuchSound");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchSound"), std::string::npos);
    }
}

TEST_F(HeadlessMixer, PlaysManyAtOnceAndRefusesBeyondChannels) {
    std::vector<std::shared_ptr<pf::SoundChannel>> chans;
    for (int i = 0; i < pf::Mixer::kChannels; ++i) chans.push_back(mixer->play(beep, 0, 1));
    EXPECT_GE(pf::Mixer::kChannels, 32);
    EXPECT_EQ(mixer->activeChannels(), pf::Mixer::kChannels);
    pf::TraceCapture traces;
    // A refused play still returns a channel object, one that is not playing, so callers need no
    // null check here.
    auto extra = mixer->play(beep, 0, 1);
    EXPECT_FALSE(extra->playing());
    EXPECT_TRUE(traces.contains("busy"));
    // Stopping frees the channel at once, with no update() in between.
    chans[3]->stop();
    EXPECT_TRUE(mixer->play(beep, 0, 1)->playing());
}

TEST_F(HeadlessMixer, PauseAllHoldsPositionsAndCompletions) {
    auto ch = mixer->play(beep, 0, 1);
    int completions = 0;
    ch->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event&) { ++completions; });
    clock.advance(100);
    mixer->pauseAll();
    // Without the pause this would run far past the end at 300. Afterwards 100 + 50 + 150 lands
    // exactly on the end.
    clock.advance(1000);
    mixer->update();
    EXPECT_DOUBLE_EQ(ch->position(), 100);
    EXPECT_EQ(completions, 0);
    mixer->resumeAll();
    clock.advance(50);
    EXPECT_DOUBLE_EQ(ch->position(), 150);
    clock.advance(150);
    mixer->update();
    EXPECT_EQ(completions, 1);
}

TEST(HeadlessMixerLifetime, ChannelOutlivesMixer) {
    pf::VirtualClock clock;
    auto mixer = pf::makeHeadlessMixer(clock, smallLibrary());
    auto ch = mixer->play(mixer->loadSound("Song"), 0, 1);
    clock.advance(40);
    // Destroying the mixer ends the play and freezes its position at 40. The channel must not
    // reach back into the mixer after that, not even in stop().
    mixer.reset();
    clock.advance(40);
    EXPECT_FALSE(ch->playing());
    EXPECT_DOUBLE_EQ(ch->position(), 40);
    ch->stop();
}

}  // namespace

namespace {

// The device opens at the first play or after the quiet updates, not before; what was asked
// for earlier plays as the real mixer's own sound, and a pause given earlier holds.
TEST(DeferredMixer, OpensAtTheFirstPlayOrAfterTheFirstFrame) {
    pf::VirtualClock clock;
    int opened = 0;
    auto open = [&] {
        ++opened;
        return pf::makeHeadlessMixer(clock, smallLibrary());
    };
    // The last argument is the number of updates that pass without opening the device: with 1, the
    // second update opens it.
    auto mixer = pf::makeDeferredMixer(open, smallLibrary(), 1);
    std::shared_ptr<pf::Sound> early = mixer->loadSound("Beep");
    // The length comes from the library passed in, as the device is still closed.
    EXPECT_EQ(early->lengthMs(), 300);
    EXPECT_EQ(mixer->loadSound("Beep"), early);
    EXPECT_THROW(mixer->loadSound("Nothing"), std::runtime_error);
    mixer->update();  // the first frame
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(mixer->activeChannels(), 0);
    auto ch = mixer->play(early, 100, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ch->playing());
    EXPECT_EQ(mixer->activeChannels(), 1);
    clock.advance(50);
    EXPECT_DOUBLE_EQ(ch->position(), 150);

    // This mixer shares the factory and its counter, so its opening brings the count to 2.
    auto paused = pf::makeDeferredMixer(open, smallLibrary(), 1);
    paused->pauseAll();
    paused->update();
    paused->update();  // the second frame opens it
    EXPECT_EQ(opened, 2);
    auto held = paused->play(paused->loadSound("Song"), 0, 1);
    clock.advance(100);
    EXPECT_DOUBLE_EQ(held->position(), 0);
    paused->resumeAll();
    clock.advance(100);
    EXPECT_DOUBLE_EQ(held->position(), 100);
}

}  // namespace
