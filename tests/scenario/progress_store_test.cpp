/*
 * Checks the progress store, which keeps the save data in one JSON object and calls a flush
 * function when it wants the data written out. The fixture owns that object and counts the
 * flushes, so a test sees both what was stored and whether a call saves at once or leaves that to
 * its caller. Most tests start from firstRun, which builds the first-run tables and sets the count
 * back to zero. The others start from an empty object or remove a key, to show how absent data is
 * read. Restarting a day also needs the item list, which reaches the store through Pro.
 */
#include <gtest/gtest.h>

#include "platform/core/trace.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"

using nlohmann::json;

class StoreTest : public ::testing::Test {
protected:
    json data = json::object();
    int flushes = 0;
    std::string itemList = "{}";
    // The text is taken from itemList at the time of the call, so a derived fixture can replace it
    // before setText1. No release function is needed because setText2 is not run here.
    Pro pro{Pro::TextSource{[this](const std::string& name) { return name == "ItemList.txt" ? itemList : "{}"; },
                            nullptr}};
    MyFileObjectManager fo{data, [this] { ++flushes; }, &pro};

    // _ini may flush, so the count is cleared to leave only the flushes of the test itself.
    void firstRun() {
        fo._ini();
        flushes = 0;
    }
};

TEST_F(StoreTest, FirstRunItemTables) {
    firstRun();
    EXPECT_EQ(data["itemArray"].size(), 8u);
    EXPECT_EQ(data["itemArray"][7].size(), 19u);
    EXPECT_EQ(data["itemArray"][7][18].size(), 8u);
    ASSERT_EQ(data["itemArray2"].size(), 8u);
    for (int day = 0; day < 8; ++day) {
        // Item 10 lies one past the entries made at first run and has to read as 0.
        for (int item = 0; item <= 10; ++item) {
            int expected = 0;
            if (day == 1 && item == 1) expected = 1;
            // The value is a set of bits: the low two hold the state, 4 marks an item as new and 8
            // marks one with versions. So 7 is 3 + 4 and 11 is 3 + 8.
            if (day == 7 && item >= 1 && item <= 3) expected = item == 2 ? 11 : 7;
            EXPECT_EQ(fo.getItemInAll(day, item), expected) << day << "/" << item;
        }
    }
    EXPECT_TRUE(fo.isItemVersion(7, 2));
    EXPECT_FALSE(fo.isItemVersion(7, 1));
    EXPECT_EQ(flushes, 0);
    // Only day 0 starts with a score. null marks a day not yet scored, which getClearScore returns
    // as nullopt.
    EXPECT_EQ(data["clearScores"], json::parse("[[0,0],null,null,null,null,null]"));
    EXPECT_EQ(data["dayEvent"], json::parse("[1,1,1,1,1,1]"));
    EXPECT_EQ(data["badends"].size(), 16u);
    EXPECT_TRUE(data["phoneEnable"].get<bool>());
    EXPECT_FALSE(data.contains("op"));
    EXPECT_FALSE(data.contains("hadClear"));
    EXPECT_FALSE(data.contains("itumenLineEvent"));
}

// Starts without firstRun. getDayCount and getItumenLineEvent create their missing key and flush
// once; the getters between them answer with a default and leave the data unchanged.
TEST_F(StoreTest, AbsentKeysCreatingAndPlainGetters) {
    EXPECT_EQ(fo.getDayCount(), 0);
    EXPECT_EQ(data["dayCount"], 0);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(fo.getDayCount(), 0);
    EXPECT_EQ(flushes, 1) << "created once";

    EXPECT_EQ(fo.getTrueRoot(), 0);
    EXPECT_EQ(fo.getMultiEvent(), 0);
    EXPECT_EQ(fo.getFirstClear(), 0);
    EXPECT_FALSE(fo.getHadClear());
    EXPECT_FALSE(fo.getIsReset());
    EXPECT_FALSE(fo.getEnding(1));
    EXPECT_FALSE(fo.isItemVersion(1, 1));
    EXPECT_FALSE(data.contains("trueRoot") || data.contains("multiEvent") || data.contains("firstClear") ||
                 data.contains("itemArray2"));
    EXPECT_EQ(flushes, 1);

    EXPECT_EQ(fo.getItumenLineEvent(), 0);
    EXPECT_EQ(data["itumenLineEvent"], json::parse("[0,0,0,0,0,0]"));
    EXPECT_EQ(flushes, 2);
}

// Totals are 100 minus suspicion plus rate, so [0, 78] and [22, 100] both make 178. Only a
// strictly higher total replaces the stored pair.
TEST_F(StoreTest, BestScoreOnlyWhenStrictlyHigher) {
    firstRun();
    fo.setClearScore(1, 0, 2);  // [0, 78]: 178
    EXPECT_EQ(fo.getClearScore(1), (std::array<int, 2>{0, 78}));
    fo.setClearScore(1, 22, 0);  // [22, 100]: 178, a tie keeps the stored pair
    EXPECT_EQ(fo.getClearScore(1), (std::array<int, 2>{0, 78}));
    fo.setClearScore(1, 10, 0);  // [10, 100]: 190 replaces despite higher suspicion
    EXPECT_EQ(fo.getClearScore(1), (std::array<int, 2>{10, 100}));
    fo.setClearScore(1, 50, 9);  // lower total
    EXPECT_EQ(fo.getClearScore(1), (std::array<int, 2>{10, 100}));
    // Each of the four calls flushes, including the two that kept the old score.
    EXPECT_EQ(flushes, 4);
    EXPECT_EQ(fo.getClearScore(2), std::nullopt);
}

// Parts are bits, and the last argument is the mask of a complete set. Parts 1 and 4 give 5;
// adding 2 gives 7, which completes the set, moves the day on to event 5 and clears the collected
// parts.
TEST_F(StoreTest, MultiPartEvent) {
    firstRun();
    fo.setDayCount(3);
    fo.setDayEvent(4);
    EXPECT_FALSE(fo.addMultiEvent(4, 1, 7)) << "next equal to the current event";
    EXPECT_TRUE(fo.addMultiEvent(5, 1, 7));
    // A repeated part returns false and changes nothing, so a caller can tell it from progress.
    EXPECT_FALSE(fo.addMultiEvent(5, 1, 7)) << "part already collected";
    EXPECT_TRUE(fo.addMultiEvent(5, 4, 7));
    EXPECT_EQ(fo.getMultiEvent(), 5);
    EXPECT_EQ(fo.getDayEvent(), 4);
    // Cleared so that the check below counts only the call that completes the set.
    flushes = 0;
    EXPECT_TRUE(fo.addMultiEvent(5, 2, 7));
    EXPECT_EQ(fo.getDayEvent(), 5);
    EXPECT_EQ(fo.getMultiEvent(), 0);
    EXPECT_GE(flushes, 1);
}

TEST_F(StoreTest, TalkLogKeepsLast50OldestDroppedFirst) {
    firstRun();
    for (int i = 1; i <= 50; ++i) fo.setTalkLog("n" + std::to_string(i), "b" + std::to_string(i));
    ASSERT_EQ(fo.getTalkLog().size(), 50u);
    EXPECT_EQ(fo.getTalkLog()[0], json::parse(R"(["n1","b1"])"));
    fo.setTalkLog("n51", "b51");
    ASSERT_EQ(fo.getTalkLog().size(), 50u);
    EXPECT_EQ(fo.getTalkLog()[0][0], "n2");
    EXPECT_EQ(fo.getTalkLog()[49], json::parse(R"(["n51","b51"])"));
    // 51 entries were added and each one flushed, including the one that pushed out the oldest.
    EXPECT_EQ(flushes, 51);
}

// The second identical call neither appends nor flushes, so the list cannot grow when a talk is
// read again.
TEST_F(StoreTest, ReadTalkAddsOnceAndFlushesOnce) {
    firstRun();
    fo.setReadTalk(2, 7);
    fo.setReadTalk(2, 7);
    EXPECT_EQ(flushes, 1);
    EXPECT_TRUE(fo.getReadTalk(2, 7));
    EXPECT_FALSE(fo.getReadTalk(3, 7));
    EXPECT_EQ(data["readTalk"][2].size(), 1u);
}

TEST_F(StoreTest, ItemsSlotsBitsAndVersions) {
    firstRun();
    // The arguments are day, room, hotspot, item and state. One call writes both tables: the
    // hotspot gets 2, and the item gets 2 with the new bit 4 added, making 6.
    fo.setItem(2, 4, 3, 5, 2);
    EXPECT_EQ(fo.getItem(2, 4, 3), 2);
    EXPECT_EQ(fo.getItemInAll(2, 5), 6) << "every item got is new";
    fo.setNewItem(2, 5, false);
    EXPECT_EQ(fo.getItemInAll(2, 5), 2);
    // The new bit can be set on an item that was never got, which leaves just 4.
    fo.setNewItem(2, 6, true);
    EXPECT_EQ(fo.getItemInAll(2, 6), 4);
    EXPECT_EQ(flushes, 0) << "the room scene flushes after saving";
    fo.setItemVersion(3, 2, 2);
    EXPECT_EQ(fo.getItemVersion(3, 2), 2);
    EXPECT_EQ(fo.getItemVersion(3, 1), 0);
    EXPECT_EQ(flushes, 1);
}

TEST_F(StoreTest, TablesGrowPastTheirFirstRunSize) {
    firstRun();
    // Hotspot 9 and item 10 lie past the 8 slots and 10 items made at first run.
    fo.setItem(4, 18, 9, 10, 1);
    EXPECT_EQ(fo.getItem(4, 18, 9), 1);
    // Entries skipped while growing read as 0.
    EXPECT_EQ(fo.getItem(4, 18, 8), 0);
    EXPECT_EQ(fo.getItemInAll(4, 10), 5);
    EXPECT_EQ(fo.getItemInAll(4, 11), 0);
    EXPECT_EQ(fo.getItem(9, 0, 0), 0) << "a day past the table reads 0";
    // First run makes 16 bad-end entries. Writing number 20 extends the list, and the gap before
    // it reads as false.
    fo.setBadEnd(20, true);
    EXPECT_TRUE(fo.getBadEnd(20));
    EXPECT_FALSE(fo.getBadEnd(19));
    pf::TraceCapture trace;
    // A negative index cannot be reached by growing, so the write is traced and dropped.
    fo.setItem(1, -1, 2, 3, 1);
    EXPECT_TRUE(trace.contains("index -1 ignored"));
    EXPECT_EQ(data["itemArray"].size(), 8u);
}

// The per-day tables have six entries, for days 0 to 5. Reading day 6 or 7 gives the default,
// while writing day 7 extends the table to eight entries and leaves null at 6, which again reads
// as 0.
TEST_F(StoreTest, Days6And7ReadPastSixDayTablesAndWritesExtend) {
    firstRun();
    for (int day : {6, 7}) {
        fo.setDayCount(day);
        EXPECT_EQ(fo.getDayEvent(), 0) << day;
        EXPECT_EQ(fo.getLineEvent(), 0) << day;
        EXPECT_FALSE(fo.isFirstLine()) << day;
        EXPECT_FALSE(fo.getClearChapter(day));
    }
    fo.setDayEvent(3);
    EXPECT_EQ(fo.getDayEvent(), 3);
    EXPECT_EQ(data["dayEvent"].size(), 8u);
    EXPECT_TRUE(data["dayEvent"][6].is_null());
    fo.setDayCount(6);
    EXPECT_EQ(fo.getDayEvent(), 0);
    fo.setClearScore(7, 0, 0);
    // The success rate is 0 past day 5, so a play without misses stores [0, 0] here and not [0,
    // 100].
    EXPECT_EQ(fo.getClearScore(7), (std::array<int, 2>{0, 0})) << "no rate beyond day 5";
}

TEST_F(StoreTest, MissingItemTableIsMadeWithoutLosingTheOther) {
    firstRun();
    fo.setItem(2, 1, 1, 3, 1);
    data.erase("itemArray");
    EXPECT_EQ(fo.getItem(2, 1, 1), 0);
    // setItem does not flush, so this single flush belongs to the rebuilt table.
    EXPECT_EQ(flushes, 1) << "getItem flushes the table it made";
    EXPECT_EQ(fo.getItemInAll(2, 3), 5) << "items already got stay";
    // A table of the wrong type is traced and replaced by its first-run contents, where item 1 of
    // day 1 is 1.
    data["itemArray2"] = "garbage";
    pf::TraceCapture trace;
    EXPECT_EQ(fo.getItemInAll(1, 1), 1);
    EXPECT_TRUE(trace.contains("itemArray2"));
}

TEST_F(StoreTest, ChapterStatesEndingsAndFlags) {
    firstRun();
    fo.setStartingChapter(1, 2);
    fo.setStartingChapter(2, 1);
    fo.setStartingChapter(3, 2);
    // The reset turns a 2 into 1 and a 1 into 0, so the values 2, 1, 2 of days 1 to 3 become 1, 0,
    // 1.
    fo.resetStartingChapter();
    EXPECT_EQ(data["startingChapters"], json::parse("[0,1,0,1,0,0]"));
    fo.setEnding(1);
    EXPECT_TRUE(fo.getEnding(1));
    EXPECT_FALSE(fo.getEnding(2));
    fo.setEnding(2);
    EXPECT_TRUE(fo.getEnding(1) && fo.getEnding(2));
    // Ending n sets bit n-1, so endings 1 and 2 together make 1 + 2 = 3.
    EXPECT_EQ(data["ending"], 3);

    struct Case { const char* what; std::function<void()> op; int flushes; };
    // A count of 0 marks a setter that leaves saving to its caller. Adding or removing a flush in
    // one of them changes when progress reaches the disk.
    const Case cases[] = {
        {"setHadClear", [&] { fo.setHadClear(true); }, 0},
        {"setFirstClear", [&] { fo.setFirstClear(1); }, 0},
        {"finishLineTutorial", [&] { fo.finishLineTutorial(); }, 0},
        {"setLastLineArray", [&] { fo.setLastLineArray(json::array({1})); }, 0},
        {"setTrueItem", [&] { fo.setTrueItem(1); }, 0},
        {"finishAllItemTutorial", [&] { fo.finishAllItemTutorial(); }, 1},
        {"setIsReset", [&] { fo.setIsReset(false); }, 1},
        {"setOP", [&] { fo.setOP(2); }, 1},
        {"setTrueRoot", [&] { fo.setTrueRoot(2); }, 1},
        {"finishFirstLine", [&] { fo.finishFirstLine(); }, 1},
    };
    for (const auto& c : cases) {
        flushes = 0;
        c.op();
        EXPECT_EQ(flushes, c.flushes) << c.what;
    }
    EXPECT_TRUE(fo.getHadClear());
    EXPECT_FALSE(fo.getLineTutorial());
    EXPECT_EQ(fo.getOP(), 2);
}

// Restarting a day marks the items of earlier days as got, using the Detail lists of the item
// file. Entry 0 of each list is a placeholder, so items count from 1, and an entry that is itself
// a list holds the versions of one item.
class RestartDayTest : public StoreTest {
protected:
    pf::TraceCapture quiet;  // the other script files are left empty here
    void SetUp() override {
        // Day 2 item 2 is versioned; day 2 item 3 is an empty entry.
        itemList = R"({"Detail": [[{}],
            [{}, {"Name": "a"}, {"Name": "b"}],
            [{}, {"Name": "c"}, [null, {"Name": "v1"}, {"Name": "v2"}], {}],
            [{}, {"Name": "d"}]], "Room": [], "Profile": []})";
        pro.setText1();
        firstRun();
    }
};

// No day comes before day 1, so nothing is marked and the tables just return to their first-run
// contents.
TEST_F(RestartDayTest, Day1MarksNothing) {
    fo.setItem(1, 3, 2, 2, 1);
    fo.restartDay(1);
    EXPECT_EQ(fo.getItemInAll(1, 1), 1) << "first-run value";
    EXPECT_EQ(fo.getItemInAll(1, 2), 0) << "items of the restarted day are cleared";
    EXPECT_EQ(fo.getItem(1, 3, 2), 0);
    EXPECT_EQ(fo.getDayCount(), 1);
    EXPECT_EQ(fo.getStartingChapter(1), 1);
}

TEST_F(RestartDayTest, Day3MarksEarlierDaysGotAndResetsDayProgress) {
    fo.setDayCount(2);
    fo.setDayEvent(6);
    // Only part 1 of the mask 3 is collected, so the event stays open and there is something for
    // the restart to clear.
    fo.addMultiEvent(9, 1, 3);
    fo.setTalkLog("Akane", "hi");
    fo.setTrueRoot(2);
    fo.setIsUnreadMem(2);
    fo.setClearScore(1, 0, 0);
    fo.setBadEnd(4, true);
    fo.setReadTalk(1, 5);
    fo.setItem(3, 1, 1, 1, 1);

    fo.restartDay(3);
    EXPECT_EQ(fo.getItemInAll(1, 1), 3) << "3, not the first-run 1";
    EXPECT_EQ(fo.getItemInAll(1, 2), 3);
    EXPECT_EQ(fo.getItemInAll(2, 1), 3);
    // 11 is the got state 3 plus the version bit 8, because this entry is a list. Its version is
    // set to the first one.
    EXPECT_EQ(fo.getItemInAll(2, 2), 11);
    EXPECT_EQ(fo.getItemVersion(2, 2), 1);
    EXPECT_EQ(fo.getItemInAll(2, 3), 3) << "an empty entry counts as an item";
    EXPECT_EQ(fo.getItemInAll(3, 1), 0) << "the chosen day starts empty";
    EXPECT_EQ(fo.getItemInAll(7, 2), 11) << "first-run contents come back";

    EXPECT_EQ(fo.getDayCount(), 3);
    EXPECT_EQ(fo.getStartingChapter(3), 1);
    EXPECT_EQ(data["dayEvent"], json::parse("[1,1,1,1,1,1]"));
    EXPECT_EQ(fo.getMultiEvent(), 0);
    EXPECT_TRUE(fo.getTalkLog().empty());
    EXPECT_EQ(fo.getTrueRoot(), 0);
    EXPECT_EQ(fo.getIsUnreadMem(), 0);
    EXPECT_TRUE(fo.isFirstLine());
    // What the restart leaves alone.
    EXPECT_EQ(fo.getClearScore(1), (std::array<int, 2>{0, 100}));
    EXPECT_TRUE(fo.getBadEnd(4));
    EXPECT_TRUE(fo.getReadTalk(1, 5));
}
