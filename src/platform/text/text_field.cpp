#include "platform/text/text_field.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/renderer.hpp"
#include "platform/text/font_engine.hpp"

namespace pf {

namespace {

// The single break character inside chars_: CR, LF and CR LF are folded into it on input, and
// text() writes it back as CR.
constexpr char32_t kBreak = U'\n';

// Marks that must not start a line, and openers that must not end one.
bool noLineStart(char32_t c) {
    static constexpr std::u32string_view kSet = U"、。，．・：；？！ー）」』】〕〉》”’ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ…‥〜,.!?)]}";
    return kSet.find(c) != std::u32string_view::npos;
}
bool noLineEnd(char32_t c) {
    static constexpr std::u32string_view kSet = U"（「『【〔〈《“‘([{";
    return kSet.find(c) != std::u32string_view::npos;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Takes exactly "#" and six hex digits. On failure out is left alone, so a bad attribute keeps the
// inherited colour.
bool parseColor(std::string_view v, std::uint32_t& out) {
    if (v.size() != 7 || v[0] != '#') return false;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        char c = v[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        rgb = rgb * 16 + static_cast<std::uint32_t>(d);
    }
    out = rgb;
    return true;
}

bool parseSize(std::string_view view, double& out) {
    if (view.empty()) return false;
    // Sizes are almost always a few digits, which read the same without the general parse.
    if (view.size() <= 6 && std::all_of(view.begin(), view.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most six digits, so the sum stays below a million and cannot overflow before the
        // range check.
        int d = 0;
        for (char c : view) d = d * 10 + (c - '0');
        if (!(d >= 1 && d <= FontEngine::kMaxSize)) return false;
        out = d;
        return true;
    }
    // strtod needs a terminated string, which a view does not promise. "12.5 " passes, "12px"
    // fails on the leftover text, and NaN fails the negated range test. On failure out is
    // unchanged.
    const std::string v(view);
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    while (end && *end == ' ') ++end;
    if (!end || *end != '\0' || !(d >= 1 && d <= FontEngine::kMaxSize)) return false;
    out = d;
    return true;
}

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII names in any case against a lower-case one.
bool sameName(std::string_view s, std::string_view lowerName) {
    if (s.size() != lowerName.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((s[i] >= 'A' && s[i] <= 'Z' ? s[i] - 'A' + 'a' : s[i]) != lowerName[i]) return false;
    return true;
}

// The attributes of a tag's inside ("font color='#ff0000' size=20"), each given to f as
// name (as written) and value.
template <class F>
void forEachAttribute(std::string_view s, std::size_t from, F&& f) {
    // from lies just past the tag name: 4 in the example above, which yields color with #ff0000
    // and size with 20. The views point into s, and an unclosed quote runs to its end.
    std::size_t i = from, n = s.size();
    while (i < n) {
        while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '/')) ++i;
        std::size_t ns = i;
        while (i < n && s[i] != '=' && s[i] != ' ' && s[i] != '\t' && s[i] != '/') ++i;
        std::string_view name = s.substr(ns, i - ns);
        while (i < n && s[i] == ' ') ++i;
        std::string_view value;
        if (i < n && s[i] == '=') {
            ++i;
            while (i < n && s[i] == ' ') ++i;
            if (i < n && (s[i] == '"' || s[i] == '\'')) {
                char q = s[i++];
                std::size_t vs = i;
                while (i < n && s[i] != q) ++i;
                value = s.substr(vs, i - vs);
                if (i < n) ++i;
            } else {
                std::size_t vs = i;
                while (i < n && s[i] != ' ' && s[i] != '\t') ++i;
                value = s.substr(vs, i - vs);
            }
        }
        if (!name.empty()) f(name, value);
        else if (i < n) ++i;
    }
}

// One code point at s[i]: its length in bytes, or 0 for a byte that starts no valid
// sequence (shown as one U+FFFD, as decodeUtf8 does).
std::size_t decodeAt(std::string_view s, std::size_t i, char32_t& cp) {
    // The rules must stay equal to those of decodeUtf8(), so that markup and plain text show the
    // same bytes alike.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    const std::size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? (c < 0xF0 ? 3 : 0) : c >= 0xC2 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    char32_t v = len == 4 ? (c & 0x07) : len == 3 ? (c & 0x0F) : (c & 0x1F);
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        v = (v << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused too.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    cp = v;
    return len;
}

bool validUtf8(std::string_view s) {
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = decodeAt(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// As a value of needs, it lies beyond what a common prefix can reach, so such a state is not
// resumed; as noCloseFrom, it means that no search has failed yet.
constexpr std::size_t kUnbounded = std::string_view::npos;

// How many bytes a and b share from their start.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    constexpr std::size_t kBlock = 64;
    // Whole blocks first, then single bytes to find the exact spot: 130 shared bytes out of 150
    // are two blocks and 2 bytes.
    std::size_t i = 0;
    while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// &name; at s[i] (s[i] == '&'): the code point and the length used, or 0 when it is no entity.
// needs becomes the end of the bytes the answer depends on (kUnbounded: on the text's end).
std::size_t parseEntity(std::string_view s, std::size_t i, char32_t& out, std::size_t& needs) {
    constexpr std::size_t kLongest = 10;
    // A ';' within ten bytes settles the answer, and so do eleven bytes without one. If the text
    // ends sooner, a longer markup could still complete the entity: "&amp" at the end is plain
    // text now, but may be followed by ';' next time, so the answer depends on the end.
    std::size_t semi = s.find(';', i + 1);
    if (semi != std::string_view::npos && semi - i <= kLongest) needs = std::max(needs, semi + 1);
    else if (s.size() >= i + kLongest + 1) needs = std::max(needs, i + kLongest + 1);
    else needs = kUnbounded;
    if (semi == std::string_view::npos || semi - i > kLongest || semi == i + 1) return 0;
    std::string name;
    for (std::size_t k = i + 1; k < semi; ++k) {
        if (static_cast<unsigned char>(s[k]) > 0x7F) return 0;
        name.push_back(s[k]);
    }
    if (name[0] == '#') {
        bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        unsigned long v = 0;
        for (char c : digits) {
            int d = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return 0;
            // Checking the limit after each digit keeps v small enough for the next
            // multiplication. "&#x3042;" gives U+3042 and a length of 8.
            v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            if (v > 0x10FFFF) return 0;
        }
        // A reference to nothing printable must not put a control or a half pair in the text.
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || (v < 0x20 && v != '\t' && v != '\n' && v != '\r')) out = 0xFFFD;
        else out = static_cast<char32_t>(v);
        return semi - i + 1;
    }
    name = lower(name);
    if (name == "lt") out = U'<';
    else if (name == "gt") out = U'>';
    else if (name == "amp") out = U'&';
    else if (name == "quot") out = U'"';
    else if (name == "apos") out = U'\'';
    else if (name == "nbsp") out = 0xA0;
    else return 0;
    return semi - i + 1;
}

void escapeInto(std::string& out, char32_t c) {
    switch (c) {
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'&': out += "&amp;"; break;
        case U'"': out += "&quot;"; break;
        case kBreak: out += "<BR>"; break;
        default: appendUtf8(out, c);
    }
}

std::string formatSize(double size) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", size);
    return buf;
}

// Padded to six digits, since parseColor() accepts no other length: 0xFF becomes "#0000FF". The
// mask drops bits above the colour.
std::string formatColor(std::uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFFu);
    return buf;
}

}  // namespace

TextField::TextField() = default;

// Whatever alters characters, box or wrapping has to call this, or layout() keeps returning the
// old lines.
void TextField::changed() { dirty_ = true; }

std::string TextField::text() const {
    std::string out;
    for (const Char& c : chars_) appendUtf8(out, c.cp == kBreak ? U'\r' : c.cp);
    return out;
}

void TextField::setText(const std::string& utf8) {
    // The characters no longer come from markup_, so the next setHtmlText() must not resume from
    // its checkpoint.
    resumable_ = false;
    bool bad = false;
    std::u32string s = decodeUtf8(utf8, &bad);
    if (bad) trace("text field: invalid UTF-8 in text replaced");
    chars_.clear();
    chars_.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c == U'\r') {
            if (i + 1 < s.size() && s[i + 1] == U'\n') ++i;
            c = kBreak;
        }
        chars_.push_back({c, defaultFormat_});
    }
    changed();
}

void TextField::appendText(const std::string& utf8) {
    // setText() replaces chars_, so the old characters are set aside and put back in front. They
    // keep their formats; the new ones get the default.
    std::vector<Char> keep = std::move(chars_);
    setText(utf8);
    keep.insert(keep.end(), chars_.begin(), chars_.end());
    chars_ = std::move(keep);
    changed();
}

std::string TextField::htmlText() const {
    std::string out;
    std::size_t i = 0;
    while (i < chars_.size()) {
        const TextFormat& f = chars_[i].fmt;
        std::size_t j = i;
        // A FONT element spans characters of equal size, colour and weight. Alignment and leading
        // are neither compared nor written, so the markup does not carry them.
        while (j < chars_.size() && chars_[j].fmt.size == f.size && chars_[j].fmt.color == f.color &&
               chars_[j].fmt.bold == f.bold)
            ++j;
        out += "<FONT SIZE=\"" + formatSize(f.size) + "\" COLOR=\"" + formatColor(f.color) + "\">";
        if (f.bold) out += "<B>";
        for (std::size_t k = i; k < j; ++k) escapeInto(out, chars_[k].cp);
        if (f.bold) out += "</B>";
        out += "</FONT>";
        i = j;
    }
    return out;
}

// Markup is read as UTF-8 bytes: tags, entities and breaks are ASCII, and no byte of a
// longer sequence is. A markup that starts as the one before (a typewriter adds a character
// before the closing tags) is read on from the last saved state whose input is unchanged.
void TextField::setHtmlText(const std::string& markup) {
    const std::string_view s = markup;
    ParseState& st = parse_;
    bool resumed = false;
    // Both settings shape the parsed characters, so a checkpoint made under other values cannot be
    // used.
    if (resumable_ && resumeMultiline_ == multiline_ && resumeFormat_ == defaultFormat_) {
        // After "<B>ab</B>" comes "<B>abc</B>": they share 5 bytes, and the state saved before the
        // closing tag has pos 5 and needs 5. It is restored, chars_ is cut back to 2 characters,
        // and reading goes on at c.
        const std::size_t common = commonPrefix(s, markup_);
        if (checkpoint_.needs <= common) {
            st = checkpoint_;
            chars_.resize(st.chars);
            resumed = true;
        }
    }
    if (!resumed) {
        st.pos = 0;
        st.needs = 0;
        st.stack.clear();
        st.pendingBreak = st.bad = st.unclosed = false;
        chars_.clear();
    }
    resumable_ = false;
    resumeMultiline_ = multiline_;
    resumeFormat_ = defaultFormat_;

    // Each stack entry holds a complete format, so dropping entries is enough to return to the
    // look outside a tag.
    auto current = [&]() -> const TextFormat& { return st.stack.empty() ? defaultFormat_ : st.stack.back().fmt; };
    auto put = [&](char32_t c) {
        // A paragraph break waits until more text arrives, so a final closing P adds no empty
        // line. It is dropped if the text already ends in a break or the field is single-line.
        if (st.pendingBreak) {
            st.pendingBreak = false;
            if (multiline_ && !chars_.empty() && chars_.back().cp != kBreak) chars_.push_back({kBreak, current()});
        }
        chars_.push_back({c, current()});
    };
    // The state before a run of closing tags (or at the end) is where the next markup most
    // likely differs.
    auto save = [&] {
        // A count is enough to restore the characters, because parsing only adds to the end of
        // chars_. A state that depends on the end of the text is not saved.
        st.chars = chars_.size();
        if (st.needs == kUnbounded) return;
        checkpoint_ = st;
        resumable_ = true;
    };
    bool inClosingRun = false;
    std::size_t noCloseFrom = kUnbounded;  // no '>' at or after this
    std::size_t& i = st.pos;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '<') {
            // Once a search for '>' has failed, later '<' characters skip it, so many of them do
            // not each scan the rest of the text.
            const std::size_t close = i + 1 >= noCloseFrom ? std::string_view::npos : s.find('>', i + 1);
            if (close == std::string_view::npos) {
                noCloseFrom = std::min(noCloseFrom, i + 1);
                st.unclosed = true;
                // A longer markup could bring the missing '>' and make this a tag, so the state
                // may not be resumed.
                st.needs = kUnbounded;
                inClosingRun = false;
                put(U'<');
                ++i;
                continue;
            }
            const std::string_view inside = s.substr(i + 1, close - i - 1);
            const bool closing = !inside.empty() && inside[0] == '/';
            // Saving comes before needs grows to cover this tag, so the checkpoint does not depend
            // on the closing tag itself.
            if (closing && !inClosingRun) save();
            inClosingRun = closing;
            if (st.needs != kUnbounded) st.needs = std::max(st.needs, close + 1);
            i = close + 1;
            if (std::any_of(inside.begin(), inside.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
                !validUtf8(inside)) {
                st.bad = true;
                st.needs = kUnbounded;
            }
            std::size_t ns = closing ? 1 : 0;
            std::size_t ne = ns;
            while (ne < inside.size() && isAsciiAlnum(inside[ne])) ++ne;
            const std::string_view name = inside.substr(ns, ne - ns);
            const Tag tag = sameName(name, "p")      ? Tag::P
                            : sameName(name, "b")    ? Tag::B
                            : sameName(name, "font") ? Tag::Font
                            : sameName(name, "br")   ? Tag::Br
                                                     : Tag::Other;
            if (closing) {
                if (tag == Tag::P) st.pendingBreak = true;
                // Closes the nearest open tag of that name together with everything opened inside
                // it: a closing B after "<B><FONT>" drops both. Without a match nothing happens.
                if (tag == Tag::P || tag == Tag::B || tag == Tag::Font)
                    for (std::size_t k = st.stack.size(); k-- > 0;)
                        if (st.stack[k].tag == tag) {
                            st.stack.resize(k);
                            break;
                        }
                continue;
            }
            if (tag == Tag::Br) {
                if (multiline_) {
                    // The explicit break takes the place of a waiting one, so a closing P followed
                    // by BR gives one break, not two.
                    st.pendingBreak = false;
                    chars_.push_back({kBreak, current()});
                }
            } else if (tag == Tag::P) {
                if (!chars_.empty() && chars_.back().cp != kBreak) st.pendingBreak = true;
                if (inside.empty() || inside.back() != '/') st.stack.push_back({Tag::P, current()});
            } else if (tag == Tag::B) {
                TextFormat f = current();
                f.bold = true;
                st.stack.push_back({Tag::B, f});
            } else if (tag == Tag::Font) {
                // A typewriter wraps each coloured character in the same tag: read it once.
                const TextFormat from = current();
                // The result depends on the inherited format as well as on the tag's text, so both
                // must match before the remembered format is used.
                if (!(fontMemo_.valid && fontMemo_.from == from && fontMemo_.inside == inside)) {
                    TextFormat f = from;
                    forEachAttribute(inside, ne, [&](std::string_view attr, std::string_view value) {
                        if (sameName(attr, "color")) parseColor(value, f.color);
                        else if (sameName(attr, "size")) parseSize(value, f.size);
                    });
                    fontMemo_.inside.assign(inside);
                    fontMemo_.from = from;
                    fontMemo_.to = f;
                    fontMemo_.valid = true;
                }
                st.stack.push_back({Tag::Font, fontMemo_.to});
            }
            continue;
        }
        inClosingRun = false;
        char32_t c = 0;
        std::size_t used = 0;
        // When parseEntity() finds none, used is 0 and decodeAt() reads the '&' as an ordinary
        // character.
        if (b == '&' && (used = parseEntity(s, i, c, st.needs)) != 0) {
            i += used;
        } else if ((used = decodeAt(s, i, c)) != 0) {
            i += used;
        } else {
            c = 0xFFFD;
            ++i;
            st.bad = true;
            st.needs = kUnbounded;
        }
        if (st.needs != kUnbounded) st.needs = std::max(st.needs, i);
        if (c == U'\r' || c == U'\n') {
            // Whether an LF follows decides how much is consumed, so that byte counts in needs. At
            // the end it is still unknown, as a longer markup may supply it.
            if (c == U'\r') {
                if (i >= n) {
                    st.needs = kUnbounded;
                } else {
                    if (st.needs != kUnbounded) st.needs = std::max(st.needs, i + 1);
                    if (s[i] == '\n') ++i;
                }
            }
            c = kBreak;
        }
        put(c);
    }
    // After a run of closing tags the checkpoint from before the run is kept, since text is likely
    // to be inserted there.
    if (!inClosingRun) save();
    markup_.assign(markup);
    if (st.bad) trace("text field: invalid UTF-8 in html text replaced");
    if (st.unclosed) trace("text field: unclosed tag in html text shown as text");
    changed();
}

void TextField::setWordWrap(bool on) {
    if (wordWrap_ != on) changed();
    wordWrap_ = on;
}

void TextField::setAutoSize(AutoSize a) {
    if (autoSize_ != a) changed();
    autoSize_ = a;
}

void TextField::setWidth(double w) {
    // Negative, infinite and NaN widths become 0, so layout() works with finite numbers.
    width_ = std::max(0.0, std::isfinite(w) ? w : 0.0);
    changed();
}

void TextField::setHeight(double h) {
    height_ = std::max(0.0, std::isfinite(h) ? h : 0.0);
    changed();
}

void TextField::layout() const {
    // Readers call this before touching lines_ or the measured sizes. It is const but refills
    // those cached members, and under automatic sizing the box as well.
    if (!dirty_) return;
    dirty_ = false;
    lines_.clear();
    FontEngine& fe = FontEngine::instance();
    const std::size_t n = chars_.size();
    std::vector<double> adv(n);
    for (std::size_t i = 0; i < n; ++i)
        adv[i] = chars_[i].cp == kBreak ? 0 : fe.advance(chars_[i].cp, FontEngine::pixelSize(chars_[i].fmt.size), chars_[i].fmt.bold);

    // Wrapping needs a box; a field that sizes itself to its text without wrapping has none.
    const bool wrap = wordWrap_;
    const double avail = std::max(0.0, width_ - 2 * kGutter);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t p = 0;
    // Ranges are half open and leave out the break itself. A final break adds an empty range, and
    // an empty field still gets one, so lines_ holds at least one line, which the scroll methods
    // index without checking.
    while (true) {
        std::size_t q = p;
        while (q < n && chars_[q].cp != kBreak) ++q;
        std::size_t lineStart = p, lastBreak = std::string::npos;
        double x = 0;
        for (std::size_t i = p; i < q; ++i) {
            char32_t c = chars_[i].cp;
            if (wrap && i > lineStart) {
                char32_t prev = chars_[i - 1].cp;
                // Tells whether a line may start at c: after a space or beside a character that
                // breaks anywhere, unless c may not start a line or prev may not end one.
                bool opportunity = !isSpace(c) && (isSpace(prev) || breaksAnywhere(c) || breaksAnywhere(prev)) &&
                                   !noLineStart(c) && !noLineEnd(prev);
                if (opportunity) lastBreak = i;
                // With 10 px characters and 40 px of room, "ab cdef" overflows at d. The last
                // opportunity is c, so the line ends before it and x restarts at 10 for the c
                // carried over. Without an opportunity the cut falls before the current character.
                // Spaces may hang over the edge.
                if (!isSpace(c) && x + adv[i] > avail) {
                    std::size_t at = (lastBreak != std::string::npos && lastBreak > lineStart) ? lastBreak : i;
                    ranges.emplace_back(lineStart, at);
                    lineStart = at;
                    lastBreak = std::string::npos;
                    x = 0;
                    for (std::size_t k = at; k < i; ++k) x += adv[k];
                }
            }
            x += adv[i];
        }
        ranges.emplace_back(lineStart, q);
        if (q >= n) break;
        p = q + 1;
    }

    double y = 0;
    textWidth_ = 0;
    for (std::size_t li = 0; li < ranges.size(); ++li) {
        auto [b, e] = ranges[li];
        TextLine line;
        line.begin = b;
        line.end = e;
        // An empty line takes the height of the break that made it (or the default format).
        const TextFormat& lineFmt = b < n ? chars_[b].fmt : (b > 0 ? chars_[b - 1].fmt : defaultFormat_);
        double ascent = 0, height = 0;
        // The tallest ascent and line height among the characters win, so mixed sizes share one
        // baseline.
        auto grow = [&](const TextFormat& f) {
            FontMetrics m = fe.metrics(FontEngine::pixelSize(f.size), f.bold);
            ascent = std::max(ascent, static_cast<double>(m.ascent));
            height = std::max(height, static_cast<double>(m.height));
        };
        if (b == e) grow(lineFmt);
        for (std::size_t i = b; i < e; ++i) grow(chars_[i].fmt);
        std::size_t visibleEnd = e;
        while (visibleEnd > b && isSpace(chars_[visibleEnd - 1].cp)) --visibleEnd;
        double w = 0;
        for (std::size_t i = b; i < visibleEnd; ++i) w += adv[i];
        line.width = w;
        line.height = height;
        line.ascent = ascent;
        // Leading comes from the line's first character and goes above each line but the first:
        // heights of 23 with leading 4 give y = 0 and 27.
        if (li > 0) y += lineFmt.leading;
        line.y = y;
        y += height;
        textWidth_ = std::max(textWidth_, w);
        lines_.push_back(std::move(line));
    }
    textHeight_ = n == 0 ? 0 : y;

    if (autoSize_ == AutoSize::Left) {
        // With wrapping on, the width is what the lines were broken to, so only the height follows
        // the text. This must precede the runs, whose alignment uses the final width.
        if (!wordWrap_) width_ = textWidth_ + 2 * kGutter;
        height_ = textHeight_ + 2 * kGutter;
    }

    // Runs: one per stretch of equal look, placed by the line's alignment.
    const double boxWidth = std::max(0.0, width_ - 2 * kGutter);
    for (TextLine& line : lines_) {
        // The first character decides the line's alignment. A 60 px line centred in 100 starts at
        // 20; one wider than the box starts at 0.
        const TextFormat& lf = line.begin < n ? chars_[line.begin].fmt : defaultFormat_;
        double offset = 0;
        if (lf.align == TextAlign::Center) offset = std::max(0.0, (boxWidth - line.width) / 2);
        else if (lf.align == TextAlign::Right) offset = std::max(0.0, boxWidth - line.width);
        double x = offset;
        std::size_t i = line.begin;
        while (i < line.end) {
            const TextFormat& f = chars_[i].fmt;
            int px = FontEngine::pixelSize(f.size);
            TextRun run;
            run.x = x;
            run.size = px;
            run.color = f.color;
            run.bold = f.bold;
            while (i < line.end && FontEngine::pixelSize(chars_[i].fmt.size) == px && chars_[i].fmt.color == f.color &&
                   chars_[i].fmt.bold == f.bold) {
                appendUtf8(run.utf8, chars_[i].cp);
                run.width += adv[i];
                ++i;
            }
            // Run positions are tops, not baselines: in a line with ascent 18, a run with ascent
            // 11 sits 7 px lower.
            run.y = line.y + line.ascent - fe.metrics(px, f.bold).ascent;
            x += run.width;
            line.runs.push_back(std::move(run));
        }
    }
}

// The reference is to the cached lines, which the next layout after a change clears and refills.
const std::vector<TextLine>& TextField::lines() const {
    layout();
    return lines_;
}

double TextField::textWidth() const {
    layout();
    return textWidth_;
}

double TextField::textHeight() const {
    layout();
    return textHeight_;
}

int TextField::numLines() const {
    layout();
    return static_cast<int>(lines_.size());
}

std::string TextField::getLineText(int lineIndex) const {
    layout();
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines_.size())) return "";
    std::string out;
    for (std::size_t i = lines_[lineIndex].begin; i < lines_[lineIndex].end; ++i) appendUtf8(out, chars_[i].cp);
    return out;
}

// How many lines show whole from the 1-based line `top` (always at least one).
int TextField::visibleFrom(int top) const {
    // Needs a finished layout and top within 1 to the line count. With 50 px of room and lines of
    // 20, the second ends at 40 and fits, the third ends at 60, so the count is 2.
    const double room = height_ - 2 * kGutter;
    const double y0 = lines_[top - 1].y;
    int count = 1;
    for (std::size_t i = top; i < lines_.size(); ++i) {
        if (lines_[i].y + lines_[i].height - y0 > room) break;
        ++count;
    }
    return count;
}

int TextField::maxScrollV() const {
    layout();
    int total = static_cast<int>(lines_.size());
    int top = total;
    while (top > 1 && top - 2 + visibleFrom(top - 1) >= total) --top;
    return top;
}

// Clamped on reading too, because the text or box may have changed since scrollV_ was set.
int TextField::scrollV() const { return std::clamp(scrollV_, 1, maxScrollV()); }

void TextField::setScrollV(int line) { scrollV_ = std::clamp(line, 1, maxScrollV()); }

int TextField::bottomScrollV() const {
    int top = scrollV();
    return top - 1 + visibleFrom(top);
}

void TextField::draw(Renderer& r) const {
    layout();
    if (chars_.empty()) return;
    int top = scrollV();
    int bottom = bottomScrollV();
    // Moves the top visible line to the upper gutter; lines that do not fit whole are not drawn,
    // apart from the top one.
    double shift = kGutter - lines_[top - 1].y;
    for (int li = top - 1; li < bottom; ++li)
        for (const TextRun& run : lines_[li].runs)
            r.drawText(run.utf8, kGutter + run.x, run.y + shift, run.size, run.color, run.bold);
}

std::shared_ptr<TextField> makeTextField(const TextFieldDef& def) {
    auto tf = std::make_shared<TextField>();
    tf->name = def.name;
    TextFormat f;
    double size = 12;
    if (parseSize(formatSize(def.fontSize), size)) f.size = size;
    f.color = def.color & 0xFFFFFFu;
    f.bold = def.bold;
    f.align = def.align == "center" ? TextAlign::Center : def.align == "right" ? TextAlign::Right : TextAlign::Left;
    tf->setDefaultTextFormat(f);
    tf->setWidth(def.width);
    tf->setHeight(def.height);
    tf->setMultiline(def.multiline);
    tf->setWordWrap(def.wordWrap);
    if (def.html.empty()) tf->setText(def.text);
    else tf->setHtmlText(def.html);
    return tf;
}

void installTextFieldFactory(Library& library) {
    library.setTextFieldFactory([](const TextFieldDef& def) -> DisplayObjectPtr { return makeTextField(def); });
}

}  // namespace pf
