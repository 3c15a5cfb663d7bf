// Day 4's sub-pictures count their own loops: frames 2 to 104 play 15 times, then frame 105
// stops the clip.
#include <gtest/gtest.h>

#include "platform/display/library.hpp"
#include "story/SubbackLoop.hpp"
#include "support/harness/harness.hpp"

namespace {

TEST(SubbackLoop, FramesTwoTo104PlayFifteenTimesThenItStops) {
    vt::Harness h;
    pf::Library& lib = h.runtime().library();
    SubbackLoop::bindClasses(lib);
    for (const char* name : {"Subback0_2", "Subback18_2", "Subback10_2"}) {
        SCOPED_TRACE(name);
        auto clip = lib.createAs<SubbackLoop>(name);
        h.stage().addChild(clip);
        EXPECT_EQ(clip->totalFrames(), 105);
        int entries = 0, frames = 0, last = clip->currentFrame();
        while (clip->isPlaying() && frames < 3000) {
            h.step();
            ++frames;
            if (clip->currentFrame() == SubbackLoop::LOOP_FROM && last != SubbackLoop::LOOP_FROM) ++entries;
            last = clip->currentFrame();
        }
        EXPECT_EQ(entries, 15);
        EXPECT_EQ(clip->count(), 15);
        EXPECT_EQ(clip->currentFrame(), 105);
        EXPECT_FALSE(clip->isPlaying());
        h.stage().removeChild(clip.get());
    }
}

}  // namespace
