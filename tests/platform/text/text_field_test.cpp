/*
 * Checks text fields from markup to layout: markup or plain text becomes characters with formats,
 * and these become lines of runs that can be measured, aligned and scrolled. Expected sizes are
 * computed from the FontEngine's own measurements, so most checks do not depend on exact glyph
 * widths. Line breaks read back as a carriage return, whichever form they had in the input. A
 * format change is followed by setting the text again, because the default format is applied to
 * text set after it.
 */
#include <gtest/gtest.h>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/font_engine.hpp"
#include "platform/text/text_field.hpp"

namespace pf {
namespace {

// The gutter on both sides together: a box is this much wider and higher than the text it holds.
constexpr double kG = 2 * TextField::kGutter;

// Makes a multiline field without word wrap. The format is set before there is any text, so
// whatever a test puts in starts from this size.
std::shared_ptr<TextField> field(double w, double h, double size = 20) {
    auto tf = std::make_shared<TextField>();
    tf->setWidth(w);
    tf->setHeight(h);
    TextFormat f;
    f.size = size;
    tf->setDefaultTextFormat(f);
    tf->setMultiline(true);
    return tf;
}

TEST(FontEngine, FindsAFontThatCoversJapaneseAndLatin) {
    FontEngine& fe = FontEngine::instance();
    ASSERT_TRUE(fe.available());
    // Needs this very font on the machine that runs the tests.
    EXPECT_EQ(fe.familyName(), "Noto Sans CJK JP");
    // A kana fills a square of about the font size, hence 20 give or take 2, while Latin letters
    // differ in width.
    int a = fe.advance(U'あ', 20, false), m = fe.advance(U'm', 20, false), i = fe.advance(U'i', 20, false);
    EXPECT_GE(a, 18);
    EXPECT_LE(a, 22);
    EXPECT_GT(m, i);  // a proportional Latin face, not boxes of one width
    EXPECT_GT(fe.advance(U'あ', 40, false), a);
}

TEST(Utf8, BadBytesBecomeReplacementCharacters) {
    bool bad = false;
    // The two bytes begin a three-byte character that is cut off. Each byte gets its own
    // replacement character, not one for the pair.
    EXPECT_EQ(decodeUtf8("a\xE3\x81", &bad), U"a\uFFFD\uFFFD");
    EXPECT_TRUE(bad);
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
    EXPECT_EQ(encodeUtf8(decodeUtf8("日本語 😀")), "日本語 😀");
}

TEST(TextFieldMarkup, TextOfMarkup) {
    // Unknown or malformed entities and a lone "<" stay as typed, while unknown tags vanish.
    // Character numbers that are not valid text, 0 and a surrogate, become U+FFFD. A paragraph's
    // end separates it from the next one but adds nothing after the last, and "\r\n" counts as one
    // break.
    struct Case {
        const char* markup;
        const char* text;
    } cases[] = {
        {"a&lt;b&gt;&amp;&quot;c", "a<b>&\"c"},
        {"&#65;&#x3042;&#X3044;", "Aあい"},
        {"&unknown; & &#; &#xZZ;", "&unknown; & &#; &#xZZ;"},
        {"&#0;&#xD800;", "\uFFFD\uFFFD"},
        {"one<br>two<BR/>three", "one\rtwo\rthree"},
        {"<p>one</p><p>two</p>", "one\rtwo"},
        {"a\r\nb\nc\rd", "a\rb\rc\rd"},
        {"<i>x</i><span class=\"q\">y</span><unknown>", "xy"},
        {"<FONT COLOR=\"#FF0000\" SIZE=\"30\">赤</FONT>い", "赤い"},
        {"a < b", "a < b"},
    };
    for (const Case& c : cases) {
        auto tf = field(300, 100);
        tf->setHtmlText(c.markup);
        EXPECT_EQ(tf->text(), c.text) << c.markup;
    }
}

TEST(TextFieldMarkup, FontTagsGiveRunsTheirColourAndSize) {
    auto tf = field(400, 100);
    tf->setHtmlText("<font color=\"#112233\" size=\"20\">名前<FONT COLOR=\"#ff0000\">アリア</FONT>は<b>x</b></font>"
                   "<font color='#00ff00' size=40>大</font><font color=\"red\" size=\"0\">z</font>");
    const auto& runs = tf->lines().at(0).runs;
    // A new run starts wherever the format changes: 名前, アリア, は, x, 大 and z.
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].utf8, "名前");
    EXPECT_EQ(runs[0].color, 0x112233u);
    EXPECT_EQ(runs[1].utf8, "アリア");
    EXPECT_EQ(runs[1].color, 0xFF0000u);
    EXPECT_EQ(runs[1].size, 20);
    // Closing the inner tag brings back the outer colour.
    EXPECT_EQ(runs[2].color, 0x112233u);
    EXPECT_TRUE(runs[3].bold);
    EXPECT_EQ(runs[4].size, 40);
    EXPECT_EQ(runs[4].color, 0x00FF00u);
    // Unusable attributes keep the surrounding format.
    EXPECT_EQ(runs[5].color, 0x000000u);
    // A colour name and a size of 0 are both refused, so z gets the field's own black and 20.
    EXPECT_EQ(runs[5].size, 20);
    // Smaller runs sit on the same baseline as the large one->
    EXPECT_GT(runs[0].y, runs[4].y);
}

// The same tag, read again, gives its colour over whatever format it is opened in.
TEST(TextFieldMarkup, ARepeatedFontTagKeepsTheSizeItIsOpenedIn) {
    auto tf = field(400, 100);
    const std::string red = "<FONT COLOR=\"#ff0000\">";
    // The same red tag is opened at size 20, then inside size 30, then at 20 again. It may
    // contribute its colour but must not bring along the size from its first use.
    tf->setHtmlText(red + "a</FONT><FONT SIZE=\"30\">" + red + "b</FONT></FONT>" + red + "c</FONT>");
    const auto& runs = tf->lines().at(0).runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size, 20);
    EXPECT_EQ(runs[1].size, 30);
    EXPECT_EQ(runs[2].size, 20);
    for (const auto& r : runs) EXPECT_EQ(r.color, 0xFF0000u) << r.utf8;
}

TEST(TextFieldMarkup, GetterWritesMarkupThatReadsBackTheSame) {
    auto tf = field(400, 100);
    tf->setHtmlText("<font size=\"24\" color=\"#0a0b0c\">a&lt;<b>太</b></font><br>\"x\"");
    std::string html = tf->htmlText();
    EXPECT_NE(html.find("SIZE=\"24\""), std::string::npos);
    // The getter writes colours in upper-case hex, whatever the input used.
    EXPECT_NE(html.find("COLOR=\"#0A0B0C\""), std::string::npos);
    auto copy = field(400, 100);
    copy->setHtmlText(html);
    EXPECT_EQ(copy->text(), tf->text());
    // Writing the copy out again must give the same string, so the round trip loses no format.
    EXPECT_EQ(copy->htmlText(), html);
    // A one-character text splits into an opening and a closing part around the character.
    auto one = field(400, 100);
    one->setText("X");
    std::string h = one->htmlText();
    EXPECT_EQ(h, "<FONT SIZE=\"20\" COLOR=\"#000000\">X</FONT>");
}

TEST(TextFieldMarkup, SingleLineFieldIgnoresMarkupBreaks) {
    auto tf = field(300, 100);
    // Set before the markup, because breaks are dropped while it is read: both the br and the
    // paragraph leave nothing behind.
    tf->setMultiline(false);
    tf->setHtmlText("a<br>b<p>c</p>");
    EXPECT_EQ(tf->text(), "abc");
    EXPECT_EQ(tf->numLines(), 1);
}

TEST(TextFieldMarkup, BrokenInputIsTracedAndKept) {
    TraceCapture cap;
    auto tf = field(300, 100);
    // The tag never closes, so it is kept as plain text and traced. With the bad byte below that
    // makes two trace lines, one for each input.
    tf->setHtmlText("ok <font color=\"#ff0000\"");
    EXPECT_EQ(tf->text(), "ok <font color=\"#ff0000\"");
    tf->setText("x\xFF");
    EXPECT_EQ(tf->text(), "x\uFFFD");
    EXPECT_EQ(cap.lines().size(), 2u);
}

// A field given one markup after another reads on from what the last one shares with it;
// every step must come out as a new field reading that markup whole (characters, formats,
// lines and trace lines). Each case is typed byte by byte, cut tags and entities included,
// then shortened from the front and from the end.
TEST(TextFieldMarkup, MarkupReadOnFromTheLastIsReadAsWhole) {
    // Only the body changes from step to step. The opening part is shared from the start, and the
    // closing part moves along behind the growing body.
    struct Case {
        const char* name;
        const char* open;
        const char* body;
        const char* close;
    } cases[] = {
        {"typewriter", "<FONT SIZE=\"20\" COLOR=\"#000000\">",
         "Line 1: Hinata &lt;saw&gt;\r<FONT COLOR=\"#FF0000\" SIZE=\"30\">赤</FONT>い lights go out in the hall",
         "</FONT>"},
        {"bold, breaks and entities", "<FONT SIZE=\"24\" COLOR=\"#112233\"><B>",
         "a&amp;b<br>c&#x3042;&#13;\nd<p>para</p>e\r\nf&nbsp;g", "</B></FONT>"},
        {"broken", "<font color='#00ff00'>", "x < y &unknown; &#; \xE3\x81 z\r<b", "</font>"},
        {"no tags around", "", "plain <b>bold</b> &quot;q&quot; 日本語の文", ""},
    };
    // At 120 wide with word wrap the lines break anew as the text grows, so stale layout would
    // show up in the line count.
    auto make = [](bool multiline, double size) {
        auto tf = field(120, 400, size);
        tf->setWordWrap(true);
        tf->setMultiline(multiline);
        return tf;
    };
    for (const Case& c : cases) {
        for (bool multiline : {true, false}) {
            const std::string body = c.body;
            std::vector<std::string> steps;
            // k counts bytes, not characters, so 赤 alone gives two steps that end inside it. A
            // body of n bytes gives n + 1 steps, starting with the empty one.
            for (std::size_t k = 0; k <= body.size(); ++k) steps.push_back(c.open + body.substr(0, k) + c.close);
            // Cutting the first five bytes changes the text right after the opening part. The next
            // step keeps just three bytes of the body, so the text shrinks sharply.
            steps.push_back(c.open + body.substr(5) + c.close);
            steps.push_back(c.open + body.substr(0, 3) + c.close);
            auto typed = make(multiline, 20);
            for (std::size_t k = 0; k <= steps.size(); ++k) {
                // Last: the same markup once more, under another default format.
                const std::string& m = k < steps.size() ? steps[k] : steps.back();
                const double size = k < steps.size() ? 20 : 30;
                if (k == steps.size()) {
                    // The markup is the same as in the step before but the default size goes from
                    // 20 to 30, so anything kept from the last reading must not be reused blindly.
                    TextFormat f = typed->defaultTextFormat();
                    f.size = size;
                    typed->setDefaultTextFormat(f);
                }
                // A new field at each step has nothing to read on from, which makes it the
                // reference.
                auto whole = make(multiline, size);
                std::vector<std::string> typedTraces, wholeTraces;
                {
                    // Each capture has its own scope, so it holds the lines of one call. A field
                    // that reads on must still trace problems in the part it did not read again.
                    TraceCapture cap;
                    typed->setHtmlText(m);
                    typedTraces = cap.lines();
                }
                {
                    TraceCapture cap;
                    whole->setHtmlText(m);
                    wholeTraces = cap.lines();
                }
                SCOPED_TRACE(std::string(c.name) + (multiline ? ", multiline: " : ", single line: ") + m);
                // The written markup covers characters and formats together. The checks are fatal
                // because the typed field carries its state forward, and one difference would
                // repeat in the steps after it.
                ASSERT_EQ(typed->htmlText(), whole->htmlText());
                ASSERT_EQ(typed->numLines(), whole->numLines());
                ASSERT_EQ(typedTraces, wholeTraces);
            }
        }
    }
}

TEST(TextFieldLayout, MeasuresWithTheFont) {
    FontEngine& fe = FontEngine::instance();
    auto tf = field(1000, 200);
    tf->setText("あいう");
    EXPECT_DOUBLE_EQ(tf->textWidth(), 3.0 * fe.advance(U'あ', 20, false));
    double oneLine = tf->textHeight();
    EXPECT_EQ(oneLine, fe.metrics(20, false).height);
    tf->setText("あ\rい");
    EXPECT_EQ(tf->numLines(), 2);
    EXPECT_DOUBLE_EQ(tf->textHeight(), 2 * oneLine);
    TextFormat f = tf->defaultTextFormat();
    f.leading = 5;
    tf->setDefaultTextFormat(f);
    tf->setText("あ\rい");
    // Leading goes between lines and not below the last one, so two lines gain 5 once.
    EXPECT_DOUBLE_EQ(tf->textHeight(), 2 * oneLine + 5);
    tf->setText("");
    // An empty text has no width or height but still counts as one line.
    EXPECT_EQ(tf->textWidth(), 0);
    EXPECT_EQ(tf->textHeight(), 0);
    EXPECT_EQ(tf->numLines(), 1);
    // A trailing break opens an empty last line.
    tf->setText("abc\r");
    EXPECT_EQ(tf->numLines(), 2);
    // The break counts as a character: three letters and one break.
    EXPECT_EQ(tf->length(), 4);
}

TEST(TextFieldLayout, JapaneseWrapsBetweenAnyCharacters) {
    // Room for five characters of about 20 but not for six, so thirteen characters split into 5, 5
    // and 3.
    auto tf = field(5 * 20 + kG + 5, 500);
    tf->setWordWrap(true);
    tf->setText("あいうえおかきくけこさしす");
    ASSERT_EQ(tf->numLines(), 3);
    EXPECT_EQ(tf->getLineText(0), "あいうえお");
    EXPECT_EQ(tf->getLineText(1), "かきくけこ");
    EXPECT_EQ(tf->getLineText(2), "さしす");
    for (const TextLine& l : tf->lines()) EXPECT_LE(l.width, tf->fieldWidth() - kG);
    // Closing marks stay with the character before them.
    tf->setText("あいうえお。か");
    // The full stop would be the sixth character and open the second line, so お moves down with
    // it. substr(0, 3) is お because it takes three bytes in UTF-8.
    EXPECT_EQ(tf->getLineText(1).substr(0, 3), "お");
}

TEST(TextFieldLayout, LatinWrapsAtSpacesAndBreaksLongWords) {
    FontEngine& fe = FontEngine::instance();
    // Wide enough for three words but not for the space after them. That space stays in the text
    // of the first line, yet is left out of its width.
    double w = fe.measure("the quick brown", 20, false) + kG + 1;
    auto tf = field(w, 500);
    tf->setWordWrap(true);
    tf->setText("the quick brown fox jumps");
    ASSERT_EQ(tf->numLines(), 2);
    EXPECT_EQ(tf->getLineText(0), "the quick brown ");
    EXPECT_EQ(tf->getLineText(1), "fox jumps");
    EXPECT_DOUBLE_EQ(tf->lines()[0].width, fe.measure("the quick brown", 20, false));

    // Ten letters with room for four give abcd, efgh and ij.
    tf->setWidth(fe.measure("abcd", 20, false) + kG + 1);
    tf->setText("abcdefghij");
    ASSERT_EQ(tf->numLines(), 3);
    EXPECT_EQ(tf->getLineText(0), "abcd");
    EXPECT_EQ(tf->getLineText(2), "ij");
    // A field narrower than one character still places one per line.
    tf->setWidth(1);
    tf->setText("a😀b");
    // The emoji takes four bytes but is one character, so it gets one line and is not split.
    ASSERT_EQ(tf->numLines(), 3);
    EXPECT_EQ(tf->getLineText(1), "😀");
}

TEST(TextFieldLayout, WithoutWordWrapOnlyBreaksSplitLines) {
    auto tf = field(30, 500);
    tf->setText("a long line of english\rあいうえおかきくけこ");
    EXPECT_EQ(tf->numLines(), 2);
    EXPECT_GT(tf->textWidth(), 30);
}

TEST(TextFieldLayout, AlignmentPlacesRunsInTheBox) {
    auto tf = field(200, 100);
    TextFormat f = tf->defaultTextFormat();
    for (TextAlign a : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        f.align = a;
        tf->setDefaultTextFormat(f);
        tf->setText("あい");
        // Run positions start inside the gutter, so left is 0 and the free width excludes both
        // gutters.
        double free = 200 - kG - tf->textWidth();
        double expect = a == TextAlign::Left ? 0 : a == TextAlign::Center ? free / 2 : free;
        EXPECT_DOUBLE_EQ(tf->lines()[0].runs[0].x, expect);
    }
}

TEST(TextFieldLayout, AutoSizeLeftFitsTheBox) {
    // Starts far too small, so the box has to grow in both directions.
    auto tf = field(10, 10);
    tf->setAutoSize(AutoSize::Left);
    tf->setText("こんにちは\rworld");
    EXPECT_DOUBLE_EQ(tf->fieldWidth(), tf->textWidth() + kG);
    EXPECT_DOUBLE_EQ(tf->fieldHeight(), tf->textHeight() + kG);
    EXPECT_DOUBLE_EQ(tf->width(), tf->textWidth() + kG);  // the display object's bounds follow
    // With word wrap the width stays and only the height grows.
    tf->setWordWrap(true);
    tf->setWidth(60);
    tf->setText("あいうえおかきくけこ");
    EXPECT_DOUBLE_EQ(tf->fieldWidth(), 60);
    EXPECT_GT(tf->numLines(), 2);
    EXPECT_DOUBLE_EQ(tf->fieldHeight(), tf->textHeight() + kG);
}

TEST(TextFieldLayout, ScrollsByWholeLines) {
    FontEngine& fe = FontEngine::instance();
    double lh = fe.metrics(20, false).height;
    auto tf = field(300, 3 * lh + kG + 1);
    std::string s;
    for (int i = 0; i < 10; ++i) s += (i ? "\r" : "") + std::string("行") + std::to_string(i);
    tf->setText(s);
    EXPECT_EQ(tf->numLines(), 10);
    EXPECT_EQ(tf->scrollV(), 1);
    EXPECT_EQ(tf->bottomScrollV(), 3);
    EXPECT_EQ(tf->maxScrollV(), 8);
    tf->setScrollV(5);
    EXPECT_EQ(tf->bottomScrollV(), 7);
    tf->setScrollV(100);
    EXPECT_EQ(tf->scrollV(), 8);
    EXPECT_EQ(tf->bottomScrollV(), 10);
    tf->setScrollV(-3);
    EXPECT_EQ(tf->scrollV(), 1);
    // Less text afterwards brings the scroll back in range.
    tf->setScrollV(8);
    // Both lines fit now, so the position falls from 8 to 1 without a call to setScrollV.
    tf->setText("一\r二");
    EXPECT_EQ(tf->scrollV(), 1);
    EXPECT_EQ(tf->maxScrollV(), 1);
}

TEST(TextFieldLayout, AppendTextKeepsEarlierFormats) {
    auto tf = field(300, 100);
    tf->setHtmlText("<font color=\"#ff0000\">赤</font>");
    // Appended text takes the field's default format, not the red of the character before it.
    tf->appendText("\r黒");
    EXPECT_EQ(tf->text(), "赤\r黒");
    EXPECT_EQ(tf->numLines(), 2);
    EXPECT_EQ(tf->lines()[0].runs[0].color, 0xFF0000u);
    EXPECT_EQ(tf->lines()[1].runs[0].color, 0x000000u);
}

TEST(TextFieldFactory, BuildsFromALibraryDefinition) {
    TextFieldDef def;
    def.name = "bodyText";
    def.width = 240;
    def.height = 60;
    def.fontSize = 18;
    def.color = 0x336699;
    def.bold = true;
    def.multiline = true;
    def.wordWrap = true;
    // The definition gives the alignment as a word, which the factory turns into the enum value.
    def.align = "center";
    def.text = "テキスト";
    auto tf = makeTextField(def);
    EXPECT_EQ(tf->name, "bodyText");
    EXPECT_EQ(tf->fieldWidth(), 240);
    EXPECT_EQ(tf->defaultTextFormat().align, TextAlign::Center);
    EXPECT_TRUE(tf->defaultTextFormat().bold);
    EXPECT_EQ(tf->text(), "テキスト");
    EXPECT_NE(tf->htmlText().find("SIZE=\"18\""), std::string::npos);
}

}  // namespace
}  // namespace pf
