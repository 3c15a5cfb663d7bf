// The small shared helpers: random query numbers with an injected source, trimming, the
// html template filler, save values read as whole numbers, the chat-icon cache, the review page and recolouring.
#include <gtest/gtest.h>

#include <ostream>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/net/net.hpp"
#include "platform/text/text_field.hpp"
#include "support/harness/harness.hpp"
#include "system/BitmapDataMaster.hpp"
#include "system/MyUtil.hpp"
#include "system/SaveValue.hpp"
#include "system/TextReplace.hpp"

namespace {

// Hands out the given numbers in turn, then repeats the last one.
class ScriptedRandom : public pf::Random {
public:
    // values must not be empty: next() uses size() - 1 as the last index, which would wrap round
    // to a huge number for an empty vector.
    explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
    double next() override {
        // With the values 0.2 and 0.7 the calls give 0.2, 0.7, 0.7 and so on, because the index is
        // capped at 1 while at_ keeps counting.
        double v = values_[std::min(at_, values_.size() - 1)];
        ++at_;
        return v;
    }

private:
    std::vector<double> values_;
    std::size_t at_ = 0;
};

class UtilitiesTest : public ::testing::Test {
protected:
    // Call this before the code under test draws a number; it replaces the runtime's source and
    // hands over ownership of the new one.
    void inject(std::vector<double> values) { h.runtime().setRandom(std::make_unique<ScriptedRandom>(std::move(values))); }
    vt::Harness h;
};

struct RandomCase {
    const char* name;
    int nMin, nMax;
    double r;
    int expected;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class RandomTest : public UtilitiesTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomTest, FloorOfRTimesSpanPlusMin) {
    inject({GetParam().r});
    EXPECT_EQ(MyUtil::xGetRandom(h.runtime().random(), GetParam().nMin, GetParam().nMax), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, RandomTest,
    ::testing::Values(RandomCase{"ZeroGivesMin", 1, 1000, 0.0, 1},
                      RandomCase{"JustBelowOneGivesMax", 1, 1000, 0.9999999, 1000},
                      RandomCase{"Middle", 1, 1000, 0.5, 501},
                      RandomCase{"InstallPingRange", 1, 99999, 0.99999999, 99999},
                      RandomCase{"SingleValue", 7, 7, 0.75, 7},
                      RandomCase{"NegativeRange", -3, 3, 0.0, -3},
                      // A source that breaks its contract must not leave the range.
                      RandomCase{"SourceGivingOneStaysInRange", 1, 1000, 1.0, 1000},
                      RandomCase{"SourceGivingNaNStaysInRange", 1, 1000, std::numeric_limits<double>::quiet_NaN(), 1},
                      RandomCase{"SwappedBounds", 1000, 1, 0.0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UtilitiesTest, EveryValueFromOneToThousandCanCome) {
    std::vector<double> rs;
    for (int k = 0; k < 1000; ++k) rs.push_back((k + 0.5) / 1000.0);
    inject(rs);
    std::set<int> seen;
    for (int k = 0; k < 1000; ++k) seen.insert(MyUtil::xGetRandom(h.runtime().random(), 1, 1000));
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 1000);
}

struct TrimCase {
    const char* name;
    std::string in, out;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, CutsSpacesAndLineBreaksAtTheEndsOnly) { EXPECT_EQ(MyUtil::trim(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Trim, TrimTest,
                         ::testing::Values(TrimCase{"Both", " \r\n a b \n\r ", "a b"},
                                           TrimCase{"OnlyBlanks", " \r\n \n\r", ""}, TrimCase{"Empty", "", ""},
                                           TrimCase{"TabsStay", "\tx\t", "\tx\t"},
                                           TrimCase{"TabStopsTheCut", " \t x \t ", "\t x \t"},
                                           TrimCase{"InnerBreaksStay", "a\r\nb", "a\r\nb"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save written by another version may hold a number as text, a fraction or a flag.
struct IntCase {
    const char* name;
    const char* json;
    int expected;
    std::int64_t expected64;  // the 64-bit reading of times in seconds
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.json; }

class SaveIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(SaveIntTest, ReadsTowardZeroAndGivesZeroForTheUnreadable) {
    const nlohmann::json v = nlohmann::json::parse(GetParam().json);
    // A number outside the int range is expected to read as 0, not as a cut-off value: 3000000000
    // is past 2147483647, so asInt gives 0 while asInt64 keeps it, and 18446744073709551615 is
    // past both.
    EXPECT_EQ(asInt(v), GetParam().expected) << GetParam().json;
    EXPECT_EQ(asInt64(v), GetParam().expected64) << GetParam().json;
    // Wrapping the value in an object holds the read by key to the same results as the direct one.
    EXPECT_EQ(readInt64(nlohmann::json{{"k", v}}, "k"), GetParam().expected64) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Values, SaveIntTest,
    ::testing::Values(IntCase{"True", "true", 1, 1}, IntCase{"Negative", "-3", -3, -3}, IntCase{"Real", "2.9", 2, 2},
                      IntCase{"NegativeReal", "-2.9", -2, -2}, IntCase{"Text", "\"12\"", 12, 12},
                      IntCase{"TextReal", "\"4.5\"", 4, 4}, IntCase{"TextWithLetters", "\"12a\"", 0, 0},
                      IntCase{"EmptyText", "\"\"", 0, 0}, IntCase{"TextNan", "\"nan\"", 0, 0},
                      IntCase{"HugeReal", "1e300", 0, 0}, IntCase{"PastInt", "3000000000", 0, 3'000'000'000},
                      IntCase{"Year2100", "4102444800", 0, 4'102'444'800},
                      IntCase{"Year2100AsText", "\"4102444800\"", 0, 4'102'444'800},
                      IntCase{"PastInt64", "18446744073709551615", 0, 0}, IntCase{"Null", "null", 0, 0},
                      IntCase{"Array", "[1]", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UtilitiesTest, TextReplaceChangesOnlyTheFirstOccurrenceAndKeepsItsTemplate) {
    auto field = std::make_shared<pf::TextField>();
    field->setMultiline(true);
    TextReplace tr(field.get(), "「text1」 text1 / text2");
    // The first text1 stands inside the brackets and is replaced there; the second stays because a
    // key is used once per call. The bold tags vanish from text() as they are read as markup.
    tr.replace({{"text1", "quote one"}, {"text2", "<b>two</b>"}});
    EXPECT_EQ(field->text(), "「quote one」 text1 / two");
    EXPECT_NE(field->htmlText().find("<B>"), std::string::npos) << "markup in a value takes effect";

    // Starting again from the template brings text1 back, since this call has no value for it, and
    // the pair with the empty key changes nothing.
    tr.replace({{"text2", "again"}, {"", "never"}});
    EXPECT_EQ(field->text(), "「text1」 text1 / again");
    EXPECT_EQ(tr.baseText, "「text1」 text1 / text2");
}

TEST_F(UtilitiesTest, TextReplaceTakesTheFieldsHtmlAsTemplateWhenNoneIsGiven) {
    auto field = std::make_shared<pf::TextField>();
    field->setText("Hello text1");
    TextReplace tr(field.get());
    tr.replace({{"text1", "Mika"}});
    EXPECT_EQ(field->text(), "Hello Mika");
    // This works only if the template was kept apart from the field: the field now reads Hello
    // Mika and has no text1 left to find.
    tr.replace({{"text1", "Ren"}});
    EXPECT_EQ(field->text(), "Hello Ren");
}

TEST_F(UtilitiesTest, TextReplaceOnADroppedFieldOnlyTraces) {
    auto field = std::make_shared<pf::TextField>();
    TextReplace tr(field.get(), "text1");
    // The TextReplace was given a plain pointer, and this drops the test's only reference, so the
    // replace below must notice that the field is gone.
    field.reset();
    tr.replace({{"text1", "x"}});
    EXPECT_TRUE(h.traces().contains("TextReplace"));
}

TEST_F(UtilitiesTest, LineIconIsMadeOncePerNumberAndShared) {
    BitmapDataMaster bdm(nullptr);
    std::vector<std::string> made;
    // Replacing the maker records each creation, so made shows which icons were built and which
    // came from the cache.
    bdm.makeBitmapData = [&](const std::string& name) {
        made.push_back(name);
        return std::make_shared<pf::BitmapData>(4, 4);
    };
    pf::BitmapDataPtr first = bdm.getLineIcon(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bdm.getLineIcon(3), first);
    EXPECT_NE(bdm.getLineIcon(0), first);
    EXPECT_EQ(made, (std::vector<std::string>{"lineIcon3", "lineIcon0"}));

    // Outside the eight slots: a trace line and icon 0, never a slot out of range.
    EXPECT_EQ(bdm.getLineIcon(8), bdm.getLineIcon(0));
    EXPECT_EQ(bdm.getLineIcon(-1), bdm.getLineIcon(0));
    // Still two: numbers 8 and -1 were answered with the cached icon 0, without a new creation.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_TRUE(h.traces().contains("no chat icon 8"));
}

TEST_F(UtilitiesTest, LineIconsComeFromTheLibraryAndAMissingOneIsNull) {
    BitmapDataMaster bdm(&h.runtime().library());
    for (int i = 0; i < BitmapDataMaster::kLineIconCount; ++i) {
        pf::BitmapDataPtr icon = bdm.getLineIcon(i);
        ASSERT_NE(icon, nullptr) << "lineIcon" << i;
        EXPECT_EQ(icon, h.runtime().library().bitmapData("lineIcon" + std::to_string(i)));
    }
    BitmapDataMaster bare(nullptr);
    bare.makeBitmapData = [this](const std::string& name) { return h.runtime().library().bitmapData(name + "Missing"); };
    EXPECT_EQ(bare.getLineIcon(1), nullptr);
    EXPECT_TRUE(h.traces().contains("lineIcon1"));
}

TEST_F(UtilitiesTest, ReviewPageOpensInTheBrowserWithTheAppsHostAndNumber) {
    std::vector<std::string> opened;
    h.runtime().net().setBrowserHook([&](const std::string& url) { opened.push_back(url); });
    MyUtil::webOpen(h.runtime().net(), MyUtil::reviewURL("127.0.0.1:8390", 108));
    MyUtil::webOpen(h.runtime().net(), "javascript:alert(1)");  // refused by the browser opener, and ignored here
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:8390/api_v1/review.php?app_id=108"});
}

TEST_F(UtilitiesTest, MeidoChangeRecoloursEvenAtAlphaZeroAndKeepsAlpha) {
    auto clip = std::make_shared<pf::MovieClip>();
    clip->alpha = 0;
    // A value other than the default 1 shows whether the recolouring leaves alphaMultiplier alone
    // or replaces the whole transform.
    clip->colorTransform.alphaMultiplier = 0.4;
    MyUtil::meidoChange(clip.get(), -0.5);
    EXPECT_DOUBLE_EQ(clip->colorTransform.redMultiplier, 0.5);
    EXPECT_DOUBLE_EQ(clip->colorTransform.alphaMultiplier, 0.4);
    EXPECT_EQ(clip->alpha, 0);
    // Amount 0 must undo the darkening, so the red channel is back to multiplier 1 and offset 0.
    MyUtil::meidoChange(clip.get(), 0);
    EXPECT_EQ(clip->colorTransform.redMultiplier, 1);
    EXPECT_EQ(clip->colorTransform.redOffset, 0);
}

}  // namespace
