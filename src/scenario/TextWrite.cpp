#include "scenario/TextWrite.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/trace.hpp"
#include "platform/text/font_engine.hpp"
#include "platform/text/text_field.hpp"
#include "system/MyUtil.hpp"

namespace {

// Enough for any field of the game; stops the count on a field of absurd height.
constexpr int kMaxLines = 256;
// The character whose markup gives the opening and closing parts: no tag name holds it.
constexpr char kProbe = 'M';

bool validColor(const std::string& rgb) {
    if (rgb.size() != 7 || rgb[0] != '#') return false;
    return std::all_of(rgb.begin() + 1, rgb.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Position of the next SIZE=" (any case) at or after from, pointing at the value.
std::size_t findSizeValue(const std::string& s, std::size_t from) {
    static const std::string key = "size=\"";
    for (std::size_t i = from; i + key.size() <= s.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < key.size() && match; ++k)
            match = std::tolower(static_cast<unsigned char>(s[i + k])) == key[k];
        if (match) return i + key.size();
    }
    return std::string::npos;
}

}  // namespace

TextWrite::TextWrite(pf::TextField& targetTextField) : target_(&targetTextField), measure_(std::make_shared<pf::TextField>()) {
    target_->setWordWrap(false);
    // The measuring box keeps the target's size: a box that sized itself to its text would
    // never report a line as too wide or the field as full.
    measure_->setDefaultTextFormat(target_->defaultTextFormat());
    measure_->setWidth(target_->fieldWidth());
    measure_->setHeight(target_->fieldHeight());
    measure_->setMultiline(target_->multiline());
    measure_->setWordWrap(false);

    measure_->setText(std::string(1, kProbe));
    const std::string probe = measure_->htmlText();
    const std::size_t at = probe.rfind(kProbe);
    if (at == std::string::npos) {
        pf::trace("text write: field markup unreadable, using plain font markup");
        open_ = "<FONT SIZE=\"12\">";
        close_ = "</FONT>";
    } else {
        open_ = probe.substr(0, at);
        close_ = probe.substr(at + 1);
    }
    if (std::size_t v = findSizeValue(open_, 0); v != std::string::npos)
        defaultSize_ = open_.substr(v, open_.find('"', v) - v);
    bold_ = open_.find("<B>") != std::string::npos || open_.find("<b>") != std::string::npos;
    readSize();
    measureLinesThatFit();
}

TextWrite::~TextWrite() = default;

void TextWrite::readSize() {
    if (std::size_t v = findSizeValue(open_, 0); v != std::string::npos) {
        const double d = std::strtod(open_.c_str() + v, nullptr);
        if (d >= 1 && d <= pf::FontEngine::kMaxSize) sizePx_ = d;
    }
    pixels_ = pf::FontEngine::pixelSize(sizePx_);
    asciiAdvance_.fill(-1);
}

void TextWrite::measureLinesThatFit() {
    // Only lines that show whole are drawn, so the room is the box less its gutters.
    const double room = measure_->fieldHeight() - 2 * pf::TextField::kGutter;
    std::string probe(1, kProbe);
    linesThatFit_ = 1;
    for (int n = 2; n <= kMaxLines; ++n) {
        probe += '\r';
        probe += kProbe;
        measure_->setHtmlText(open_ + probe + close_);
        if (measure_->textHeight() > room) break;
        linesThatFit_ = n;
    }
    measure_->setText("");
}

void TextWrite::clearText() {
    target_->setText("");
    buffer_.clear();
    marks_.clear();
    lines_.clear();
    lineCount_ = 0;
    pos_ = 0;
    waitCount_ = 0;
    waitTarget_ = 0;
    writing_ = false;
}

void TextWrite::setSizeAttributes(const std::string& value) {
    for (std::size_t v = findSizeValue(open_, 0); v != std::string::npos; v = findSizeValue(open_, v)) {
        std::size_t end = open_.find('"', v);
        if (end == std::string::npos) break;
        open_.replace(v, end - v, value);
        v += value.size();
    }
    readSize();
    // A larger font holds fewer lines: keep the newest text in view.
    measureLinesThatFit();
    dropLinesAbove();
}

void TextWrite::setFontSize(int fontSize) {
    if (fontSize < 1 || fontSize > pf::FontEngine::kMaxSize) {
        pf::trace("text write: font size " + std::to_string(fontSize) + " ignored");
        return;
    }
    setSizeAttributes(std::to_string(fontSize));
}

void TextWrite::setDefaultFontSize() {
    if (!defaultSize_.empty()) setSizeAttributes(defaultSize_);
}

void TextWrite::clearColor() {
    words_.clear();
    firsts_.clear();
    asciiFirsts_.reset();
}

void TextWrite::setColor(const std::string& str, const std::string& rgb, int fontSize) {
    if (str.empty()) return;
    if (!validColor(rgb)) {
        pf::trace("text write: colour \"" + rgb + "\" of a word ignored");
        return;
    }
    std::u32string chars = pf::decodeUtf8(str);
    if (chars.empty()) return;
    for (const ColorWord& w : words_)
        if (w.chars == chars) return;
    const char32_t first = chars[0];
    words_.push_back({std::move(chars), rgb, fontSize > 0 ? std::min(fontSize, pf::FontEngine::kMaxSize) : 0});
    auto at = std::lower_bound(firsts_.begin(), firsts_.end(), first);
    if (at == firsts_.end() || *at != first) firsts_.insert(at, first);
    if (first < asciiFirsts_.size()) asciiFirsts_.set(first);
}

void TextWrite::addText(const std::string& text, bool kaigyo) {
    bool bad = false;
    std::u32string added = pf::decodeUtf8(MyUtil::trim(text), &bad);
    if (bad) pf::trace("text write: invalid UTF-8 in a line replaced");
    // Each carriage return and each line feed is one marker: several in a row still give
    // a single break when typed.
    for (char32_t& c : added)
        if (c == U'\r' || c == U'\n') c = BREAK_MARK;

    const std::size_t from = buffer_.size();
    if (kaigyo && !buffer_.empty()) buffer_.push_back(BREAK_MARK);
    buffer_ += added;
    marks_.resize(buffer_.size());

    // Matches stay within this call's characters; a later word overwrites an earlier one.
    // Only the places holding some word's first character are tried.
    const std::size_t end = buffer_.size();
    starts_.clear();
    for (std::size_t i = from; i < end; ++i) {
        const char32_t c = buffer_[i];
        if (c < asciiFirsts_.size() ? asciiFirsts_[c] : std::binary_search(firsts_.begin(), firsts_.end(), c))
            starts_.push_back(i);
    }
    if (starts_.empty()) return;
    for (const ColorWord& w : words_) {
        const std::size_t len = w.chars.size();
        for (std::size_t i : starts_) {
            if (i + len > end) break;
            if (buffer_[i] != w.chars[0] || buffer_.compare(i, len, w.chars) != 0) continue;
            Mark mark;
            std::copy_n(w.color.begin(), mark.color.size(), mark.color.begin());
            mark.size = w.size;
            std::fill(marks_.begin() + static_cast<std::ptrdiff_t>(i), marks_.begin() + static_cast<std::ptrdiff_t>(i + len), mark);
        }
    }
}

void TextWrite::writeStart() {
    if (writing_) return;
    waitTarget_ = speed_;
    waitCount_ = waitTarget_;
    writing_ = true;
}

void TextWrite::setWriteSpeed(int speed) { speed_ = std::max(1, speed); }

void TextWrite::dropLinesAbove() {
    if (static_cast<int>(lines_.size()) > linesThatFit_)
        lines_.erase(lines_.begin(), lines_.end() - linesThatFit_);
}

void TextWrite::openLine() {
    lines_.emplace_back().reserve(256);
    lineWidth_ = 0;
    lineBlanks_ = 0;
    dropLinesAbove();
}

void TextWrite::appendCharacter(std::string& line, std::size_t index) const {
    const Mark& m = marks_[index];
    if (m.colored()) {
        // A coloured word's characters share one tag: it is written out once.
        if (!(openMark_.color == m.color && openMark_.size == m.size)) {
            openMark_ = m;
            openTag_ = "<FONT COLOR=\"";
            openTag_.append(m.color.data(), m.color.size());
            openTag_ += '"';
            if (m.size > 0) {
                openTag_ += " SIZE=\"";
                openTag_ += std::to_string(m.size);
                openTag_ += '"';
            }
            openTag_ += '>';
        }
        line += openTag_;
    }
    switch (char32_t c = buffer_[index]) {
        case U'<': line += "&lt;"; break;
        case U'>': line += "&gt;"; break;
        case U'&': line += "&amp;"; break;
        default:
            if (c < 0x80) line.push_back(static_cast<char>(c));
            else pf::appendUtf8(line, c);
    }
    if (m.colored()) line += "</FONT>";
}

int TextWrite::advanceOf(char32_t c, int markSize) {
    if (markSize > 0 || c >= asciiAdvance_.size())
        return pf::FontEngine::instance().advance(c, markSize > 0 ? pf::FontEngine::pixelSize(markSize) : pixels_, bold_);
    // Most characters typed are plain ASCII in the field's own look: measured once each.
    int& a = asciiAdvance_[c];
    if (a < 0) a = pf::FontEngine::instance().advance(c, pixels_, bold_);
    return a;
}

bool TextWrite::wordStart(std::size_t index) const {
    if (index == 0) return false;
    const char32_t prev = buffer_[index - 1];
    // Inside a word, the common case, one look at the character before decides.
    if (!pf::TextField::isSpace(prev) && !pf::TextField::breaksAnywhere(prev)) return false;
    return !pf::TextField::breaksAnywhere(buffer_[index]);
}

double TextWrite::wordRest(std::size_t from) {
    // Words end where the field's own wrapping may break: at a blank, a line break or a
    // character of a script written without spaces.
    double width = 0;
    for (std::size_t i = from; i < buffer_.size(); ++i) {
        const char32_t c = buffer_[i];
        if (c == BREAK_MARK || pf::TextField::isSpace(c) || pf::TextField::breaksAnywhere(c)) break;
        width += advanceOf(c, marks_[i].size);
    }
    return width;
}

void TextWrite::redraw() {
    // The field reads on from where the last markup ended when only a character was added,
    // so the markup is handed over whole but built in the same block each time.
    markup_.assign(open_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) markup_ += '\r';
        markup_ += lines_[i];
    }
    markup_ += close_;
    target_->setHtmlText(markup_);
}

int TextWrite::writeLoop() {
    if (!writing_) return 0;
    for (;;) {
        if (pos_ >= buffer_.size()) {
            writing_ = false;
            return 2;
        }
        if (++waitCount_ < waitTarget_) return 1;
        waitCount_ = 0;
        if (buffer_[pos_] == BREAK_MARK) {
            // The new line opens with its first character, so markers in a row never leave
            // an empty line; that character follows at the next step whatever the speed.
            waitTarget_ = 0;
            if (!batch_) redraw();
            ++pos_;
            lineCount_ = 0;
            return 1;
        }
        if (lineCount_ == 0) openLine();
        const char32_t c = buffer_[pos_];
        const double advance = advanceOf(c, marks_[pos_].size);
        const bool blank = pf::TextField::isSpace(c);
        const double width = blank ? lineWidth_ : lineWidth_ + lineBlanks_ + advance;
        const double room = measure_->fieldWidth() - 3;
        if (lineCount_ > 0 && (width > room || (!blank && wordStart(pos_) && width + wordRest(pos_ + 1) > room))) {
            // Wrap: the character, or the word it begins, goes to a new line. A character
            // alone on its line is placed however wide it is.
            lineCount_ = 0;
            waitCount_ = 0;
            continue;
        }
        appendCharacter(lines_.back(), pos_);
        if (blank) {
            lineBlanks_ += advance;
        } else {
            lineWidth_ = width;
            lineBlanks_ = 0;
        }
        if (!batch_) redraw();
        waitTarget_ = speed_;
        ++pos_;
        ++lineCount_;
        return 1;
    }
}

void TextWrite::textAllWrite() {
    if (!writing_) return;
    batch_ = true;
    while (writeLoop() != 2) {
    }
    batch_ = false;
    redraw();
}
