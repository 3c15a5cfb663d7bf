#include <gtest/gtest.h>

#include "scenario/ScriptValue.hpp"
#include "scenario/TextIDs.hpp"

using ScriptValue::Json;

namespace {

Json parse(const char* text) { return Json::parse(text); }

}  // namespace

TEST(ScriptValueReading, TextOfStringsAndNumbers) {
    struct Case { const char* json; std::optional<std::string> text; };
    // A whole number loses its fraction, so 5.0 and 5 both read as "5". An empty string is still a
    // text, unlike null, arrays and objects, which give nullopt.
    const Case cases[] = {
        {R"("abc")", "abc"}, {R"("")", ""}, {"5", "5"}, {"-12", "-12"},
        {"5.0", "5"}, {"40.0", "40"}, {"1.5", "1.5"}, {"null", std::nullopt},
        {"[1]", std::nullopt}, {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScriptValue::text(parse(c.json)), c.text) << c.json;
    }
    EXPECT_EQ(ScriptValue::text(parse(R"({"Body": 3})"), TextIDs::NAME), std::nullopt);
    EXPECT_EQ(ScriptValue::text(parse("[]"), TextIDs::NAME), std::nullopt);
}

TEST(ScriptValueReading, LeadingIntegerAndNotANumber) {
    struct Case { const char* text; std::optional<int> value; };
    // Leading blanks are skipped, but a sign must touch its digits. Reading stops at the first
    // character that does not fit: "-0.5" stops after "-0" and gives 0, "1e3" gives 1. Values too
    // long for an int stop at INT_MAX or INT_MIN.
    const Case cases[] = {
        {"12", 12}, {"  12x", 12}, {"+3", 3}, {"-3", -3}, {"-0.5", 0}, {"1e3", 1},
        {"x", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {" - 1", std::nullopt},
        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScriptValue::leadingInt(c.text), c.value) << '"' << c.text << '"';
    }
    // Numbers and texts give the same argument.
    EXPECT_EQ(ScriptValue::integer(parse(R"({"Body": 40})"), TextIDs::BODY), 40);
    EXPECT_EQ(ScriptValue::integer(parse(R"({"Body": "40"})"), TextIDs::BODY), 40);
    // Fractions are cut, not rounded: 3.7 gives 3.
    EXPECT_EQ(ScriptValue::integer(parse(R"({"Body": 3.7})"), TextIDs::BODY), 3);
    EXPECT_EQ(ScriptValue::integer(parse(R"({"Body": "red"})"), TextIDs::BODY), std::nullopt);
    // toInt turns a missing value into 0, so callers that must tell absent from zero need the
    // optional.
    EXPECT_EQ(ScriptValue::toInt(ScriptValue::integer(parse(R"({})"), TextIDs::BODY)), 0);
}

TEST(ScriptValueReading, TruthOfNext) {
    struct Case { const char* record; bool goesOn; };
    // A string counts as true whenever it is not empty, so even "0" and "False" go on. A number is
    // true unless it is zero, negative ones included.
    const Case cases[] = {
        {R"({"Next": "True"})", true},  {R"({"Next": "0"})", true},   {R"({"Next": "False"})", true},
        {R"({"Next": 1})", true},       {R"({"Next": -1})", true},    {R"({"Next": true})", true},
        {R"({"Next": 0})", false},      {R"({"Next": 0.0})", false},  {R"({"Next": ""})", false},
        {R"({"Next": null})", false},   {R"({"Next": false})", false}, {R"({})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TalkRecord(parse(c.record)).next(), c.goesOn) << c.record;
    }
    // Save data (chat lines) reads the same way.
    EXPECT_TRUE(ScriptValue::truth(nlohmann::json::parse(R"({"Next": "0"})"), TextIDs::NEXT));
}

TEST(ScriptValueReading, KindIsComparedAsText) {
    EXPECT_TRUE(TalkRecord(parse(R"({"ID": 5})")).isKind(TextIDs::RUN_FUNCTION));
    EXPECT_TRUE(TalkRecord(parse(R"({"ID": "5"})")).isKind(TextIDs::RUN_FUNCTION));
    EXPECT_TRUE(TalkRecord(parse(R"({"ID": 5.0})")).isKind(TextIDs::RUN_FUNCTION));
    // Both sides are compared as text, so "05" is not "5" although the numbers are equal.
    EXPECT_FALSE(TalkRecord(parse(R"({"ID": "05"})")).isKind(TextIDs::RUN_FUNCTION));
    EXPECT_FALSE(TalkRecord(parse(R"({"Name": "x"})")).isKind(TextIDs::NORMAL_TEXT));
    EXPECT_FALSE(TalkRecord(parse("[]")).isKind(TextIDs::NORMAL_TEXT));
}

TEST(ScriptSeparator, IsBackslashTNotTab) {
    // In the file this is "6\\t7\\t30": the two characters backslash and t.
    Json rec = parse(R"({"Body": "6\\t7\\t30"})");
    std::string body = *TalkRecord(rec).body();
    auto args = ScriptValue::splitArgs(body);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "6");
    EXPECT_EQ(args[2], "30");

    // Here JSON decodes the escape to a real tab, which does not split. An empty body also gives
    // one piece, not zero.
    Json tab = parse(R"({"Body": "6\t7"})");
    std::string tabBody = *TalkRecord(tab).body();
    EXPECT_EQ(ScriptValue::splitArgs(tabBody).size(), 1u);
    EXPECT_EQ(ScriptValue::splitArgs("").size(), 1u);
}

class SelectorTest : public ::testing::Test {
protected:
    // A selector at index i takes its alternatives from the array at i + 1, so records and arrays
    // alternate here.
    Json list = parse(R"([
        {"ID": "5", "Name": "assignTalkObject", "Body": "6\\t7\\t30", "Next": "True"},
        [ [{"ID": "1", "Name": "", "Body": "early"}],
          null,
          [{"ID": "1", "Name": "", "Body": "late"}] ],
        {"ID": 5, "Name": "assignTalkObjectForLINE", "Body": "x\\t9", "Next": 1},
        [ [{"ID": 1, "Body": "a"}], [{"ID": 1, "Body": "b"}] ],
        {"ID": "5", "Name": "assignTalkObject", "Body": "3", "Next": ""},
        [ [] ]
    ])");
};

TEST_F(SelectorTest, PicksFirstThresholdAtOrAboveCounter) {
    TalkList talk(&list);
    struct Case { int counter; std::optional<std::string> body; };
    // The thresholds are 6, 7 and 30. Counter 8 passes over 6 and 7 and takes the third
    // alternative; 31 is above all of them, so nothing matches. Counter 7 does match, but its
    // alternative is null.
    const Case cases[] = {{0, "early"}, {6, "early"}, {7, std::nullopt}, {8, "late"}, {30, "late"}};
    for (const auto& c : cases) {
        auto b = talk.select(0, c.counter);
        ASSERT_TRUE(b.matched) << c.counter;
        if (c.body) {
            ASSERT_NE(b.list, nullptr) << c.counter;
            EXPECT_EQ(TalkList(b.list).at(0).body(), c.body) << c.counter;
        } else {
            EXPECT_EQ(b.list, nullptr) << "null alternative means no talk";
        }
    }
    EXPECT_FALSE(talk.select(0, 31).matched);
}

TEST_F(SelectorTest, PieceWithoutNumberNeverMatchesAndOtherFormsAreNoSelectors) {
    TalkList talk(&list);
    // The piece "x" has no number and is skipped even for -100, yet it keeps its place: 9 is still
    // the second piece and picks the second alternative.
    auto b = talk.select(2, -100);
    ASSERT_TRUE(b.matched);
    EXPECT_EQ(TalkList(b.list).at(0).body(), "b");
    EXPECT_FALSE(talk.select(4, 0).matched) << "Next false: not a selector";
    EXPECT_FALSE(talk.select(5, 0).matched) << "last element has nothing after it";
    EXPECT_FALSE(talk.at(1).isRecord()) << "the alternatives array is not a record";
    EXPECT_FALSE(talk.at(99).isRecord());
}

TEST(TalkRecordOther, AlternativesOfItsOwnArray) {
    Json rec = parse(R"({"ID": "5", "Name": "checkTrueRoot", "Next": "",
                         "Other": [[{"ID": "1", "Body": "x"}], null]})");
    TalkRecord r(rec);
    // The null entry is counted, so a null from other() can mean either an empty alternative or an
    // index past the end.
    ASSERT_EQ(r.otherCount(), 2u);
    ASSERT_NE(r.other(0), nullptr);
    EXPECT_EQ(TalkList(r.other(0)).size(), 1u);
    EXPECT_EQ(r.other(1), nullptr);
    EXPECT_EQ(r.other(2), nullptr);
    EXPECT_TRUE(TalkList(nullptr).empty());
    Json notList = parse(R"({"a": 1})");
    EXPECT_TRUE(TalkList(&notList).empty());
}

// Parsed objects keep the file's member order through growth, lookups and erasing; a repeated
// key keeps its first place and takes the last value, as nlohmann's ordered objects do.
// Growing an object moves its members instead of copying every value below them.
TEST(ScriptObjects, KeepFileOrderAndMoveWhenGrowing) {
    static_assert(std::is_nothrow_move_constructible_v<Json::object_t::value_type>);
    std::string text = "{";
    for (int i = 99; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
    text += "\"k50\":\"again\"}";
    Json o = Json::parse(text);
    ASSERT_EQ(o.size(), 100u);
    EXPECT_EQ(o.begin().key(), "k99");
    EXPECT_EQ(o["k50"], "again");
    EXPECT_EQ(std::next(o.begin(), 49).key(), "k50");
    o.erase("k98");
    EXPECT_EQ(std::next(o.begin()).key(), "k97");
    EXPECT_EQ(o.count("k98"), 0u);
    EXPECT_THROW((void)o.at("k98"), Json::out_of_range);
    EXPECT_EQ(o.dump().substr(0, 23), R"({"k99":[99],"k97":[97],)");
}
