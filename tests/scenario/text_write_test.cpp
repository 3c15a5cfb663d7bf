#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/text/font_engine.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/TextWrite.hpp"

using pf::TextField;

namespace {

constexpr double kSize = 20;
constexpr double kGutters = 2 * TextField::kGutter;

// The default format is what the writer falls back to, so a run of size kSize below means that no
// other size was applied.
std::shared_ptr<TextField> makeField(double width, double height) {
    auto tf = std::make_shared<TextField>();
    pf::TextFormat f;
    f.size = kSize;
    tf->setDefaultTextFormat(f);
    tf->setMultiline(true);
    tf->setWidth(width);
    tf->setHeight(height);
    return tf;
}

// Measured the way the writer measures: a field without wrapping, in the default size.
double widthOf(const std::string& text, double size = kSize) {
    TextField probe;
    pf::TextFormat f;
    f.size = size;
    probe.setDefaultTextFormat(f);
    probe.setText(text);
    return probe.textWidth();
}

// Height of a single line, taken from a one-letter probe without gutters, which heightHolding adds
// once for the whole box.
double lineHeight(double size = kSize) {
    TextField probe;
    pf::TextFormat f;
    f.size = size;
    probe.setDefaultTextFormat(f);
    probe.setText("M");
    return probe.textHeight();
}

// A box whose lines hold `fits` and not one character more (the writer wraps past width - 3).
double widthHolding(const std::string& fits) { return widthOf(fits) + 3.5; }
// The extra pixel absorbs rounding and is far too little for another line: for 3 lines the box is
// three line heights, both gutters and 1.
double heightHolding(int lines) { return lines * lineHeight() + kGutters + 1; }

// One letter per character by colour, "/" between lines: '.' default, else the letter of the
// colour in the table ('?' for an unknown one).
std::string paint(const TextField& tf, const std::map<std::uint32_t, char>& letters) {
    // Letters are counted per decoded character and not per byte, so 茜 gives one letter although
    // it takes three bytes in UTF-8. Colour 0 counts as the default, so a word registered in black
    // could not be seen here.
    std::string out;
    const auto& lines = tf.lines();
    for (std::size_t li = 0; li < lines.size(); ++li) {
        if (li > 0) out += '/';
        for (const pf::TextRun& run : lines[li].runs) {
            char letter = '.';
            if (run.color != 0) letter = letters.count(run.color) ? letters.at(run.color) : '?';
            out.append(pf::decodeUtf8(run.utf8).size(), letter);
        }
    }
    return out;
}

// The field is declared before the writer, because the writer is built on it and has to be
// destroyed first.
struct Writer {
    std::shared_ptr<TextField> field;
    std::unique_ptr<TextWrite> tw;
    Writer(double width, double height) : field(makeField(width, height)), tw(std::make_unique<TextWrite>(*field)) {}
    // Does not clear first, so a second call goes on below the text already in the field. The
    // scrolling tests rely on that.
    std::string typeAll(const std::string& text) {
        tw->addText(text);
        tw->writeStart();
        tw->textAllWrite();
        return field->text();
    }
};

}  // namespace

// --- wrapping and line breaks ---------------------------------------------

TEST(TextWriteLines, WrapsByMeasuredWidthInEnglishAndJapanese) {
    struct Case {
        std::string text, fits, shown;
    };
    const std::vector<Case> cases = {
        {"abcdefgh", "abcde", "abcde\rfgh"},
        // A space at the end of a line takes no width, so it stays on the line it ends.
        {"abcde fgh", "abcde", "abcde \rfgh"},
        {"今日は温泉に行く", "今日は温", "今日は温\r泉に行く"},
        {"Sora、温泉", "Sora、", "Sora、\r温泉"},
        // A word of spaced text that would cross the edge goes to the next line whole.
        {"Now try for the true ending.", "Now try for the tr", "Now try for the \rtrue ending."},
        {"Now try for the true ending.", "Now try for the true", "Now try for the true \rending."},
        {"one, two", "one, t", "one, \rtwo"},
        // A word longer than a line starts a line of its own and breaks where it must.
        {"ab cdefghij", "abcde", "ab \rcdefg\rhij"},
        // After a character of an unspaced script a spaced word may start a line.
        {"温泉Sora", "温泉So", "温泉\rSora"},
        {"a 温泉", "a 温", "a 温\r泉"},
    };
    for (const Case& c : cases) {
        Writer w(widthHolding(c.fits), heightHolding(5));
        EXPECT_EQ(w.typeAll(c.text), c.shown) << c.text;
    }
}

TEST(TextWriteLines, WordThatFitsOnlyInTheDefaultSizeMovesWhenItsOwnSizeIsLarger) {
    Writer w(widthHolding("ab Yukiyuki"), heightHolding(5));
    w.tw->setColor("Yuki", "#8E1830", 30);
    EXPECT_EQ(w.typeAll("ab Yukiyuki"), "ab \rYukiyuki");
}

TEST(TextWriteLines, BreaksGiveOneLineEachAndNeverAnEmptyOne) {
    struct Case {
        std::string text, shown;
    };
    // CR, LF, both together and Θ each end a line, and a run of them ends it only once. White
    // space and breaks at either end of a text are dropped, while a tab inside it stays.
    const std::vector<Case> cases = {
        {"ab\r\ncd", "ab\rcd"},
        {"ab\ncd", "ab\rcd"},
        {"ab\rcd", "ab\rcd"},
        {"ab\n\n\ncd", "ab\rcd"},
        {"abΘcd", "ab\rcd"},
        {"abΘ", "ab"},
        {"  \r\n ab\tc \n\r ", "ab\tc"},
    };
    for (const Case& c : cases) {
        Writer w(400, heightHolding(5));
        EXPECT_EQ(w.typeAll(c.text), c.shown) << c.text;
    }
}

TEST(TextWriteLines, AddedTextsStartANewLineUnlessAskedNotTo) {
    Writer w(400, heightHolding(5));
    w.tw->addText("first");  // nothing buffered yet: no break in front
    w.tw->addText("second");
    // Joined without a break, but the leading space is trimmed as for any added text, hence
    // "secondthird".
    w.tw->addText(" third", false);
    w.tw->writeStart();
    w.tw->textAllWrite();
    EXPECT_EQ(w.field->text(), "first\rsecondthird");
}

// With a width of 5 the limit is 2 pixels, which no character here fits. Each one must still be
// placed, with no empty line before it and without wrapping for ever.
TEST(TextWriteLines, CharacterWiderThanTheFieldStandsAloneOnItsLine) {
    Writer w(5, heightHolding(5));
    EXPECT_EQ(w.typeAll("a漢b"), "a\r漢\rb");
}

// --- scrolling --------------------------------------------------------------

TEST(TextWriteScroll, FullFieldDropsTheTopLineAndShowsTheLastOnes) {
    Writer en(400, heightHolding(3));
    EXPECT_EQ(en.typeAll("one\ntwo\nthree\nfour"), "two\rthree\rfour");
    // The earlier lines are still held, so one more line pushes out only "two".
    EXPECT_EQ(en.typeAll("five"), "three\rfour\rfive");

    // Wrapped lines count the same as broken ones.
    Writer ja(widthHolding("あいう"), heightHolding(3));
    // Twelve characters at three a line make four lines, and the first, あいう, is dropped.
    EXPECT_EQ(ja.typeAll("あいうえおかきくけこさし"), "えおか\rきくけ\rこさし");
}

TEST(TextWriteScroll, EveryLineHeldIsDrawnWhole) {
    // Room for three lines counting the box's edge, but only two inside its gutters.
    Writer w(400, 3 * lineHeight() + 2);
    w.typeAll("one\ntwo\nthree\nfour");
    EXPECT_EQ(w.field->text(), "three\rfour");
    // First line at the top and last line at the bottom: the whole text is in view, so the dropped
    // lines were removed and not merely scrolled away.
    EXPECT_EQ(w.field->scrollV(), 1);
    EXPECT_EQ(w.field->bottomScrollV(), w.field->numLines());
}

// The box holds four lines at size 20, so fewer fit at 40. What has to hold is that the newest
// line is complete and in view, whatever the exact count.
TEST(TextWriteScroll, LargerFontHoldsFewerLinesAndKeepsTheNewestInView) {
    Writer w(600, heightHolding(4));
    w.tw->setFontSize(40);
    w.typeAll("one\ntwo\nthree\nfour");
    EXPECT_EQ(w.field->lines().back().runs.at(0).size, 40);
    EXPECT_EQ(w.field->bottomScrollV(), w.field->numLines());
    EXPECT_EQ(w.field->getLineText(w.field->numLines() - 1), "four");

    // A change in the middle of a line: the lines above that no longer fit go at once.
    w.tw->setDefaultFontSize();
    w.tw->clearText();
    w.typeAll("one\ntwo\nthree\nfour");
    w.tw->setFontSize(40);
    // The larger text joins the line "four" and makes it taller, so lines that fitted before no
    // longer do, although no line was added.
    w.tw->addText("-more", false);
    w.tw->writeStart();
    w.tw->textAllWrite();
    EXPECT_EQ(w.field->bottomScrollV(), w.field->numLines());
    EXPECT_EQ(w.field->getLineText(w.field->numLines() - 1), "four-more");

    w.tw->setDefaultFontSize();
    w.tw->clearText();
    // Back at the default size the box holds four lines again, so five lines lose only the first.
    EXPECT_EQ(w.typeAll("one\ntwo\nthree\nfour\nfive"), "two\rthree\rfour\rfive");
    EXPECT_EQ(w.field->lines().back().runs.at(0).size, kSize);
}

// --- colour words -----------------------------------------------------------

class TextWriteColour : public ::testing::Test {
protected:
    Writer w{600, heightHolding(5)};
    const std::map<std::uint32_t, char> letters = {{0x8E1830, 'r'}, {0x00CCFF, 'b'}, {0x4E7032, 'g'}};
    // Clears the text but not the registered words, so a test can type several samples against the
    // same table.
    std::string typed(const std::string& text) {
        w.tw->clearText();
        w.typeAll(text);
        return paint(*w.field, letters);
    }
};

TEST_F(TextWriteColour, RegisteredWordsAreColouredWhereverTheyOccur) {
    w.tw->setColor("Akane", "#8E1830");
    w.tw->setColor("茜", "#00CCFF");
    w.tw->setColor("aa", "#4E7032");
    struct Case {
        std::string text, paint;
    };
    // Matching is tried at every character, also inside an earlier match: in "baaab" the word "aa"
    // is found at positions 1 and 2, which colours all three letters.
    const std::vector<Case> cases = {
        {"Akane said hi", "rrrrr........"},
        {"xAkaney", ".rrrrr."},         // inside a longer word
        {"Aka", "..."},                 // the word would run past the end
        {"茜と話すAkane", "b...rrrrr"},
        {"baaab", ".ggg."},             // overlapping occurrences
        {"Akane\nAkane", "rrrrr/rrrrr"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.text), c.paint) << c.text;
}

// The field shows "Akane Akane", but the first one is pieced together from two texts. It stays in
// the default colour: six dots for it and the space, then five letters.
TEST_F(TextWriteColour, OccurrenceNeverSpansTwoAddedTexts) {
    w.tw->setColor("Akane", "#8E1830");
    w.tw->addText("Aka");
    w.tw->addText("ne Akane", false);
    w.tw->writeStart();
    w.tw->textAllWrite();
    EXPECT_EQ(paint(*w.field, letters), "......rrrrr");
}

TEST_F(TextWriteColour, FirstRegistrationWinsAndLaterWordsOverwriteSharedCharacters) {
    w.tw->setColor("Ryo", "#00CCFF");
    w.tw->setColor("Ryo", "#8E1830");
    EXPECT_EQ(typed("Ryo"), "bbb");

    // In "Ryoko" the first word covers characters 0 to 2 and "yoko" covers 1 to 4. The later
    // registration wins where they overlap, which leaves only the R in blue.
    w.tw->setColor("yoko", "#4E7032");
    EXPECT_EQ(typed("Ryoko"), "bgggg");

    // Clearing the table also forgets which words were taken, so the same word can be registered
    // again with another colour.
    w.tw->clearColor();
    w.tw->setColor("Ryo", "#8E1830");
    EXPECT_EQ(typed("Ryo"), "rrr");
}

TEST_F(TextWriteColour, WordSizeAppliesToTheWordOnly) {
    w.tw->setColor("Yuki", "#8E1830", 30);
    typed("to Yuki");
    const auto& runs = w.field->lines().at(0).runs;
    // An assertion and not an expectation, because runs[1] is read below and must exist.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size, kSize);
    EXPECT_EQ(runs[1].utf8, "Yuki");
    EXPECT_EQ(runs[1].size, 30);
}

// A colour has to be a # and six hex digits with nothing after them. The first value begins well
// but carries on into a size attribute, so the whole entry is refused and neither its colour nor
// its size shows.
TEST_F(TextWriteColour, MalformedColourIsRefusedWithATraceLine) {
    pf::TraceCapture capture;
    w.tw->setColor("Akane", "#8E1830\" SIZE=\"200");
    w.tw->setColor("Hinata", "red");
    EXPECT_EQ(typed("Akane Hinata"), "............");
    EXPECT_EQ(w.field->lines().at(0).runs.at(0).size, kSize);
    EXPECT_TRUE(capture.contains("colour"));
}

// --- markup characters and whole characters ---------------------------------

TEST(TextWriteText, MarkupCharactersShowAsWritten) {
    pf::TraceCapture capture;
    Writer w(600, heightHolding(3));
    w.tw->setColor("Tsuru", "#999999");
    // Holds tags, a bare ampersand, an entity and a registered word between tags, so colouring has
    // to work while the characters around the word stay literal. "&amp;" must keep all five
    // characters.
    const std::string line = "<b>Tsuru</b> & 1 < 2 &amp; <font size=\"90\">x";
    EXPECT_EQ(w.typeAll(line), line);
    for (const pf::TextRun& run : w.field->lines().at(0).runs) {
        EXPECT_FALSE(run.bold);
        EXPECT_EQ(run.size, kSize);
    }
    EXPECT_FALSE(capture.contains("text field"));
}

// One step places one code point, whether it takes one byte or four. After step i the field must
// equal the first i characters, and the 2 comes on a step of its own after the last.
TEST(TextWriteText, EachStepPlacesOneWholeCharacter) {
    Writer w(600, heightHolding(3));
    const std::string text = "a😀é漢𠮷!";
    const std::u32string chars = pf::decodeUtf8(text);
    w.tw->addText(text);
    w.tw->writeStart();
    for (std::size_t i = 1; i <= chars.size(); ++i) {
        ASSERT_EQ(w.tw->writeLoop(), 1);
        EXPECT_EQ(w.field->text(), pf::encodeUtf8(std::u32string_view(chars).substr(0, i))) << "step " << i;
    }
    EXPECT_EQ(w.tw->writeLoop(), 2);
}

TEST(TextWriteText, MultiByteCharactersWrapWhole) {
    Writer w(widthHolding("😀😀"), heightHolding(3));
    EXPECT_EQ(w.typeAll("😀😀😀"), "😀😀\r😀");
    // These three bytes are U+FFFD, the replacement character, which would appear if a character
    // had been cut in the middle of its bytes.
    EXPECT_EQ(w.field->text().find("\xEF\xBF\xBD"), std::string::npos);
}

// --- stepping ---------------------------------------------------------------

TEST(TextWriteSteps, IdleWriterDoesNothing) {
    Writer w(400, heightHolding(3));
    EXPECT_EQ(w.tw->writeLoop(), 0);
    // Buffered text alone starts nothing: until writeStart both writeLoop and textAllWrite leave
    // the field empty.
    w.tw->addText("ab");
    EXPECT_EQ(w.tw->writeLoop(), 0);
    w.tw->textAllWrite();
    EXPECT_EQ(w.field->text(), "");
    EXPECT_FALSE(w.tw->isStart());

    // Starting with no text is allowed. The writer counts as started for one step, reports 2, and
    // is idle from then on.
    Writer empty(400, heightHolding(3));
    empty.tw->writeStart();
    EXPECT_TRUE(empty.tw->isStart());
    EXPECT_EQ(empty.tw->writeLoop(), 2);
    EXPECT_FALSE(empty.tw->isStart());
    EXPECT_EQ(empty.tw->writeLoop(), 0);
}

TEST(TextWriteSteps, SpeedBreaksAndWrapsSetWhenCharactersAppear) {
    struct Case {
        const char* name;
        int speed;
        std::string text;
        std::vector<std::string> shown;  // the field after each step; the next step returns 2
    };
    // The first character comes on step 1 at any speed. At speed 3 the second follows on step 4.
    // In "aΘb" step 4 takes the break and b comes on step 5. In the wrapped "abc", c is due on
    // step 7, moves to the new line and appears on step 9.
    const std::vector<Case> cases = {
        {"speed 1", 1, "ab", {"a", "ab"}},
        {"speed 0 is 1", 0, "ab", {"a", "ab"}},
        {"speed 3", 3, "ab", {"a", "a", "a", "ab"}},
        // After a break the next character follows at once, whatever the speed.
        {"break at speed 3", 3, "aΘb", {"a", "a", "a", "a", "a\rb"}},
        // A wrapped character waits out the rest of its time on the new line.
        {"wrap at speed 3", 3, "abc", {"a", "a", "a", "ab", "ab", "ab", "ab", "ab", "ab\rc"}},
        {"wrap at speed 1", 1, "abc", {"a", "ab", "ab\rc"}},
    };
    for (const Case& c : cases) {
        Writer w(widthHolding("ab"), heightHolding(3));
        w.tw->setWriteSpeed(c.speed);
        w.tw->addText(c.text);
        w.tw->writeStart();
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(w.tw->writeLoop(), 1) << c.name << " step " << i + 1;
            EXPECT_EQ(w.field->text(), c.shown[i]) << c.name << " step " << i + 1;
        }
        EXPECT_EQ(w.tw->writeLoop(), 2) << c.name;
    }
}

// At speed 2 the second step is a wait. A second writeStart in between must not reset it, or "b"
// could come early. Text added while writing joins the same run, and textAllWrite then finishes
// both and stops.
TEST(TextWriteSteps, StartWhileWritingIsIgnoredAndAddedTextExtendsTheLine) {
    Writer w(400, heightHolding(3));
    w.tw->setWriteSpeed(2);
    w.tw->addText("ab");
    w.tw->writeStart();
    EXPECT_EQ(w.tw->writeLoop(), 1);  // "a"
    w.tw->writeStart();               // must not restart the wait
    EXPECT_EQ(w.tw->writeLoop(), 1);
    EXPECT_EQ(w.field->text(), "a");
    w.tw->addText("cd", false);
    w.tw->textAllWrite();
    EXPECT_EQ(w.field->text(), "abcd");
    EXPECT_FALSE(w.tw->isStart());
}

TEST(TextWriteSteps, ClearStopsAndEmptiesButKeepsWordsSpeedAndSize) {
    Writer w(600, heightHolding(3));
    w.tw->setColor("Midori", "#4E7032");
    w.tw->setFontSize(24);
    w.tw->setWriteSpeed(2);
    w.tw->addText("Midori\nline");
    w.tw->writeStart();
    w.tw->writeLoop();
    // Clears in the middle of a word with a second line still to come. Only "Midori" shows
    // afterwards, so the unwritten rest was dropped too.
    w.tw->clearText();
    EXPECT_FALSE(w.tw->isStart());
    EXPECT_EQ(w.field->text(), "");
    EXPECT_EQ(w.tw->writeLoop(), 0);

    w.tw->addText("Midori");
    w.tw->writeStart();
    EXPECT_EQ(w.tw->writeLoop(), 1);
    EXPECT_EQ(w.tw->writeLoop(), 1);
    EXPECT_EQ(w.field->text(), "M");  // still two steps a character
    w.tw->textAllWrite();
    EXPECT_EQ(paint(*w.field, {{0x4E7032, 'g'}}), "gggggg");
    EXPECT_EQ(w.field->lines().at(0).runs.at(0).size, 24);
}

// --- construction and font size --------------------------------------------

TEST(TextWriteField, ConstructionKeepsContentAndTurnsOffWrapping) {
    auto field = makeField(300, 100);
    field->setWordWrap(true);
    field->setHtmlText("<font color=\"#FF0000\">kept</font>");
    const std::string before = field->htmlText();
    TextWrite tw(*field);
    EXPECT_EQ(field->htmlText(), before);
    EXPECT_FALSE(field->wordWrap());
}

// Both a zero and a far too large size are refused with a trace line, and the size in force before
// them stays.
TEST(TextWriteField, FontSizeOutOfRangeIsIgnored) {
    pf::TraceCapture capture;
    Writer w(600, heightHolding(3));
    w.tw->setFontSize(0);
    w.tw->setFontSize(100000);
    w.typeAll("x");
    EXPECT_EQ(w.field->lines().at(0).runs.at(0).size, kSize);
    EXPECT_TRUE(capture.contains("font size"));
}
