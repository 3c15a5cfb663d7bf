#pragma once
// The game-data holder: the parsed scripts (read-only for the app's lifetime), the constant
// tables, the score formulas and the values scenes hand to each other. Nothing here is saved.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "scenario/EndingStatus.hpp"
#include "scenario/ScriptFiles.hpp"
#include "scenario/ScriptValue.hpp"

class TextManager;

class Pro {
public:
    using Json = ScriptValue::Json;

private:
    // Declared first: the public views below refer into it.
    enum Slot {
        S_ITEM_DETAIL, S_ITEM_IN_ROOM, S_PROFILE,
        S_DAY0, S_DAY1, S_DAY2, S_DAY3, S_DAY4, S_DAY5, S_DAY6, S_DAY7,
        S_ITUMEN, S_SAVE, S_INTER_AD, S_GAMEOVER, S_CLEAR, S_SPOT, S_COUNT
    };
    std::array<Json, S_COUNT> data_;

public:

    // Where the loaded script texts come from (the text manager in the app).
    struct TextSource {
        std::function<std::string(const std::string&)> getLoadText;
        std::function<void()> clearAllText;
        static TextSource of(TextManager& textManager);
    };

    Pro();
    explicit Pro(TextSource source);
    Pro(const Pro&) = delete;
    Pro& operator=(const Pro&) = delete;

    // --- constants -------------------------------------------------------
    static constexpr std::string_view KUGIRI = ScriptValue::KUGIRI;
    static constexpr std::string_view tweetKakko1 = "「";
    static constexpr std::string_view tweetKakko2 = "」";
    static constexpr std::string_view tweetResult = "会议的结果 ";
    static constexpr std::string_view tweetResult1 = "成功率 ： ";
    static constexpr std::string_view tweetResult2 = "最终的疑惑度 ： ";
    static constexpr std::string_view sono = " 其";

    static constexpr std::array<std::string_view, 8> lineNameArray = {
        "", "Akane", "Hina", "ryo_a", "midori", "SHION", "yuki", "Kaede"};
    // Must equal the scripts' Name values exactly: colours and share pictures are found by it.
    static constexpr std::array<std::string_view, 9> nameArray = {
        "Sora", "Akane", "Hinata", "Ryo", "Midori", "Shion", "Yuki", "Kaede", "Tsuru"};
    // Light enough for the dark talk areas (at least 5:1 on them); the cream talk log has its
    // own darker table in its layout.
    static constexpr std::array<std::string_view, 9> nameColor = {
        "A8A8A8", "FF7A8C", "CFC62B", "00CCFF", "8FCB62", "D99BCB", "D9EAFA", "FF9148", "A8A8A8"};
    static constexpr std::array<std::string_view, 19> roomNameArray = {
        "Men's Bath", "Women's Bath", "Machine Room", "Dining Hall", "Lobby",
        "Toilets",    "Shop",         "Staff Room",   "Hall",        "Game Corner",
        "Pine",       "Bamboo",       "Plum",         "Crane",       "Turtle",
        "Maple",      "Iris",         "Willow",       "Garden"};
    static constexpr std::array<int, 6> totalGiwakuCounts = {9, 9, 8, 12, 10, 13};
    static constexpr std::array<int, 6> giwakuStartValue = {50, 50, 60, 60, 75, 80};
    static constexpr int MAX_DAY_COUNT = 5;
    static constexpr int MAX_ITEM_COUNT = 10;
    static constexpr int MAX_CHAR_COUNT = 7;

    // --- parsed scripts (read-only views of data owned here) --------------
    const Json& itemDetail;
    const Json& itemInRoom;
    const Json& profileObject;
    const Json& ObjectDayCount0;
    const Json& ObjectDayCount1;
    const Json& ObjectDayCount2;
    const Json& ObjectDayCount3;
    const Json& ObjectDayCount4;
    const Json& ObjectDayCount5;
    const Json& ObjectDayCount6;
    const Json& ObjectDayCount7;
    const Json& itumenObject;
    const Json& saveObject;
    const Json& interAdObject;
    const Json& gameoverObject;
    const Json& clearObject;

    // "ObjectDayCount" + day; an empty object outside days 0 to 7.
    const Json& dayScript(int day) const;
    // The members in a room at an event: "CharaInRoom"[room][event as text] of the day's script
    // read as an integer bit set; 0, with a trace line, when the script lists none.
    int charaInRoom(int day, int room, int event) const;

    // The text between a story text and its part number: other.txt's "Sono" when the story
    // gives one, else sono.
    const std::string& sonoText() const { return sonoText_; }
    // The labels of the meeting result's share text: other.txt's "TweetResult",
    // "TweetResult1" and "TweetResult2" where the story gives them, else the constants.
    const std::array<std::string, 3>& tweetResultTexts() const { return tweetResultTexts_; }
    // What hotspot n of a room shows on its placeholder: ItemList.txt's "Spot"[day][room][n];
    // empty when the story names none.
    std::string spotName(int day, int room, int n) const;

    // --- hand-over values ----------------------------------------------
    int roomNo = 0;
    int charaBitInRoom = 0;
    int badendNo = 0;
    int albumPlayDay = 0;
    bool isPlayingAlbum = false;
    bool loadedFile = false;
    double lastMapPositionY = 0;
    int endingStatus = EndingStatus::BADEND;

    // The start-up files of ScriptFiles::kAll, in their order.
    void setText1();
    // The first file of the last setText1 that was not valid JSON; empty when all were.
    const std::string& brokenScript() const { return brokenScript_; }
    // The title's files of ScriptFiles::kAll, then the loaded texts are dropped and loadedFile set.
    void setText2();

    // A script text as a JSON value. A text that is not valid JSON leaves a trace line
    // naming the file and the error position and gives an empty object (and sets *notJson).
    static Json parseScript(std::string_view fileName, std::string_view text, bool* notJson = nullptr);

    static int getTotalScore(int giwaku, int succeed);
    static int getSucceedVelue(int dayCount, int missCount);
    // Perfect best scores ([0, 100]) on days 1 to MAX_DAY_COUNT - 1. A template over the
    // progress store (MyFileObjectManager), which itself reads Pro: neither includes the other.
    template <class Progress>
    static bool checkAllScoreMax(Progress& foManager) {
        for (int day = 1; day <= MAX_DAY_COUNT - 1; ++day) {
            auto score = foManager.getClearScore(day);
            if (!score || (*score)[0] != 0 || (*score)[1] != 100) return false;
        }
        return true;
    }

private:
    std::string loadText(const std::string& fileName) const;
    // Loads and parses one file, noting it when it is no JSON.
    Json readScript(const std::string& fileName);
    void parseDay(int day, const std::string& fileName);
    void parseFiles(ScriptFiles::When when);
    // Moves key out of a parsed file into its slot; a missing key leaves the empty object.
    void take(Json& file, std::string_view fileName, std::string_view key, Slot slot);

    TextSource source_;
    std::string brokenScript_;
    std::string sonoText_{sono};
    std::array<std::string, 3> tweetResultTexts_{std::string(tweetResult), std::string(tweetResult1), std::string(tweetResult2)};
};
