// The game killed on day 6 (the normal ending's opening) and in the final meeting of day 7:
// the storage folder is taken as it stands mid-play, with no exit and no flush beyond what
// the game did itself, and a new launch from that copy must find the save whole and let
// continue on the title go back into that day's scene from its start. One kill comes while
// a save is being written: the file keeps the save before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "e2e/final_meeting_steps.hpp"
#include "e2e/road_steps.hpp"
#include "platform/io/storage.hpp"
#include "story/StartScene.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::FinalMeetingSteps;

// The save data as the file in the folder holds it (null when it cannot be read).
json saveIn(const fs::path& folder) {
    std::ifstream in(folder / "vexa_prim", std::ios::binary);
    if (!in) return json();
    pf::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json v;
    if (pf::decodeValue(bytes, v) != pf::DecodeStatus::Ok) return json();
    if (v.contains("data") && v["data"].is_object() && !v.contains("op")) return v["data"];
    return v;
}

bool seen(const json& save, std::size_t i) {
    const json& b = save["badends"];
    return b.is_array() && i < b.size() && b[i] == true;
}

// Where the kill comes, reached from the title (day 6: its first-clear popup closed).
struct Moment {
    const char* name;
    int day;
    std::function<void(FinalMeetingSteps&)> reach;
    // A bad end of day 7 seen before the kill (its number), or 0.
    int badEndSeen = 0;
};
void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

StartScene* opening(vt::Player& p) { return dynamic_cast<StartScene*>(p.scenes().currentScene()); }
bool openingSays(FinalMeetingSteps& f, const std::string& line) {
    StartScene* s = opening(f.p);
    return s && f.p.readUntil(*s->talkManager(), [&] { return f.said().find(line) != std::string::npos; });
}
// The day-6 opening read to its final fade: the normal ending on top, its effect played.
void continueIntoTheOpening(FinalMeetingSteps& f) {
    ASSERT_TRUE(f.p.tap("titleAnime.continueButton"));
    ASSERT_TRUE(f.arriveAt("StartScene"));
}
void toTheNormalEnding(FinalMeetingSteps& f) {
    continueIntoTheOpening(f);
    StartScene* s = opening(f.p);
    ASSERT_NE(s, nullptr);
    vt::road::playOpening(f.p, *s, nullptr);
    ASSERT_TRUE(f.p.waitForScene("ENDScene"));
    EXPECT_EQ(f.p.scenes().getTaikiScene(), static_cast<IFScene*>(s));
    ASSERT_TRUE(f.p.h.stepUntil([&] { return f.p.hittable(f.path("tapAria")); }, 300));
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(f.part("endingImage"))->currentFrame(), 1);
}

const Moment kMoments[] = {
    // The first-clear popup was seen: the new launch does not show it again.
    {"DaySixTitleAfterTheFirstClearPopup", 6, [](FinalMeetingSteps&) {}},
    {"DaySixMidTalk", 6,
     [](FinalMeetingSteps& f) {
         continueIntoTheOpening(f);
         ASSERT_TRUE(openingSays(f, "Akane. I'm sorry. Truly."));
     }},
    {"DaySixNormalEndingOnTop", 6, toTheNormalEnding},
    {"DaySixBackOnTheTitle", 6,
     [](FinalMeetingSteps& f) {
         toTheNormalEnding(f);
         ASSERT_TRUE(f.p.tap("tapAria"));
         f.waitForTitleButtons();
     }},
    {"FinalMeetingTimeLimitCard", 7,
     [](FinalMeetingSteps& f) {
         ASSERT_TRUE(f.p.tap("titleAnime.continueButton"));
         ASSERT_TRUE(f.arriveAt("TrueEndScene"));
         ASSERT_TRUE(f.p.h.stepUntil([&] { return f.part("timeLimitView")->visible; }, 200));
     }},
    {"FinalMeetingAtTheFirstChoice", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         ASSERT_TRUE(f.readUntil([&] { return f.shownAt("selectView", 35); }));
     }},
    {"FinalMeetingBadEndOnTop", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         f.choose(2);
         ASSERT_NE(f.badEndOnTop(1), nullptr);
     },
     1},
    {"FinalMeetingBackFromABadEnd", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         f.choose(2);
         TrueEndScene* m = f.meeting();
         ASSERT_NE(f.badEndOnTop(1), nullptr);
         f.backIntoTheMeeting(m);
         ASSERT_TRUE(f.showsWithoutTap("Please. I came here to know."));
     },
     1},
    // Killed while the bad end's flag was being written: the file keeps the save before it.
    {"FinalMeetingWhileSavingABadEnd", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         f.choose(2);
         ASSERT_TRUE(f.says("Some things should stay hidden."));
         vt::Player& p = f.p;
         p.h.runtime().storage().waitForWrites();
         ASSERT_FALSE(p.h.storageFileExists("vexa_prim.tmp"));
         p.h.killNextWriteAfter(40);
         ASSERT_TRUE(p.advanceTalk(*f.meeting()->talkManager()));
         // Between frames: the write handed over in the last one has run (or died).
         auto dead = [&] {
             p.h.runtime().storage().waitForWrites();
             return p.h.storageFileExists("vexa_prim.tmp");
         };
         bool died = dead();
         for (int i = 0; i < 60 && !died; ++i) {
             p.h.step();
             died = dead();
         }
         ASSERT_TRUE(died) << "no write after the bad end";
         EXPECT_TRUE(p.main->foManager()->getBadEnd(19)) << "the write that died carried the flag";
     }},
    {"FinalMeetingLetterPopup", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         f.tellTheStory();
         f.present(1, "Old guest book");
         ASSERT_TRUE(f.readUntil([&] { return f.p.hittable(f.path("getItemView.closeButton")); }));
     }},
    {"FinalMeetingDebate", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         f.tellTheStory();
         f.presentTheGuestBookAndOpenTheDebate();
         f.p.h.step(60);
     }},
    {"FinalMeetingTrueEndingOnTop", 7,
     [](FinalMeetingSteps& f) {
         f.continueIntoTheMeeting();
         f.tellTheStory();
         f.presentTheGuestBookAndOpenTheDebate();
         f.winTheDebate();
     }},
};

class KilledAndResumed : public ::testing::TestWithParam<Moment> {
protected:
    void TearDown() override {
        resumed.reset();
        if (!killed.empty()) fs::remove_all(killed);
    }

    // What a fresh game holds after the day-5 clear that ends the story normally (the first
    // clear): every day cleared, the normal ending's bit, the day moved to 6.
    static void launchOnDaySix(FinalMeetingSteps& f) {
        f.relaunchPastDayFive([](MyFileObjectManager& fo) {
            for (int d = 1; d <= 5; ++d) fo.setClearScore(d, 20, 1);
            fo.setFirstClear(1);
            fo.setEnding(1);
            fo.setDayCount(6);
        });
    }
    // The first-clear popup of a title start that finds firstClear 1: closed once written.
    static void closeFirstClearPopup(vt::Player& p) {
        ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.TitleScene.clearPop.closeButton"); }, 600));
        ASSERT_TRUE(p.tap("clearPop.closeButton"));
        ASSERT_TRUE(p.h.stepUntil([&] { return !p.h.stage().find("main.TitleScene.clearPop")->visible; }, 60));
    }

    std::optional<vt::AdvertPlayer> first;
    std::optional<vt::AdvertPlayer> resumed;
    fs::path killed;
};

TEST_P(KilledAndResumed, ContinueGoesBackIntoTheDayWithTheSaveWhole) {
    const Moment& m = GetParam();
    first.emplace();
    FinalMeetingSteps f(*first);
    if (m.day == 6) {
        launchOnDaySix(f);
        closeFirstClearPopup(*first);
    } else {
        f.launchOnTheTrueRoute();
    }
    ASSERT_FALSE(HasFatalFailure());
    m.reach(f);
    ASSERT_FALSE(HasFatalFailure());

    // The kill: the folder as it stands; the killed process writes nothing more into it.
    killed = f.killedCopy(m.name);
    const json killedSave = saveIn(killed);
    ASSERT_TRUE(killedSave.is_object()) << "no readable save in the folder the kill left";
    first.reset();

    vt::HarnessOptions o;
    o.storageFolder = killed;
    resumed.emplace(o);
    FinalMeetingSteps g(*resumed);
    g.waitForTitleButtons();
    ASSERT_FALSE(HasFatalFailure());

    // The save as the kill left it, loaded whole.
    json loaded = resumed->save();
    EXPECT_EQ(loaded["dayCount"], m.day);
    EXPECT_EQ(loaded, killedSave) << json::diff(killedSave, loaded);
    // The first-clear popup, once seen, does not come again.
    EXPECT_EQ(killedSave["firstClear"], 2);
    EXPECT_FALSE(resumed->h.stage().find("main.TitleScene.clearPop")->visible);
    ASSERT_FALSE(HasFatalFailure());

    // Continue: that day's scene from its start.
    ASSERT_TRUE(resumed->tap("titleAnime.continueButton"));
    if (m.day == 6) {
        ASSERT_TRUE(g.arriveAt("StartScene"));
        EXPECT_EQ(opening(*resumed)->day(), 6);
        EXPECT_TRUE(openingSays(g, "Morning. The roads are open.")) << g.said();
    } else {
        ASSERT_TRUE(g.arriveAt("TrueEndScene"));
        EXPECT_TRUE(resumed->h.stepUntil([&] { return g.part("timeLimitView")->visible; }, 200)) << "the time-limit card opens it";
        EXPECT_TRUE(g.says("One more meeting. The real one.")) << g.said();
    }

    // And on disk after the new start: the same progress; day 7 keeps item 1's version 2 and
    // the bad end seen before the kill.
    const json after = resumed->savedOnDisk();
    for (const char* k : {"dayCount", "ending", "clearScores", "clearChapters", "startingChapters", "trueRoot", "hadClear", "itemArray2", "op", "isReset"})
        EXPECT_EQ(after[k], killedSave[k]) << k;
    if (m.day == 7) {
        EXPECT_EQ(after["itemVersion"][7]["1"], 2);
        for (std::size_t i = 0; i < 22; ++i)
            EXPECT_EQ(seen(after, i), m.badEndSeen != 0 && i == 18 + static_cast<std::size_t>(m.badEndSeen)) << "bad end entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(LateDays, KilledAndResumed, ::testing::ValuesIn(kMoments), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
