// Days 1 to 5 played in turn by taps from a fresh storage folder: each day's opening, its
// floor and rooms, the meeting won. At each day's end (the result on screen) the save on disk
// is checked and the process is killed there: its storage folder is taken as it stands and a
// new process started on it, whose title screen's continue must resume at the next day's
// opening, where that day is played. Day 3 is also killed on its floor once its evidence is
// found, and goes on from there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "e2e/day_steps.hpp"
#include "e2e/road_steps.hpp"
#include "e2e/story_app.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "story/StartScene.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"

using namespace vt::road;
using namespace vt::day;

namespace {

TEST(DaysPlaythrough, DaysOneToFiveInTurnWithAKillAtEachDaysEnd) {
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    Folders folders;
    auto p = std::make_unique<vt::Player>();
    // Killed now; the next process starts on what the disk holds and continues from the title.
    auto killAndContinue = [&](const std::string& tag, bool firstClear) {
        const std::filesystem::path folder = killedCopy(*p, tag);
        folders.made.push_back(folder);
        frames += p->h.runtime().frameCount();
        p.reset();
        p = std::make_unique<vt::Player>(on(folder));
        continueFromTitle(*p, firstClear);
    };
    playToDayOne(*p);
    ASSERT_FALSE(HasFatalFailure());
    for (int day = 1; day <= 5; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        ASSERT_TRUE(p->waitForScene("StartScene"));
        ASSERT_EQ(current<StartScene>(*p)->day(), day);
        playOpening(*p, *current<StartScene>(*p), nullptr);
        ASSERT_FALSE(HasFatalFailure());
        playFloor(*p, day);
        ASSERT_FALSE(HasFatalFailure());
        if (day == 3) {
            // Killed on the floor with the day's evidence found: continue comes back to the
            // floor with every item still held.
            killAndContinue("day3-floor", false);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(p->waitForScene("FloorScene"));
            for (int item = 1; item <= 3; ++item) EXPECT_GT(p->main->foManager()->getItemInAll(3, item), 0) << item;
            EXPECT_EQ(p->main->foManager()->getItemVersion(3, 1), 2);
        }
        toMeeting(*p);
        ASSERT_FALSE(HasFatalFailure());
        winMeeting(*p, day);
        ASSERT_FALSE(HasFatalFailure());

        // The day's clear is on disk while its result shows.
        nlohmann::json disk = p->savedOnDisk();
        EXPECT_EQ(disk["dayCount"], day + 1);
        EXPECT_EQ(disk["clearChapters"][day], true);
        // Answered right all through: no rise of the meter, a perfect rate.
        EXPECT_EQ(disk["clearScores"][day], nlohmann::json::array({0, 100})) << disk["clearScores"].dump();
        EXPECT_EQ(disk["badends"].dump().find("true"), std::string::npos) << disk["badends"].dump();
        if (day == 5) {
            EXPECT_EQ(disk["hadClear"], true);
        }

        // Killed here: continue opens the next day (after the first clear, the title's
        // popup first).
        killAndContinue("day" + std::to_string(day), day == 5);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(p->waitForScene("StartScene"));
        EXPECT_EQ(current<StartScene>(*p)->day(), day + 1);
        EXPECT_EQ(p->main->foManager()->getDayCount(), day + 1);
        EXPECT_TRUE(p->main->foManager()->getClearChapter(day));
    }
    frames += p->h.runtime().frameCount();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Figures for the record, not checked: the frames are the same on every run.
    RecordProperty("frames", std::to_string(frames));
    std::printf("days 1-5 playthrough: %llu frames, %.1f s wall time\n", static_cast<unsigned long long>(frames), seconds);
}

}  // namespace

namespace {

// Day 5 opens in Akane's room: her talk opens the phone, which closes by itself after its
// one post; the talk must go on where the player can see and tap it.
TEST(DayFiveRoom, AkanesPhoneClosesByItselfAndHerTalkGoesOnInSight) {
    vt::StoryApp app;
    app.fo().restartDay(5);
    app.fo().setStartingChapter(5, 2);
    app.fo().setDayEvent(1);
    app.pro().roomNo = 15;
    app.pro().charaBitInRoom = 1;
    app.go("RoomScene");
    auto* room = app.scene<RoomScene>();
    ASSERT_NE(room, nullptr);
    auto* phone = app.part("phoneAnime");
    ASSERT_TRUE(app.readUntil(*room->talkManager(), [&] { return phone->visible; }));
    ASSERT_TRUE(app.h.stepUntil([&] { return !phone->visible; }, 200));
    EXPECT_TRUE(app.part("talkAriaAnime")->visible);
    readRoom(app, *room);
    EXPECT_EQ(app.fo().getDayEvent(), 2);
    EXPECT_TRUE(app.hittable(app.path(spotPath(*room, 1))));
}

}  // namespace
