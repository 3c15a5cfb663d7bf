#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/text/font_engine.hpp"

namespace pf {
namespace {

int ink(const TextMask& m) { return std::accumulate(m.alpha.begin(), m.alpha.end(), 0); }

// A rendered run is as wide as layout measures it and one line high; bold inks more.
TEST(FontEngineRender, RunsMatchTheirMeasureAndBoldIsHeavier) {
    FontEngine& fe = FontEngine::instance();
    ASSERT_TRUE(fe.available());
    for (const char* text : {"Start", "日本語の行", "Mixed 文字 text"}) {
        TextMask regular, bold;
        ASSERT_TRUE(fe.render(text, 24, false, regular)) << text;
        ASSERT_TRUE(fe.render(text, 24, true, bold)) << text;
        EXPECT_GE(regular.w, fe.measure(text, 24, false)) << text;
        EXPECT_LE(regular.w, fe.measure(text, 24, false) + 3) << text;
        EXPECT_EQ(regular.h, fe.metrics(24, false).height) << text;
        EXPECT_GT(ink(regular), 0) << text;
        EXPECT_GT(ink(bold), ink(regular) * 11 / 10) << text;
    }
    TextMask none;
    EXPECT_FALSE(fe.render("", 24, false, none));
}

// Captions break after spaces when they can, between characters when a word is too long,
// and keep breaks of their own; each line is centred.
TEST(FontEngineRender, WrappedLinesBreakAtSpacesThenCharacters) {
    FontEngine& fe = FontEngine::instance();
    ASSERT_TRUE(fe.available());
    const int lineH = fe.metrics(20, false).height;
    struct Case {
        const char* text;
        int wrap;
        int lines;
    } cases[] = {
        {"short", 400, 1},
        {"two words", fe.measure("words", 20, false) + 2, 2},
        {"line\nbreak", 400, 2},
        {"Unbreakable", fe.measure("Unbreak", 20, false), 2},
        {"縦長の文字列", fe.measure("縦長", 20, false), 3},
    };
    for (const Case& c : cases) {
        TextMask m;
        ASSERT_TRUE(fe.renderWrapped(c.text, 20, false, c.wrap, m)) << c.text;
        EXPECT_EQ(m.h, lineH * c.lines) << c.text;
        EXPECT_LE(m.w, c.wrap) << c.text;
    }
    // "two" is centred over "words": its first lit column is right of the mask's edge.
    TextMask m;
    ASSERT_TRUE(fe.renderWrapped("two words", 20, false, fe.measure("words", 20, false) + 2, m));
    int first = m.w;
    for (int y = 0; y < lineH; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.alpha[static_cast<std::size_t>(y) * m.w + x]) first = std::min(first, x);
    EXPECT_GT(first, 2);
}

}  // namespace
}  // namespace pf
