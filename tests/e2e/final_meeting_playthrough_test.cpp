// The final meeting of our story played by taps through hit testing, from a save as a fresh
// game leaves it after perfect days 1 to 5 on the true route: continue on the title, a wrong
// choice with its bad end on top and the way back (the meeting's music again), then the right
// answers through the evidence picker and the debate to the true ending and the title; the
// save on disk at the end. On the window's size and on a tall phone.
// VELMORA_SHOTS=<folder> saves a picture of each screen on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/final_meeting_steps.hpp"
#include "scenario/CharacterController.hpp"

namespace {

using nlohmann::json;

struct Screen {
    const char* name;
    const char* device;
    int width, height;
};

class FinalMeeting : public ::testing::TestWithParam<Screen>, protected vt::FinalMeetingSteps {
protected:
    FinalMeeting() : vt::FinalMeetingSteps(player), player(options()) {
        onScreen = [this](const std::string& name) { shot(name); };
    }
    static vt::HarnessOptions options() {
        vt::HarnessOptions o;
        if (std::string(GetParam().device) != "desktop")
            o.device = pf::DeviceProfile::make(GetParam().device, GetParam().width, GetParam().height);
        return o;
    }
    void shot(const std::string& name) {
        const char* dir = std::getenv("VELMORA_SHOTS");
        if (!dir) return;
        const Screen& s = GetParam();
        p.savePng(std::filesystem::path(dir) / (name + "_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png"));
    }

    vt::AdvertPlayer player;
};

TEST_P(FinalMeeting, AWrongChoiceEndsOnTopAndComesBackThenTheTruthEndsTheStory) {
    launchOnTheTrueRoute();
    const json before = p.savedOnDisk();
    continueIntoTheMeeting();
    TrueEndScene* m = meeting();
    EXPECT_EQ(p.main->foManager()->getItemVersion(7, 1), 2);
    EXPECT_EQ(music(), "kaigi7");
    ASSERT_TRUE(says("May an old woman join you?"));
    EXPECT_TRUE(m->meetingKit()->chara->isStart) << "Tsuru's portrait shows";

    // Wrong: keep the old story secret. Its bad end comes on top of the waiting meeting.
    choose(2);
    ASSERT_TRUE(says("Some things should stay hidden."));
    ENDScene* end = badEndOnTop(1);
    ASSERT_NE(end, nullptr);
    EXPECT_NE(text("badEndTextAnime.textMC.badEndtext").find("The old story stays buried."), std::string::npos);
    backIntoTheMeeting(m);
    ASSERT_TRUE(showsWithoutTap("Please. I came here to know.")) << "the talk went on by itself: " << said();

    // Asked again: tell it; the guest book in its version 2, the child's letter in the talk's
    // own item popup, then the debate: bite "From nothing at all." in its second exchange.
    tellTheStory();
    presentTheGuestBookAndOpenTheDebate();
    winTheDebate();
    leaveTheTrueEnding();

    // On disk: item 1 of day 7 in its version 2, the seen bad end (day 7's first is entry 19)
    // and nothing else of the progress changed; the day stays 7.
    json after = p.savedOnDisk();
    EXPECT_EQ(after["dayCount"], 7);
    EXPECT_EQ(after["itemVersion"][7]["1"], 2);
    const json& badends = after["badends"];
    ASSERT_TRUE(badends.is_array());
    auto seen = [&](std::size_t i) { return i < badends.size() && badends[i] == true; };
    EXPECT_TRUE(seen(19));
    EXPECT_FALSE(seen(20));
    EXPECT_FALSE(seen(21));
    for (const char* k : {"ending", "clearScores", "clearChapters", "trueRoot", "firstClear", "hadClear", "itemArray2"})
        EXPECT_EQ(after[k], before[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Screens, FinalMeeting,
                         ::testing::Values(Screen{"Window", "desktop", 640, 960}, Screen{"TallPhone", "android", 1080, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
