// Album replays end back in the scene that waits, with the progress store as it was: a bad
// ending replayed from the record view of a floor-like scene, read to its close button; and
// in the running game, every replay of a whole story's album from day 5's floor.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "e2e/final_meeting_steps.hpp"
#include "e2e/road_steps.hpp"
#include "meeting/ENDScene.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "system/MyFileObject.hpp"
#include "system/SoundManager.hpp"
#include "system/SoundMaster.hpp"
#include "story/record_host.hpp"
#include "support/scenes/scene_rig.hpp"

using scene_test::Rig;

TEST(AlbumReplay, ABadEndReplayReturnsToTheWaitingSceneWithTheStoreUnchanged) {
    Rig rig;
    StoryView::bindClass(rig.h.runtime().library());
    rig.fo->setDayCount(4);
    rig.fo->setBadEnd(5, true);  // day 2, its second bad end
    rig.scene<RecordHostScene>(SceneNames::FloorScene);
    rig.scene<ENDScene>(SceneNames::ENDScene);
    rig.go(SceneNames::FloorScene);
    auto* host = rig.current<RecordHostScene>();
    host->record->open();
    ASSERT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::SHOWING; }));
    ASSERT_TRUE(rig.tap("recordPop.recordView.tabButton3"));
    const nlohmann::json before = rig.data;
    const int flushes = rig.flushes;

    ASSERT_TRUE(rig.tap("recordPop.recordView.storyView.container.badendButton5"));
    ASSERT_TRUE(rig.settle());
    auto* end = rig.current<ENDScene>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->dayCount, 2);
    EXPECT_EQ(end->badendNo, 2);
    EXPECT_NE(rig.find("badendImage.BadendImage2_2"), nullptr);
    ASSERT_TRUE(rig.until([&] { return !end->isTextStart; }, 2000));
    ASSERT_TRUE(rig.tap("tapAria"));
    ASSERT_TRUE(rig.until([&] { return rig.find("closeButton")->visible; }));
    ASSERT_TRUE(rig.tap("closeButton"));
    ASSERT_TRUE(rig.settle());

    EXPECT_EQ(rig.sc->currentScene(), static_cast<IFScene*>(host)) << "the waiting scene itself came back";
    EXPECT_EQ(host->fukkiCount, 1);
    EXPECT_FALSE(rig.pro->isPlayingAlbum);
    EXPECT_EQ(rig.data, before);
    EXPECT_EQ(rig.flushes, flushes);
    // The record view is still open on the album, as the player left it.
    EXPECT_EQ(host->record->tabStatus, TabStatus::STORY_TAB);
}

// The album of a whole story in the running game: a player who has seen every ending and bad
// end, standing on day 5's floor again. Each replay the album offers plays to its end and comes
// back to that floor, its record view still on the album, with the store untouched in memory
// and on disk.
namespace {

using nlohmann::json;
using namespace vt::road;

// Every file of the storage folder, by name.
std::map<std::string, pf::Bytes> storedFiles(vt::Player& p) {
    p.h.runtime().storage().waitForWrites();
    std::map<std::string, pf::Bytes> files;
    for (const auto& f : std::filesystem::recursive_directory_iterator(p.h.storageFolder()))
        if (f.is_regular_file())
            files[std::filesystem::relative(f.path(), p.h.storageFolder()).string()] =
                *p.h.readStorageFile(std::filesystem::relative(f.path(), p.h.storageFolder()).string());
    return files;
}

// The save in memory and every file of it on disk, taken once the backup that follows the
// last flush by its quiet spell has been written.
struct StoreSnapshot {
    json data;
    std::map<std::string, pf::Bytes> files;

    static StoreSnapshot take(vt::Player& p) {
        EXPECT_TRUE(p.h.stepUntil([&] { return p.main->so()->backupStatus() == MyFileObject::IDLE; }, 2000));
        return {p.save(), storedFiles(p)};
    }
    // The primary file keeps its bytes. A scene that flushes what it found already there (the
    // final meeting's item version) arms the backup, which then writes the same save to the
    // other backup file: every file still holds the save as it was.
    void expectSame(vt::Player& p) const {
        EXPECT_TRUE(p.save() == data) << json::diff(data, p.save()).dump();
        const auto now = storedFiles(p);
        for (const auto& [name, bytes] : files) EXPECT_TRUE(now.count(name)) << name << " went from disk";
        ASSERT_TRUE(now.count("vexa_prim") && files.count("vexa_prim"));
        EXPECT_TRUE(now.at("vexa_prim") == files.at("vexa_prim")) << "the primary file changed";
        for (const auto& [name, bytes] : now) {
            if (name != "vexa_prim" && name.rfind("vexa_reserve", 0) != 0) {
                EXPECT_TRUE(files.count(name) && files.at(name) == bytes) << name << " changed on disk";
                continue;
            }
            json v;
            ASSERT_EQ(pf::decodeValue(bytes, v), pf::DecodeStatus::Ok) << name;
            if (v.contains("data") && v["data"].is_object() && !v.contains("op")) v = v["data"];
            EXPECT_TRUE(v == data) << name << " holds another save: " << json::diff(data, v).dump();
        }
    }
};

const std::array<std::array<int, 2>, 6> kScores = {{{}, {0, 100}, {40, 56}, {10, 88}, {1, 100}, {20, 20}}};

// Days cleared with the scores above, every bad end seen, both endings seen; day 5 played
// again from the chapter select and its floor reached. Relaunched, continued to that floor.
FloorScene* launchAfterTheWholeStory(vt::Player& p) {
    FloorScene* floor = nullptr;
    [&] {
        ASSERT_TRUE(p.waitForScene("TitleScene"));
        MyFileObjectManager& fo = *p.main->foManager();
        fo.restartDay(5);
        fo.setIsReset(false);
        fo.setOP(2);
        fo.finishLineTutorial();
        fo.finishAllItemTutorial();
        fo.finishFirstLine();
        fo.setHadClear(true);
        fo.setFirstClear(2);
        fo.setEnding(1);
        fo.setEnding(2);
        fo.setItemVersion(7, 1, 2);
        fo.initClearScores();
        for (int d = 1; d <= Pro::MAX_DAY_COUNT; ++d) {
            fo.setStartingChapter(d, 2);
            fo.setClearChapter(d, true);
            p.save()["clearScores"][d] = json::array({kScores[d][0], kScores[d][1]});
            // Each day's talks were read when it was played.
            for (int t = 1; t <= 2; ++t) fo.setReadTalk(d, t);
        }
        fo.setReadTalk(6, 1);
        fo.setReadTalk(7, 1);
        for (int i = 1; i <= 21; ++i) fo.setBadEnd(i, true);
        fo.setDayEvent(4);
        p.main->so()->flushNow();
        p.relaunch();
        ASSERT_TRUE(p.waitForScene("TitleScene"));
        auto* title = current<TitleScene>(p);
        ASSERT_TRUE(p.h.stepUntil([&] { return title->buttonsLive(); }, 200));
        ASSERT_TRUE(p.tap("titleAnime.continueButton"));
        ASSERT_TRUE(p.waitForScene("FloorScene"));
        floor = current<FloorScene>(p);
    }();
    return floor;
}

TEST(WholeStoryAlbum, EveryEntryShowsWhatThePlayerHasSeen) {
    vt::Player p;
    launchAfterTheWholeStory(p);
    ASSERT_FALSE(HasFatalFailure());
    StoryView* album = openAlbum(p);
    ASSERT_FALSE(HasFatalFailure());
    // A person looks at the full album with VELMORA_SHOTS=<folder>: its top and its end.
    if (const char* dir = std::getenv("VELMORA_SHOTS")) {
        p.h.step(12);
        p.savePng(std::filesystem::path(dir) / "album_whole_story_top.png");
        scrollAlbumTo(p, *album, "endButton2");
        p.h.step(24);
        p.savePng(std::filesystem::path(dir) / "album_whole_story_end.png");
    }
    auto at = [&](const std::string& e) { return p.h.stage().find(p.scenePath() + "." + albumEntry(e)); };
    // A field of an entry as a player reads it: the list dragged until the entry stands in its window.
    auto read = [&](const std::string& entry, const std::string& field) {
        scrollAlbumTo(p, *album, entry);
        return p.seenText(albumEntry(entry + "." + field));
    };
    for (int i = 1; i <= 15; ++i) {
        SCOPED_TRACE("bad end entry " + std::to_string(i));
        const std::string b = "badendButton" + std::to_string(i);
        EXPECT_EQ(dynamic_cast<pf::MovieClip*>(at(b))->currentFrame(), 2);
        const int day = (i - 1) / 3 + 1, n = (i - 1) % 3 + 1;
        const auto& gameOver = p.main->pro()->dayScript(day)["Kaigi"]["GameOver"][n];
        EXPECT_EQ(read(b, "titleText"), gameOver[2][0].get<std::string>());
        EXPECT_EQ(dynamic_cast<pf::DisplayObjectContainer*>(at(b + ".badIcon"))->getChildByName("image")->className,
                  "BadIcon" + std::to_string(i));
    }
    for (int d = 1; d <= Pro::MAX_DAY_COUNT; ++d) {
        SCOPED_TRACE("day " + std::to_string(d));
        const std::string n = std::to_string(d);
        EXPECT_EQ(read("succeedValue" + n, "valueText"), std::to_string(kScores[d][1]) + "%");
        EXPECT_EQ(read("giwakuValue" + n, "valueText"), std::to_string(kScores[d][0]) + "%");
        const int total = 100 - kScores[d][0] + kScores[d][1];
        EXPECT_DOUBLE_EQ(at("scoreValue" + n + ".starMask")->x, StoryView::maskPositions[StoryView::starIndex(total)]);
    }
    // 200, 116, 178, 199 and 100 in all.
    EXPECT_DOUBLE_EQ(at("scoreValue1.starMask")->x, StoryView::maskPositions[10]);
    EXPECT_DOUBLE_EQ(at("scoreValue2.starMask")->x, StoryView::maskPositions[5]);
    EXPECT_DOUBLE_EQ(at("scoreValue3.starMask")->x, StoryView::maskPositions[8]);
    EXPECT_DOUBLE_EQ(at("scoreValue4.starMask")->x, StoryView::maskPositions[9]);
    EXPECT_DOUBLE_EQ(at("scoreValue5.starMask")->x, StoryView::maskPositions[4]);
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(at("endButton1"))->currentFrame(), 2);
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(at("endButton2"))->currentFrame(), 2);
    EXPECT_DOUBLE_EQ(at("trueDetail")->alpha, 1);
}

struct ReplayCase {
    const char* name;
    std::string entry;
    std::function<void(vt::Player&)> play;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

void playOpeningReplay(vt::Player& p) {
    ASSERT_TRUE(p.waitForScene("OPScene"));
    auto* op = current<OPScene>(p);
    ASSERT_TRUE(p.readUntil(*op->talkManager(), [&] { return op->finished(); }, 200));
}

void playDayOpeningReplay(vt::Player& p, int day) {
    ASSERT_TRUE(p.waitForScene("StartScene"));
    auto* start = current<StartScene>(p);
    ASSERT_EQ(start->day(), day);
    playOpening(p, *start, nullptr);
}

void playBadEndReplay(vt::Player& p, int entry) {
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    auto* end = current<ENDScene>(p);
    const int day = (entry - 1) / 3 + 1, n = (entry - 1) % 3 + 1;
    EXPECT_EQ(end->dayCount, day);
    EXPECT_EQ(end->badendNo, n);
    EXPECT_NE(p.h.stage().find("main.ENDScene.badendImage.BadendImage" + std::to_string(day) + "_" + std::to_string(n)), nullptr);
    readBadEnd(p);
}

void playNormalEndingReplay(vt::Player& p) {
    playDayOpeningReplay(p, 6);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    EXPECT_EQ(p.main->pro()->endingStatus, EndingStatus::NORMALEND);
    ASSERT_TRUE(p.tapWhenReady("tapAria", 1200));
}

void playTrueEndingReplay(vt::Player& p) {
    ASSERT_TRUE(p.waitForScene("TrueEndScene"));
    vt::FinalMeetingSteps f(p);
    f.tellTheStory();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    f.presentTheGuestBookAndOpenTheDebate();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    f.bite(2);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(f.readUntil([&] { return p.scenes().currentClass() == "ENDScene"; }));
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    EXPECT_EQ(p.main->pro()->endingStatus, EndingStatus::TRUEEND);
    ASSERT_TRUE(p.tapWhenReady("tapAria", 1200));
}

std::vector<ReplayCase> replayCases() {
    std::vector<ReplayCase> cases = {{"Opening", "opButton", playOpeningReplay}};
    static const char* days[] = {"", "Day1", "Day2", "Day3", "Day4", "Day5"};
    for (int d = 1; d <= 5; ++d)
        cases.push_back({days[d], "startStory" + std::to_string(d), [d](vt::Player& p) { playDayOpeningReplay(p, d); }});
    static const char* bads[] = {"",          "BadEnd1",  "BadEnd2",  "BadEnd3",  "BadEnd4",  "BadEnd5",
                                 "BadEnd6",   "BadEnd7",  "BadEnd8",  "BadEnd9",  "BadEnd10", "BadEnd11",
                                 "BadEnd12",  "BadEnd13", "BadEnd14", "BadEnd15"};
    for (int i = 1; i <= 15; ++i)
        cases.push_back({bads[i], "badendButton" + std::to_string(i), [i](vt::Player& p) { playBadEndReplay(p, i); }});
    cases.push_back({"NormalEnding", "endButton1", playNormalEndingReplay});
    cases.push_back({"TrueEnding", "endButton2", playTrueEndingReplay});
    return cases;
}

class WholeStoryReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(WholeStoryReplay, PlaysToItsEndAndReturnsToTheFloorWithTheStoreUntouched) {
    vt::Player p;
    FloorScene* floor = launchAfterTheWholeStory(p);
    ASSERT_FALSE(HasFatalFailure());
    StoryView* album = openAlbum(p);
    ASSERT_FALSE(HasFatalFailure());
    const StoreSnapshot before = StoreSnapshot::take(p);
    ASSERT_FALSE(HasFatalFailure());

    tapAlbumEntry(p, *album, GetParam().entry);
    ASSERT_FALSE(HasFatalFailure());
    GetParam().play(p);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(p.waitForScene("FloorScene"));
    EXPECT_EQ(current<FloorScene>(p), floor) << "the waiting floor itself came back";
    EXPECT_EQ(p.scenes().taikiClass(), "");
    EXPECT_FALSE(p.main->pro()->isPlayingAlbum);
    EXPECT_EQ(floor->record()->tabStatus, TabStatus::STORY_TAB);
    EXPECT_EQ(p.main->soundMaster()->sm->nowBGM, "floor");
    before.expectSame(p);
    // The floor takes taps again: the album closes and the map is live.
    ASSERT_TRUE(p.tapWhenReady("recordPop.recordView.closeButton"));
    EXPECT_TRUE(p.h.stepUntil([&] { return p.hittable("main.FloorScene.footerMC.finishButton"); }, 200));
}

// The album opened in a room: the opening replayed from there comes back to that room.
TEST(WholeStoryAlbum, TheOpeningReplayedFromARoomReturnsToThatRoom) {
    vt::Player p;
    launchAfterTheWholeStory(p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.tapWhenReady("mapScroll.mapAria.roomButton0"));
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    auto* room = current<RoomScene>(p);
    StoryView* album = openAlbum(p, "footer.recordButton");
    ASSERT_FALSE(HasFatalFailure());
    const StoreSnapshot before = StoreSnapshot::take(p);
    tapAlbumEntry(p, *album, "opButton");
    ASSERT_FALSE(HasFatalFailure());
    playOpeningReplay(p);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    EXPECT_EQ(current<RoomScene>(p), room);
    EXPECT_EQ(p.main->soundMaster()->sm->nowBGM, "room");
    before.expectSame(p);
    ASSERT_TRUE(p.tapWhenReady("recordPop.recordView.closeButton"));
    EXPECT_TRUE(p.h.stepUntil([&] { return p.hittable("main.RoomScene.footer.goFloorButton"); }, 200));
}

INSTANTIATE_TEST_SUITE_P(Entries, WholeStoryReplay, ::testing::ValuesIn(replayCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
