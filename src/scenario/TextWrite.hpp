#pragma once
// The typewriter: types a text into one rich-text field a character at a time, draws
// registered words in their own colour (and size), ends lines at break markers, wraps by
// measured width (as the field's own wrapping does: a word of spaced text that would not fit
// goes to the next line whole, Japanese breaks anywhere) and drops the top line once the
// field is full. The owner calls writeLoop
// once per frame; nothing else drives it.
//
// Characters are whole code points, so a character outside the basic plane is never typed
// as two halves. Text is escaped on its way into markup: "<" and "&" show as written.
#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace pf {
class TextField;
}

class TextWrite {
public:
    // Ends a line wherever it stands in an added text.
    static constexpr char32_t BREAK_MARK = U'\u0398';  // "Θ"

    explicit TextWrite(pf::TextField& targetTextField);
    ~TextWrite();
    TextWrite(const TextWrite&) = delete;
    TextWrite& operator=(const TextWrite&) = delete;

    // True from writeStart until the step after the last character.
    bool isStart() const { return writing_; }
    // Empties both fields, the buffer and the lines and stops writing; colour words, speed
    // and font size stay.
    void clearText();
    void setFontSize(int fontSize);
    void setDefaultFontSize();
    void clearColor();
    // rgb is "#" and six hexadecimal digits; the first registration of a word wins.
    void setColor(const std::string& str, const std::string& rgb, int fontSize = 0);
    // kaigyo asks for a line break before the text when something is buffered already.
    void addText(const std::string& text, bool kaigyo = true);
    void writeStart();
    void setWriteSpeed(int speed);  // frames per character, at least 1
    // 0 when not writing, 1 while writing, 2 once when the text is finished.
    int writeLoop();
    void textAllWrite();

private:
    struct Mark {
        std::array<char, 7> color{};  // "#RRGGBB"; all zero for none
        int size = 0;                 // 0 for the field's size
        bool colored() const { return color[0] != 0; }
    };
    struct ColorWord {
        std::u32string chars;
        std::string color;
        int size = 0;
    };

    void setSizeAttributes(const std::string& value);
    void readSize();
    void measureLinesThatFit();
    void dropLinesAbove();  // keeps the last lines that fit
    void openLine();
    void appendCharacter(std::string& line, std::size_t index) const;
    int advanceOf(char32_t c, int markSize);
    // Where a word of a spaced script begins, the whole word must fit on the line.
    bool wordStart(std::size_t index) const;
    double wordRest(std::size_t from);  // width of the word's characters after the first
    void redraw();

    pf::TextField* target_;
    std::shared_ptr<pf::TextField> measure_;
    std::string open_, close_;
    std::string defaultSize_;
    // The look of unmarked characters, read from the field's markup, and the width of the
    // line being typed (the field measures a line as the sum of its advances without the
    // blanks at its end), so a character is measured without laying the line out again.
    double sizePx_ = 12;
    int pixels_ = 12;  // sizePx_ as the font engine rounds it
    std::array<int, 128> asciiAdvance_{};  // at pixels_, -1 until measured
    bool bold_ = false;
    double lineWidth_ = 0;
    double lineBlanks_ = 0;
    int linesThatFit_ = 1;

    std::u32string buffer_;
    std::vector<Mark> marks_;
    std::vector<ColorWord> words_;
    std::u32string firsts_;            // the words' first characters, sorted
    std::bitset<128> asciiFirsts_;     // the ASCII ones among them
    std::vector<std::size_t> starts_;  // where they stand in the text being added

    std::string markup_;              // the field's markup as last handed over
    mutable Mark openMark_;           // the mark whose opening tag openTag_ holds
    mutable std::string openTag_;
    std::vector<std::string> lines_;  // the lines shown, top first; the last is the current one
    int lineCount_ = 0;               // characters placed on the current line

    std::size_t pos_ = 0;
    int waitCount_ = 0;
    int waitTarget_ = 0;
    int speed_ = 1;
    bool writing_ = false;
    // While the whole text is written at once, the field is redrawn only at the end.
    bool batch_ = false;
};
