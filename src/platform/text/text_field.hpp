#pragma once
// A rich-text field: plain or marked-up text laid out with the real font, wrapped by measured
// width, scrolled by whole lines. The box has a 2-pixel gutter on every side, so the text
// area is width - 4 by height - 4, and autoSize makes the box textWidth + 4 wide.
//
// Markup (htmlText), tags and attribute names in any case:
//   <font color="#RRGGBB" size="N">, <b>, <br>, <p>...</p>, entities &lt; &gt; &amp; &quot;
//   &apos; &#NN; &#xHH;. Other tags are ignored, "\r", "\n" and "\r\n" are line breaks.
// The getter writes the same language back, one FONT tag (SIZE and COLOR) per run.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.hpp"

namespace pf {

class Library;
struct TextFieldDef;

enum class TextAlign { Left, Center, Right };
enum class AutoSize { None, Left };

struct TextFormat {
    double size = 12;         // pixels
    std::uint32_t color = 0;  // 0xRRGGBB
    bool bold = false;
    TextAlign align = TextAlign::Left;
    double leading = 0;       // extra pixels between lines
    bool operator==(const TextFormat&) const = default;
};

// One piece of a laid-out line in one format, as the renderer draws it.
struct TextRun {
    std::string utf8;
    double x = 0, y = 0;  // top-left in the field's space
    double width = 0;
    double size = 12;
    std::uint32_t color = 0;
    bool bold = false;
};

struct TextLine {
    std::size_t begin = 0, end = 0;  // character range, the break (if any) not included
    double width = 0;                // without trailing spaces
    double height = 0;               // ascent + descent of its largest run
    double ascent = 0;
    double y = 0;                    // top, in text space (line 1 at 0)
    std::vector<TextRun> runs;
};

class TextField : public DisplayObject {
public:
    static constexpr double kGutter = 2;
    // Characters that count as blanks: they offer line breaks and add no width at a line's end.
    static bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }
    // Scripts without spaces between words: a line may break between any two of their characters.
    static bool breaksAnywhere(char32_t c) {
        return c >= 0x2E80 && ((c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
               (c >= 0x20000 && c <= 0x3FFFF) || (c >= 0xAC00 && c <= 0xD7AF));
    }

    TextField();
    const char* kind() const override { return "TextField"; }

    std::string text() const;  // line breaks come back as "\r"
    void setText(const std::string& utf8);
    std::string htmlText() const;
    void setHtmlText(const std::string& markup);
    void appendText(const std::string& utf8);  // in the default format
    int length() const { return static_cast<int>(chars_.size()); }  // code points, breaks count 1

    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    // Applies to text set afterwards, as with any field.
    void setDefaultTextFormat(const TextFormat& f) { defaultFormat_ = f; }

    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    // A single-line field ignores the breaks of markup (<br>, <p>); breaks in text stay.
    bool multiline() const { return multiline_; }
    void setMultiline(bool on) { multiline_ = on; }
    AutoSize autoSize() const { return autoSize_; }
    void setAutoSize(AutoSize a);
    bool selectable = true;  // nothing to select on this platform

    // The box, in the field's own space (setWidth/setHeight size the box, never scale it).
    double fieldWidth() const { return width_; }
    double fieldHeight() const { return height_; }
    void setWidth(double w);
    void setHeight(double h);

    double textWidth() const;
    double textHeight() const;
    int numLines() const;
    std::string getLineText(int lineIndex) const;  // 0-based; "" out of range

    // Line scrolling, 1-based: the top line shown, its largest value, and the last line
    // that shows whole.
    int scrollV() const;
    void setScrollV(int line);
    int maxScrollV() const;
    int bottomScrollV() const;

    const std::vector<TextLine>& lines() const;

    Rect ownBounds() const override { return {0, 0, width_, height_}; }
    bool hitTestOwn(double lx, double ly) const override { return ownBounds().contains(lx, ly); }
    void draw(Renderer& r) const override;

private:
    struct Char {
        char32_t cp;  // U+000A for a line break
        TextFormat fmt;
    };
    enum class Tag : std::uint8_t { P, B, Font, Br, Other };
    struct Open {
        Tag tag;
        TextFormat fmt;
    };
    // Where reading a markup stands: the next byte, the end of the bytes read so far (what
    // came before depends on nothing past it), the characters made and the open tags.
    struct ParseState {
        std::size_t pos = 0;
        std::size_t needs = 0;
        std::size_t chars = 0;
        std::vector<Open> stack;
        bool pendingBreak = false;
        bool bad = false;
        bool unclosed = false;
    };
    void changed();
    void layout() const;
    int visibleFrom(int top) const;

    std::vector<Char> chars_;
    // The last markup set and a state reached in it, from which a markup that starts with
    // the same bytes is read on.
    std::string markup_;
    ParseState parse_, checkpoint_;
    // The last FONT tag read: its inside, the format it was opened in and the one it gave.
    struct FontMemo {
        std::string inside;
        TextFormat from, to;
        bool valid = false;
    } fontMemo_;
    bool resumable_ = false;
    bool resumeMultiline_ = false;
    TextFormat resumeFormat_;
    TextFormat defaultFormat_;
    bool wordWrap_ = false;
    bool multiline_ = false;
    AutoSize autoSize_ = AutoSize::None;
    mutable double width_ = 100, height_ = 100;
    mutable int scrollV_ = 1;
    mutable bool dirty_ = true;
    mutable std::vector<TextLine> lines_;
    mutable double textWidth_ = 0, textHeight_ = 0;
};

// Lets library classes hold text fields ("text" children of a class).
std::shared_ptr<TextField> makeTextField(const TextFieldDef& def);
void installTextFieldFactory(Library& library);

}  // namespace pf
