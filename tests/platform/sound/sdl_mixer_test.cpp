/*
 * Plays sounds from the default library through SDL in real time, so these tests wait on
 * conditions rather than on exact positions. The fixture selects the driver and makes the mixer,
 * and pumpUntil() keeps calling update(), which brings the completion events. The last test names
 * a driver that does not exist and expects playback to work all the same.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/trace.hpp"
#include "platform/sound/sound.hpp"

namespace {

// The real device path, on SDL's dummy driver (it consumes samples at the real rate).
class SdlMixer : public ::testing::Test {
protected:
    // SDL reads the variable when audio is initialised, so it has to be set before the mixer is
    // made. The name check stops the test if some other mixer came back.
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        mixer = pf::makeSdlMixer();
        ASSERT_STREQ(mixer->name(), "sdl");
    }
    // Pumps update() like the frame loop until pred holds or a generous deadline passes.
    template <class Pred>
    bool pumpUntil(Pred pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred() && std::chrono::steady_clock::now() < deadline) {
            mixer->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Asked once more, so a condition met by the last update counts even if the deadline has
        // just passed.
        return pred();
    }
    std::unique_ptr<pf::Mixer> mixer;
};

TEST_F(SdlMixer, PlaysToEndWithGainAboveOneAndCompletesOnce) {
    auto click = mixer->loadSound("ClickSound");
    auto ch = mixer->play(click, 40, 2.0);
    int completions = 0;
    ch->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event&) { ++completions; });
    EXPECT_DOUBLE_EQ(ch->volume(), 2.0);
    EXPECT_GE(ch->position(), 40);
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
    mixer->update();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ch->playing());
    EXPECT_DOUBLE_EQ(ch->position(), click->lengthMs());
    EXPECT_EQ(mixer->activeChannels(), 0);
}

TEST_F(SdlMixer, StopIsNotCompletionAndFreesTheSlot) {
    auto song = mixer->loadSound("TitleBGM");
    EXPECT_EQ(mixer->loadSound("TitleBGM"), song);
    int completions = 0;
    auto ch = mixer->play(song, 0, 0.4);
    ch->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event&) { ++completions; });
    ASSERT_TRUE(pumpUntil([&] { return ch->position() > 50; }));
    ch->stop();
    // Read after stop(), since the position moves in real time until then. It must still be the
    // same once the next sound has played out.
    const double at = ch->position();
    // The slot is reused at once; the old play's finish must not reach the new one.
    auto next = mixer->play(mixer->loadSound("ClickSound"), 0, 1);
    int nextCompletions = 0;
    next->addEventListener(pf::ev::SOUND_COMPLETE, [&](pf::Event&) { ++nextCompletions; });
    ASSERT_TRUE(pumpUntil([&] { return nextCompletions > 0; }));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(nextCompletions, 1);
    EXPECT_DOUBLE_EQ(ch->position(), at);
    EXPECT_THROW(mixer->loadSound("NoSuchSound"), std::runtime_error);
}

}  // namespace

namespace {

TEST(SdlMixerFallback, BrokenDriverFallsBackToDummyWithOneTraceLine) {
    // The variable stays set for the whole process. The fixture above sets its own value in SetUp,
    // so the order of the tests does not matter.
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    pf::TraceCapture traces;
    auto mixer = pf::makeSdlMixer();
    EXPECT_STREQ(mixer->name(), "sdl");
    ASSERT_EQ(traces.lines().size(), 1u);
    EXPECT_TRUE(traces.contains("dummy"));
    EXPECT_TRUE(mixer->play(mixer->loadSound("ClickSound"), 0, 1)->playing());
}

}  // namespace
