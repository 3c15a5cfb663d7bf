// Every bad end of the final meeting played by taps from a true-route save: each comes on top
// of the waiting meeting with its own picture and narrative, the tap brings the same meeting
// back where the talk left it, and the save on disk gains that bad end's seen flag and nothing
// else; from there the right answers still reach the true ending. On the window's size and on
// a tall phone. VELMORA_SHOTS=<folder> saves a picture of each bad end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "e2e/final_meeting_steps.hpp"

namespace {

using nlohmann::json;
using vt::FinalMeetingSteps;

struct BadEnd {
    const char* name;
    int no;  // within day 7: its seen flag is entry 18 + no
    // From the first line of the meeting up to the wrong answer.
    std::function<void(FinalMeetingSteps&)> wrong;
    // Its last line before the fade.
    const char* leadIn;
    const char* narrative;
    // The record after the bad end, shown without a tap once the meeting is back.
    const char* back;
    // What the talk asks again, reached by reading on.
    std::function<void(FinalMeetingSteps&)> askedAgain;
    // The right answers from there, up to the true ending on top.
    std::function<void(FinalMeetingSteps&)> rightFromThere;
};

const BadEnd kBadEnds[] = {
    {"KeepingTheStorySecret", 1, [](FinalMeetingSteps& f) { f.choose(2); }, "Some things should stay hidden.", "The old story stays buried.",
     "Please. I came here to know.",
     [](FinalMeetingSteps& f) {
         ASSERT_TRUE(f.says("Well, dear?"));
         ASSERT_TRUE(f.readUntil([&] { return f.shownAt("selectView", 35); }));
     },
     [](FinalMeetingSteps& f) {
         f.tellTheStory();
         f.presentTheGuestBookAndOpenTheDebate();
         f.winTheDebate();
     }},
    {"PresentingTheWrongEvidence", 2,
     [](FinalMeetingSteps& f) {
         f.tellTheStory();
         f.present(2, "Old photo (known)");
     },
     "That is not it.",
     "Tsuru says nothing more.", "Look again, dear.",
     [](FinalMeetingSteps& f) {
         ASSERT_TRUE(f.says("My novel tells of a guest who vanished."));
         ASSERT_TRUE(f.readUntil([&] { return f.shownAt("showItemAnime", 10); }));
         f.p.h.step(2);
     },
     [](FinalMeetingSteps& f) {
         f.presentTheGuestBookAndOpenTheDebate();
         f.winTheDebate();
     }},
    {"BitingTheWrongStatement", 3,
     [](FinalMeetingSteps& f) {
         f.tellTheStory();
         f.presentTheGuestBookAndOpenTheDebate();
         f.bite(1);
     },
     "I did write every word, Sora.",
     "The club goes home.", "Once more, dear. Listen.", [](FinalMeetingSteps& f) { f.waitForTheDebate(); },
     [](FinalMeetingSteps& f) { f.winTheDebate(); }},
};

struct Screen {
    const char* name;
    const char* device;
    int width, height;
};
void PrintTo(const BadEnd& b, std::ostream* os) { *os << b.name; }
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
const Screen kScreens[] = {{"Window", "desktop", 640, 960}, {"TallPhone", "android", 1080, 1920}};

// The save without what a bad end may change: the seen flags of the bad ends, and the talk
// log, which grows with every line shown.
json withoutBadEnds(json save) {
    save.erase("badends");
    save.erase("talkLog");
    return save;
}
std::string lastLogged(const json& save) {
    const json& log = save["talkLog"];
    return log.is_array() && !log.empty() && log.back().is_array() && log.back().size() == 2 ? log.back()[1].get<std::string>() : "";
}
bool seen(const json& save, std::size_t i) {
    const json& b = save["badends"];
    return b.is_array() && i < b.size() && b[i] == true;
}

class FinalMeetingBadEnd : public ::testing::TestWithParam<std::tuple<BadEnd, Screen>>, protected FinalMeetingSteps {
protected:
    FinalMeetingBadEnd() : FinalMeetingSteps(player), player(options()) {
        onScreen = [this](const std::string& name) {
            const char* dir = std::getenv("VELMORA_SHOTS");
            if (!dir || (name.rfind("final_bad_end", 0) != 0 && name.rfind("final_back", 0) != 0)) return;
            const Screen& s = std::get<1>(GetParam());
            p.savePng(std::filesystem::path(dir) / (name + "_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png"));
        };
    }
    static vt::HarnessOptions options() {
        vt::HarnessOptions o;
        const Screen& s = std::get<1>(GetParam());
        if (std::string(s.device) != "desktop") o.device = pf::DeviceProfile::make(s.device, s.width, s.height);
        return o;
    }

    vt::AdvertPlayer player;
};

TEST_P(FinalMeetingBadEnd, ShowsOnTopComesBackToTheMeetingAndSavesOnlyItsSeenFlag) {
    const BadEnd& c = std::get<0>(GetParam());
    const std::size_t flag = 18 + static_cast<std::size_t>(c.no);
    launchOnTheTrueRoute();
    const json launched = p.savedOnDisk();
    continueIntoTheMeeting();
    TrueEndScene* m = meeting();

    const json beforeWrong = p.savedOnDisk();
    c.wrong(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(says(c.leadIn));
    ENDScene* end = badEndOnTop(c.no);
    ASSERT_NE(end, nullptr);
    EXPECT_NE(text("badEndTextAnime.textMC.badEndtext").find(c.narrative), std::string::npos)
        << text("badEndTextAnime.textMC.badEndtext");
    // A day-7 bad end has no title strip, no share and no close button: only the tap back.
    EXPECT_FALSE(part("badEndTitle")->visible);
    EXPECT_FALSE(part("closeButton")->visible);

    // Saved by the time it shows: its seen flag, nothing else.
    const json during = p.savedOnDisk();
    EXPECT_TRUE(seen(during, flag));
    for (std::size_t i = 0; i < 22; ++i)
        if (i != flag) {
            EXPECT_EQ(seen(during, i), seen(beforeWrong, i)) << "bad end entry " << i;
        }
    EXPECT_EQ(lastLogged(during), c.leadIn);
    EXPECT_EQ(withoutBadEnds(during), withoutBadEnds(beforeWrong)) << json::diff(withoutBadEnds(beforeWrong), withoutBadEnds(during));

    backIntoTheMeeting(m);
    ASSERT_TRUE(showsWithoutTap(c.back)) << "the talk went on by itself from the bad end: " << said();
    p.h.step(40);
    onScreen("final_back_from_bad_end_" + std::to_string(c.no));
    c.askedAgain(*this);
    ASSERT_FALSE(HasFatalFailure());
    c.rightFromThere(*this);
    ASSERT_FALSE(HasFatalFailure());
    leaveTheTrueEnding();

    // At the end of the story: the day stays 7, item 1 of day 7 in its version 2 (written as
    // the meeting began), this bad end seen, nothing else of the progress changed.
    const json after = p.savedOnDisk();
    EXPECT_EQ(after["dayCount"], 7);
    EXPECT_EQ(after["itemVersion"][7]["1"], 2);
    EXPECT_EQ(withoutBadEnds(after), withoutBadEnds(beforeWrong)) << json::diff(withoutBadEnds(beforeWrong), withoutBadEnds(after));
    for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ(seen(after, i), i == flag) << "bad end entry " << i;
    for (const char* k : {"ending", "clearScores", "clearChapters", "trueRoot", "firstClear", "hadClear", "itemArray2", "op"})
        EXPECT_EQ(after[k], launched[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Day7, FinalMeetingBadEnd, ::testing::Combine(::testing::ValuesIn(kBadEnds), ::testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// One meeting through every bad end, the first one twice: each shows on top and comes back,
// and the story still ends true with the three seen flags saved.
TEST(FinalMeetingBadEnds, OneMeetingThroughEveryBadEndStillEndsTrue) {
    vt::AdvertPlayer player;
    FinalMeetingSteps f(player);
    f.launchOnTheTrueRoute();
    f.continueIntoTheMeeting();
    TrueEndScene* m = f.meeting();
    auto throughBadEnd = [&](int no, const std::string& back) {
        ENDScene* end = f.badEndOnTop(no);
        ASSERT_NE(end, nullptr);
        f.backIntoTheMeeting(m);
        ASSERT_TRUE(f.showsWithoutTap(back)) << f.said();
    };
    for (int i = 0; i < 2; ++i) {
        f.choose(2);
        throughBadEnd(1, "Please. I came here to know.");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    f.tellTheStory();
    f.present(3, "Child's letter");
    throughBadEnd(2, "Look again, dear.");
    ASSERT_TRUE(f.readUntil([&] { return f.shownAt("showItemAnime", 10); }));
    f.p.h.step(2);
    f.presentTheGuestBookAndOpenTheDebate();
    f.bite(1);
    throughBadEnd(3, "Once more, dear. Listen.");
    f.waitForTheDebate();
    f.winTheDebate();
    f.leaveTheTrueEnding();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const json after = player.savedOnDisk();
    for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ(seen(after, i), i >= 19 && i <= 21) << "bad end entry " << i;
    EXPECT_EQ(after["dayCount"], 7);
}

}  // namespace
