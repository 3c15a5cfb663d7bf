// The typed view of a day's script, and the one table of script files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "platform/core/trace.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/ScriptFiles.hpp"

namespace {

using Json = ScriptValue::Json;

const Json kDay = Json::parse(R"({
    "Room": [{"Start": [{"ID": "1", "Body": "In."}]}, "not a room"],
    "Kaigi": {"Start": [], "Selects": [[]]},
    "EventList": ["Arrival", 12, {"no": "text"}],
    "CharaInRoom": [{"0": 5, "1": "3"}, "none"]
})");

TEST(DayScriptTest, AnswersWhatTheDayHolds) {
    pf::TraceCapture traces;
    DayScript day(kDay, 2, "Scene");
    ASSERT_NE(day.room(0), nullptr);
    EXPECT_TRUE(day.room(0)->contains("Start"));
    EXPECT_TRUE(day.hasMeeting());
    ASSERT_NE(day.meetingPart("Selects"), nullptr);
    EXPECT_TRUE(day.meetingPart("Selects")->is_array());
    EXPECT_EQ(day.eventText(0), "Arrival");
    EXPECT_EQ(day.eventText(1), "12");
    EXPECT_EQ(day.membersInRoom(0, 0), 5);
    EXPECT_EQ(day.membersInRoom(0, 1), 3);
    EXPECT_EQ(day.membersInRoom(0, 7), 0) << "an event naming no one";
    EXPECT_TRUE(traces.lines().empty());
}

struct MissingCase {
    const char* name;
    std::function<bool(const DayScript&)> answersEmpty;
    const char* trace;  // "" when the absence is quiet
    bool onDayWithoutMeeting = false;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class DayScriptMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(DayScriptMissing, EmptyValueAndATraceLine) {
    static const Json noMeeting = Json::parse(R"({"Room": []})");
    pf::TraceCapture traces;
    DayScript day(GetParam().onDayWithoutMeeting ? noMeeting : kDay, 3, "Scene");
    EXPECT_TRUE(GetParam().answersEmpty(day));
    if (*GetParam().trace) EXPECT_TRUE(traces.contains(GetParam().trace)) << GetParam().trace;
    else EXPECT_TRUE(traces.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DayScriptMissing,
    ::testing::Values(
        MissingCase{"RoomPastTheList", [](const DayScript& d) { return !d.room(5); }, "Scene: day 3 has no room entry 5"},
        MissingCase{"RoomNotAnObject", [](const DayScript& d) { return !d.room(1); }, "Scene: day 3 has no room entry 1"},
        MissingCase{"NegativeRoom", [](const DayScript& d) { return !d.room(-1); }, "has no room entry -1"},
        MissingCase{"MeetingPart", [](const DayScript& d) { return !d.meetingPart("Chara"); },
                    "Scene: day 3 has no meeting part Chara"},
        MissingCase{"NoMeetingAtAll", [](const DayScript& d) { return !d.hasMeeting() && !d.meetingPart("Start"); }, "", true},
        MissingCase{"EventPastTheList", [](const DayScript& d) { return d.eventText(9).empty(); },
                    "Scene: day 3 has no event text 9"},
        MissingCase{"EventNotAText", [](const DayScript& d) { return d.eventText(2).empty(); }, "has no event text 2"},
        MissingCase{"RoomWithoutMembers", [](const DayScript& d) { return d.membersInRoom(4, 0) == 0; },
                    "Scene: day 3 lists no characters for room 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DayScriptTest, WithoutAHolderTheDayIsEmpty) {
    pf::TraceCapture traces;
    DayScript day = DayScript::of(nullptr, 1, "Scene");
    EXPECT_EQ(day.room(0), nullptr);
    EXPECT_TRUE(traces.contains("Scene: day 1 has no room entry 0"));
}

// Every file of textfile/ has one row, and each is parsed at one moment.
TEST(ScriptFilesTest, TheTableNamesEveryShippedScriptOnce) {
    std::set<std::string> shipped, listed;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(VELMORA_PACKAGE_DIR) / "textfile"))
        if (f.path().extension() == ".txt") shipped.insert(f.path().filename().string());
    std::set<int> days;
    for (const ScriptFiles::File& f : ScriptFiles::kAll) {
        EXPECT_TRUE(listed.insert(f.name).second) << f.name << " twice";
        if (f.kind == ScriptFiles::Kind::Day) {
            EXPECT_TRUE(days.insert(f.day).second) << "day " << f.day << " twice";
        }
    }
    EXPECT_EQ(listed, shipped);
    EXPECT_EQ(days, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ScriptFiles::parsedAt(ScriptFiles::When::Startup),
              (std::vector<std::string>{"ItemList.txt", "OP.txt", "other.txt", "Day1.txt", "Day6.txt", "Day7.txt"}));
    EXPECT_EQ(ScriptFiles::parsedAt(ScriptFiles::When::Title),
              (std::vector<std::string>{"Day2.txt", "Day3.txt", "Day4.txt", "Day5.txt"}));
}

}  // namespace
