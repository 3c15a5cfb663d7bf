#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/core/trace.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TextIDs.hpp"

// Each row falls from 100 to 0 in equal steps, with fractions rounded up. Day 3 allows 12 misses,
// so two of them leave 100 - 16.67 = 83.33, which gives 84. Rounding to the nearest number would
// give 83 and fail.
TEST(ProScores, SuccessRateRowsOfEveryDay) {
    const std::map<int, std::vector<int>> rows = {
        {0, {100, 89, 78, 67, 56, 45, 34, 23, 12, 0}},
        {1, {100, 89, 78, 67, 56, 45, 34, 23, 12, 0}},
        {2, {100, 88, 75, 63, 50, 38, 25, 13, 0}},
        {3, {100, 92, 84, 75, 67, 59, 50, 42, 34, 25, 17, 9, 0}},
        {4, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}},
        {5, {100, 93, 85, 77, 70, 62, 54, 47, 39, 31, 24, 16, 8, 0}},
    };
    for (const auto& [day, row] : rows) {
        for (std::size_t miss = 0; miss < row.size(); ++miss) {
            EXPECT_EQ(Pro::getSucceedVelue(day, static_cast<int>(miss)), row[miss])
                << "day " << day << " misses " << miss;
        }
        // The row size is one miss more than the day allows, where the plain formula would go
        // below zero.
        EXPECT_EQ(Pro::getSucceedVelue(day, static_cast<int>(row.size())), 0) << "past the count";
    }
    EXPECT_EQ(Pro::getSucceedVelue(2, 9), 0);
    EXPECT_EQ(Pro::getSucceedVelue(3, 1), 92);
}

// A day outside 0 to 5 has no miss count and rates 0, and a negative miss count is held at 100.
// The total is 100 minus the suspicion plus the rate, so suspicion 10 with rate 100 gives 190.
TEST(ProScores, OutOfRangeInputsStayWithin0To100) {
    EXPECT_EQ(Pro::getSucceedVelue(6, 0), 0);
    EXPECT_EQ(Pro::getSucceedVelue(-1, 0), 0);
    EXPECT_EQ(Pro::getSucceedVelue(2, -1), 100);
    EXPECT_EQ(Pro::getTotalScore(0, 100), 200);
    EXPECT_EQ(Pro::getTotalScore(100, 0), 0);
    EXPECT_EQ(Pro::getTotalScore(10, 100), 190);
}

// The store works on data by reference, so a test can also write a score straight into the JSON
// and the store will see it.
class AllScoreMaxTest : public ::testing::Test {
protected:
    nlohmann::json data = nlohmann::json::object();
    MyFileObjectManager fo{data, [] {}};
    // No suspicion and no misses store the pair [0, 100], the best total of 200.
    void perfect(int day) { fo.setClearScore(day, 0, 0); }
};

TEST_F(AllScoreMaxTest, PerfectDays1To4WhateverDay5Holds) {
    for (int d = 1; d <= 4; ++d) perfect(d);
    EXPECT_TRUE(Pro::checkAllScoreMax(fo));
    fo.setClearScore(5, 90, 10);
    EXPECT_TRUE(Pro::checkAllScoreMax(fo));
}

TEST_F(AllScoreMaxTest, FalseForMissingOrImperfectDay) {
    EXPECT_FALSE(Pro::checkAllScoreMax(fo)) << "fresh save";
    perfect(1);
    perfect(2);
    perfect(4);
    EXPECT_FALSE(Pro::checkAllScoreMax(fo)) << "day 3 has no score";
    // Day 3 has no score yet, so this imperfect one is stored as [5, 100].
    fo.setClearScore(3, 5, 0);
    EXPECT_FALSE(Pro::checkAllScoreMax(fo)) << "suspicion 5";
    // Written into the JSON directly because setClearScore derives the rate from misses, and no
    // miss count on day 3 gives 99: one miss already drops it to 92.
    data["clearScores"][3] = {0, 99};
    EXPECT_FALSE(Pro::checkAllScoreMax(fo)) << "rate 99";
}

TEST(ProTables, SizesAndValuesThatOthersIndex) {
    EXPECT_EQ(Pro::KUGIRI, "\\t");
    EXPECT_EQ(Pro::KUGIRI.size(), 2u);
    EXPECT_EQ(Pro::nameArray.size(), Pro::nameColor.size());
    EXPECT_EQ(Pro::nameArray[0], "Sora");
    EXPECT_EQ(Pro::nameArray[8], "Tsuru");
    EXPECT_EQ(Pro::nameColor[1], "FF7A8C");
    EXPECT_EQ(Pro::lineNameArray[0], "");
    EXPECT_EQ(Pro::lineNameArray[3], "ryo_a");
    EXPECT_EQ(Pro::roomNameArray.size(), 19u);
    EXPECT_EQ(Pro::roomNameArray[15], "Maple");
    EXPECT_EQ(Pro::giwakuStartValue[5], 80);
    EXPECT_EQ(Pro().endingStatus, EndingStatus::BADEND);
}

class ProParseTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> texts;
    int clears = 0;
    Pro pro{Pro::TextSource{
        [this](const std::string& n) {
            // find is used because operator[] would insert the missing name. A file that was never
            // loaded comes back as empty text.
            auto it = texts.find(n);
            return it == texts.end() ? std::string() : it->second;
        },
        [this] {
            ++clears;
            texts.clear();
        }}};
};

TEST_F(ProParseTest, SetText1KeepsListedKeysInFileOrder) {
    texts["ItemList.txt"] = R"({"Detail": [[{}], [{}, {"Name": "Wet pages"}]], "Room": [], "Profile": [], "Extra": 1})";
    // The line breaks here are bare carriage returns, which JSON accepts as white space.
    texts["OP.txt"] = "{\r\"OP\": [],\r\"Back\": [], \"Floor\": []\r}";
    texts["other.txt"] = R"({"Itumen": [], "Save": ["s"], "InterAd": [], "Gameover": [0, "give up"],
                             "Clear": {"Body": "b", "Color": {"#FF0000": "red", "#00FF00": "green", "#0000FF": "blue"}}})";
    texts["Day1.txt"] = R"({"Start": [{"ID": 1, "Body": "hi"}]})";
    texts["Day6.txt"] = R"({"Start": []})";
    texts["Day7.txt"] = R"({"Kaigi": {}})";
    pro.setText1();
    EXPECT_EQ(pro.itemDetail[1][1]["Name"], "Wet pages");
    EXPECT_EQ(pro.gameoverObject[1], "give up");
    EXPECT_EQ(pro.saveObject[0], "s");
    std::vector<std::string> order;
    // Insertion order has to survive parsing. A JSON type that sorts its keys would put #0000FF
    // first here, and "Back" before "OP" in the check below.
    for (const auto& [k, v] : pro.clearObject["Color"].items()) order.push_back(k);
    EXPECT_EQ(order, (std::vector<std::string>{"#FF0000", "#00FF00", "#0000FF"}));
    EXPECT_EQ(pro.ObjectDayCount0.begin().key(), "OP");
    EXPECT_EQ(pro.dayScript(1)["Start"][0]["Body"], "hi");
    EXPECT_TRUE(pro.dayScript(7).contains("Kaigi"));
    // A day number past the last script gives an empty object.
    EXPECT_TRUE(pro.dayScript(8).empty());
    EXPECT_FALSE(pro.loadedFile);
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(pro.brokenScript(), "");
}

TEST_F(ProParseTest, PartWordShareLabelsAndHotspotNamesAreTheStorysOrTheDefault) {
    pro.setText1();
    EXPECT_EQ(pro.sonoText(), Pro::sono) << "a story without the word";
    EXPECT_EQ(pro.tweetResultTexts()[1], Pro::tweetResult1);
    EXPECT_EQ(pro.spotName(1, 0, 1), "");

    texts["other.txt"] = R"({"Sono": " Part ", "TweetResult": "Result ", "TweetResult1": "Rate: ", "TweetResult2": "Doubt: "})";
    texts["ItemList.txt"] = R"({"Spot": [[], [[], ["", "Camera", 3]]]})";
    pro.setText1();
    EXPECT_EQ(pro.sonoText(), " Part ");
    EXPECT_EQ(pro.tweetResultTexts(), (std::array<std::string, 3>{"Result ", "Rate: ", "Doubt: "}));
    EXPECT_EQ(pro.spotName(1, 1, 1), "Camera");
    for (auto [day, room, n] : {std::tuple{1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {9, 0, 0}, {-1, 0, 0}, {1, 1, -1}})
        EXPECT_EQ(pro.spotName(day, room, n), "") << day << " " << room << " " << n;

    texts["other.txt"] = R"({"Sono": 7, "TweetResult2": []})";
    pf::TraceCapture trace;
    pro.setText1();
    EXPECT_EQ(pro.sonoText(), Pro::sono);
    EXPECT_EQ(pro.tweetResultTexts(), (std::array<std::string, 3>{std::string(Pro::tweetResult), std::string(Pro::tweetResult1),
                                                                  std::string(Pro::tweetResult2)}));
    EXPECT_TRUE(trace.contains("Script file other.txt: Sono is not a text")) << ::testing::PrintToString(trace.lines());
    EXPECT_TRUE(trace.contains("Script file other.txt: TweetResult2 is not a text")) << ::testing::PrintToString(trace.lines());
}

TEST_F(ProParseTest, BrokenFileTracesNameAndPositionAndLeavesEmptyObject) {
    texts["Day2.txt"] = R"({"Start": [ {"ID": 1,, }]})";
    texts["Day3.txt"] = R"([1, 2])";
    texts["Day4.txt"] = R"({"Start": []})";
    pf::TraceCapture trace;
    pro.setText2();
    // Bytes are counted from 1, and the second comma in a row is the 22nd.
    EXPECT_TRUE(trace.contains("Day2.txt is not valid JSON at byte 22")) << ::testing::PrintToString(trace.lines());
    EXPECT_TRUE(trace.contains("Day3.txt does not hold a JSON object"));
    EXPECT_TRUE(trace.contains("Day5.txt is not valid JSON")) << "never loaded: empty text";
    EXPECT_TRUE(pro.ObjectDayCount2.is_object());
    EXPECT_TRUE(pro.ObjectDayCount2.empty());
    EXPECT_TRUE(pro.ObjectDayCount3.empty());
    EXPECT_TRUE(pro.ObjectDayCount4.contains("Start"));
    // loadedFile means that the second step has run, not that each file was good: three of the
    // four were rejected here.
    EXPECT_TRUE(pro.loadedFile);
    EXPECT_EQ(clears, 1);
}

TEST_F(ProParseTest, NumberBeyondADoubleOrNestingBeyondAnyScriptIsABrokenFile) {
    // The syntax is valid, but the number overflows a double. nlohmann reports that as
    // out_of_range and not as parse_error, so catching only parse errors would let it escape.
    texts["Day2.txt"] = R"({"Start": [{"ID": 1, "Body": 1e999}]})";
    texts["Day3.txt"] = R"({"Start": [-1e400]})";
    // Copying or destroying so deep a value recurses once per level and could exhaust the stack,
    // which is why depth is limited to 512.
    texts["Day4.txt"] = "{\"Start\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // 500 arrays inside the outer object make 501 levels, still under the limit.
    texts["Day5.txt"] = "{\"Start\": " + std::string(500, '[') + std::string(500, ']') + "}";
    pf::TraceCapture trace;
    pro.setText2();
    EXPECT_TRUE(trace.contains("Day2.txt is not valid JSON")) << ::testing::PrintToString(trace.lines());
    EXPECT_TRUE(trace.contains("Day3.txt is not valid JSON"));
    EXPECT_TRUE(trace.contains("Day4.txt is not valid JSON: nested deeper than 512 levels"));
    // With several broken files the first one is kept, here Day2.txt out of three.
    EXPECT_EQ(pro.brokenScript(), "Day2.txt");
    for (const Pro::Json* day : {&pro.ObjectDayCount2, &pro.ObjectDayCount3, &pro.ObjectDayCount4})
        EXPECT_TRUE(day->is_object() && day->empty());
    Pro::Json copy = pro.ObjectDayCount5;  // as deep as a script may be: kept, and copies safely
    EXPECT_TRUE(copy.contains("Start"));
}

// Within the size bound, but more values than any script: as broken.
TEST_F(ProParseTest, MoreValuesThanAnyScriptIsABrokenFile) {
    std::string many = "{\"Start\": [0";
    for (int i = 0; i < 500'000; ++i) many += ",0";
    texts["Day2.txt"] = many + "]}";
    pf::TraceCapture trace;
    pro.setText2();
    EXPECT_TRUE(trace.contains("Day2.txt is not valid JSON: more than 500000 values"));
    EXPECT_TRUE(pro.ObjectDayCount2.empty());
    EXPECT_EQ(pro.brokenScript(), "Day2.txt");
}

TEST_F(ProParseTest, MissingKeysOfItemListAndOtherAreTracedAndStayEmpty) {
    texts["ItemList.txt"] = R"({"Detail": []})";
    texts["OP.txt"] = "{}";
    texts["other.txt"] = "not json";
    texts["Day1.txt"] = "{";
    pf::TraceCapture trace;
    pro.setText1();
    // The missing keys of ItemList.txt are traced but do not make it a broken script, so other.txt
    // is the first one recorded.
    EXPECT_EQ(pro.brokenScript(), "other.txt");
    EXPECT_TRUE(trace.contains("ItemList.txt has no key Profile"));
    // The n could begin null, so the parser fails only at the second byte.
    EXPECT_TRUE(trace.contains("other.txt is not valid JSON at byte 2")) << ::testing::PrintToString(trace.lines());
    EXPECT_TRUE(pro.itemDetail.is_array());
    EXPECT_TRUE(pro.profileObject.is_object());
    EXPECT_TRUE(pro.clearObject.empty());
}

TEST(ProShippedScripts, ParseWithoutTracesAndSpeakersAreKnown) {
    std::map<std::string, std::string> files;
    auto read = [&files](const std::string& name) {
        if (!files.count(name)) {
            // Binary mode hands the line endings to the parser unchanged. A file that cannot be
            // opened gives empty text, which Pro traces as invalid JSON, so the check for no
            // traces catches it.
            std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/textfile/" + name, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            files[name] = ss.str();
        }
        return files[name];
    };
    Pro pro{Pro::TextSource{read, [] {}}};
    pf::TraceCapture trace;
    pro.setText1();
    pro.setText2();
    EXPECT_TRUE(trace.lines().empty()) << ::testing::PrintToString(trace.lines());
    for (int day = 1; day <= 5; ++day) EXPECT_TRUE(pro.dayScript(day).contains("Start")) << day;
    EXPECT_TRUE(pro.ObjectDayCount7.contains("Kaigi"));
    EXPECT_TRUE(pro.itemDetail.is_array());

    // Lines name their speaker exactly as the name table does.
    std::function<void(const Pro::Json&)> walk = [&](const Pro::Json& v) {
        if (v.is_object()) {
            TalkRecord r(v);
            if ((r.isKind(TextIDs::NORMAL_TEXT) || r.isKind(TextIDs::VS_TEXT)) && !r.name().empty()) {
                EXPECT_NE(std::find(Pro::nameArray.begin(), Pro::nameArray.end(), r.name()), Pro::nameArray.end())
                    << r.name();
            }
        }
        // Objects are entered as well as arrays, because talk records lie at different depths
        // below the section keys.
        if (v.is_structured()) {
            for (const auto& x : v) walk(x);
        }
    };
    for (int day = 0; day <= 7; ++day) walk(pro.dayScript(day));
}
