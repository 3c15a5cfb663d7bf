// Every bad end of days 1 to 5, reached by taps along a wrong path through the day's meeting:
// from the floor map with the day's evidence held, finish, the start-meeting popup, the save
// interlude and the meeting. The bad end is on disk when the ending scene shows and nothing of
// a clear is; a process killed there continues on the same day's floor. The ending's story
// text, its title strip and its close button lead back to the floor map of the same day. Day 5's third bad end is shown over the
// meeting (when the game corner was never searched), which goes on to its clear.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "e2e/day_steps.hpp"
#include "e2e/story_app.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"

using namespace vt::day;

namespace {

struct BadEndCase {
    const char* name;
    int day, badEnd;
    int event;  // the story event the floor stands at
    std::function<void(Meeting&)> wrongPath;
};

void raiseOnDayOne(Meeting& m) {  // 50 -> 70 -> 90 -> 70
    m.reply(3);
    m.opinion(1);
    m.opinion(1);
    m.opinion(2);
}

const BadEndCase kCases[] = {
    {"Day1ReplyAndAgreeingTo100", 1, 1, 2,
     [](Meeting& m) {
         m.reply(3);
         for (int i = 0; i < 3; ++i) m.opinion(1);
     }},
    {"Day1WrongEvidence", 1, 2, 2,
     [](Meeting& m) {
         raiseOnDayOne(m);
         for (int i = 0; i < 3; ++i) m.present(1);
     }},
    {"Day1WrongWitness", 1, 3, 2,
     [](Meeting& m) {
         raiseOnDayOne(m);
         m.present(3);
         for (int i = 0; i < 4; ++i) m.witness();  // Midori, the ring's first, each time
     }},
    {"Day2RollRunsOut", 2, 1, 9, [](Meeting& m) { for (int i = 0; i < 4; ++i) m.debate(0); }},
    {"Day2WrongEvidenceAfterTheBite", 2, 2, 9,
     [](Meeting& m) {
         for (int i = 0; i < 3; ++i) m.debate(1);
         m.debate(2);
         for (int i = 0; i < 4; ++i) m.present(1);
     }},
    {"Day2BiteOnTheWrongExchange", 2, 3, 9, [](Meeting& m) { for (int i = 0; i < 4; ++i) m.debate(1); }},
    {"Day3RepliesRunOut", 3, 1, 5,
     [](Meeting& m) {
         for (int i = 0; i < 3; ++i) m.present(2);
         m.present(1);
         m.reply(2);
         m.timeOut();
         m.timeOut();
     }},
    {"Day3WrongPage", 3, 2, 5, [](Meeting& m) { for (int i = 0; i < 4; ++i) m.present(2); }},
    {"Day3WrongSecondEvidence", 3, 3, 5,
     [](Meeting& m) {
         for (int i = 0; i < 3; ++i) m.present(2);
         m.present(1);
         m.reply(1);
         for (int i = 0; i < 5; ++i) m.present(1);
     }},
    // Day 4 starts at 75; with Yuki not yet found the meeting opens at 95.
    {"Day4AgreeingTo100", 4, 1, 1,
     [](Meeting& m) {
         m.reply(1);
         m.opinion(1);
         m.opinion(1);
     }},
    {"Day4WrongReply", 4, 2, 1, [](Meeting& m) { m.reply(2); }},
    {"Day4WrongWitness", 4, 3, 1,
     [](Meeting& m) {
         m.reply(1);
         m.opinion(1);
         m.opinion(2);
         for (int i = 0; i < 4; ++i) m.witness(1);
     }},
    {"Day5FirstReplyWrong", 5, 1, 4, [](Meeting& m) { m.reply(2); }},
    {"Day5WrongEvidence", 5, 2, 4,
     [](Meeting& m) {
         m.reply(1);
         for (int i = 0; i < 3; ++i) m.opinion(1);
         m.opinion(2);
         for (int i = 0; i < 3; ++i) m.present(1);
     }},
    {"Day5GameCornerNeverSearched", 5, 3, 3,
     [](Meeting& m) {
         m.reply(1);
         m.opinion(2);
         m.present(6);
         m.witness(1);
         m.debate(3);
     }},
};

class BadEnds : public ::testing::TestWithParam<BadEndCase> {};

TEST_P(BadEnds, AWrongPathThroughTheMeetingEndsThereAndLeadsBack) {
    const BadEndCase& c = GetParam();
    auto running = std::make_unique<vt::StoryApp>();
    vt::StoryApp& app = *running;
    // The day's floor after its tutorials, with the day's evidence held as its rooms give it
    // (day 3's page read again).
    app.fo().setIsReset(false);  // past the title's start and the tutorial, as a player's save
    app.fo().setOP(2);
    app.fo().restartDay(c.day);
    app.fo().setStartingChapter(c.day, 2);
    app.fo().finishLineTutorial();
    app.fo().finishFirstLine();
    app.fo().setDayEvent(c.event);
    const int items = static_cast<int>(app.pro().itemDetail[static_cast<size_t>(c.day)].size()) - 1;
    for (int i = 1; i <= items; ++i) app.fo().setItem(c.day, 0, i, i, 1);
    if (c.day == 3) app.fo().setItemVersion(3, 1, 2);
    app.go("FloorScene");
    ASSERT_NE(app.scene<FloorScene>(), nullptr);
    app.so_flush();
    const nlohmann::json before = app.savedOnDisk();
    toMeeting(app);
    ASSERT_FALSE(HasFatalFailure());
    Meeting m(app);
    c.wrongPath(m);
    ASSERT_FALSE(HasFatalFailure());
    // The bad end's lead-in, then its long fade.
    m.readUntil([&] { return app.sceneName() == "ENDScene" || app.scenes().changing(); });
    ASSERT_TRUE(app.waitForScene("ENDScene", 1200))
        << (m.game() ? m.game()->talkManager()->lastLine() + " at " + std::to_string(m.meter().giwakuValue) : "");
    EXPECT_EQ(app.pro().badendNo, c.badEnd);
    const std::string picture = "BadendImage" + std::to_string(c.day) + "_" + std::to_string(c.badEnd);
    EXPECT_NE(app.part("badendImage." + picture), nullptr) << picture;

    // On disk while the ending shows: the bad end as seen, and no clear of the day.
    const int index = c.badEnd + (c.day - 1) * 3;
    nlohmann::json disk = app.savedOnDisk();
    EXPECT_EQ(disk["badends"][index], true);
    EXPECT_EQ(disk["dayCount"], c.day);
    EXPECT_NE(disk["clearChapters"][c.day], true);
    EXPECT_EQ(disk["clearScores"][c.day], before["clearScores"][c.day]);
    for (size_t b = 1; b < disk["badends"].size(); ++b)
        if (static_cast<int>(b) != index) {
            EXPECT_NE(disk["badends"][b], true) << "bad end " << b;
        }

    // Killed while the ending shows (the next process is started once this one has gone).
    Folders folders;
    folders.made.push_back(killedCopy(app, "badend"));

    // The story text, typed; a tap brings the title strip, whose close button leads back.
    // Taps while the text is typed are not taken: the tap area is tapped until the strip
    // has brought the close button.
    for (int i = 0; i < 200 && !app.hittable(app.path("closeButton")); ++i) {
        app.h.step(6);
        if (app.hittable(app.path("tapAria"))) app.tap("tapAria");
    }
    ASSERT_TRUE(app.tapWhenReady("closeButton", 600));
    EXPECT_EQ(app.pro().badendNo, 0);
    if (c.day == 5 && c.badEnd == 3) {
        // Back in the meeting it was shown over, which goes on to its clear.
        ASSERT_TRUE(app.waitForScene("GameScene"));
        m.toResult();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(app.savedOnDisk()["clearChapters"][5], true);
        EXPECT_EQ(app.fo().getDayCount(), 6);
        EXPECT_TRUE(app.fo().getBadEnd(index));
    } else {
        ASSERT_TRUE(app.waitForScene("FloorScene"));
        EXPECT_EQ(app.fo().getDayCount(), c.day);
        EXPECT_EQ(app.savedOnDisk()["dayCount"], c.day);
        EXPECT_TRUE(app.savedOnDisk()["badends"][index]);
    }

    // The process killed during the ending continues on the same day's floor, the bad end
    // kept as seen and the day not cleared.
    running.reset();
    vt::Player again(on(folders.made.back()));
    continueFromTitle(again, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(again.waitForScene("FloorScene"));
    EXPECT_EQ(again.main->foManager()->getDayCount(), c.day);
    EXPECT_TRUE(again.main->foManager()->getBadEnd(index));
    EXPECT_FALSE(again.main->foManager()->getClearChapter(c.day));
}

INSTANTIATE_TEST_SUITE_P(DaysOneToFive, BadEnds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
