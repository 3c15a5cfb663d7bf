/*
 * Finds a sans face and, where there is one, a real bold through fontconfig, then uses FreeType to
 * turn UTF-8 strings into pixel widths and coverage masks. Public calls round the size with
 * pixelSize(), then go through sized(), which opens a face on demand and sets its current size,
 * and glyph(), which renders and caches one character. Measuring and drawing take the same
 * whole-pixel advances from there. Without a usable face, metrics() and advance() answer from
 * fixed ratios of the size, and the render calls return false.
 */
#include "platform/text/font_engine.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/trace.hpp"

namespace pf {

namespace {

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
};

// Asks fontconfig for its best match; accept() decides whether that match is what we asked.
template <class Accept> bool fcFind(const char* query, bool bold, Accept accept, Match& out) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(query));
    if (!pat) return false;
    if (bold) FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    // The strings read from m belong to it, so they are copied before m is destroyed. When
    // accept() refuses, out keeps its values for the next query.
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file && accept(m)) {
        out.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(m, FC_INDEX, 0, &out.index);
        FcChar8* fam = nullptr;
        if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
            out.family = reinterpret_cast<const char*>(fam);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &out.weight);
        ok = true;
    }
    FcPatternDestroy(m);
    return ok;
}

bool hasFamily(FcPattern* m, const char* family) {
    FcChar8* fam = nullptr;
    for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
        if (fam && FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

bool speaksJapanese(FcPattern* m) {
    FcLangSet* ls = nullptr;
    if (FcPatternGetLangSet(m, FC_LANG, 0, &ls) != FcResultMatch || !ls) return false;
    return FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

// fc-match always answers something; only a match that is what we asked counts.
bool locateFace(bool bold, Match& out) {
    constexpr const char* kFamily = "Noto Sans CJK JP";
    // From the most to the least specific: the named family, a sans face that covers Japanese,
    // then whichever sans face fontconfig offers.
    if (fcFind(kFamily, bold, [&](FcPattern* m) { return hasFamily(m, kFamily); }, out)) return true;
    if (fcFind("sans:lang=ja", bold, speaksJapanese, out)) return true;
    return fcFind("sans", bold, [](FcPattern*) { return true; }, out);
}

// Picks the fallback width in advance(): U+3042 counts as wide, while code points below U+1100,
// U+2000 to U+2E7F and the half-width forms U+FF61 to U+FFDC do not.
bool isWide(char32_t cp) {
    return cp >= 0x1100 && !(cp >= 0x2000 && cp < 0x2E80) && !(cp >= 0xFF61 && cp <= 0xFFDC);
}

}  // namespace

FontEngine& FontEngine::instance() {
    static FontEngine engine;
    return engine;
}

// FcInit() does nothing once the configuration is loaded, so the later call in locate() is quick;
// that call checks the result.
void FontEngine::preload() { (void)FcInit(); }

FontEngine::FontEngine() {
    FT_Library lib = nullptr;
    // On failure ft_ stays null and locate() is not run, so sized() returns null and callers get
    // the fallback measurements.
    if (FT_Init_FreeType(&lib) != 0) {
        trace("text: font library failed to start");
        return;
    }
    ft_ = lib;
    locate();
}

FontEngine::~FontEngine() {
    for (auto& o : open_)
        if (o.face) FT_Done_Face(o.face);
    open_ = {};
    if (ft_) FT_Done_FreeType(ft_);
    // Only the font lookup uses fontconfig; releasing it keeps leak checks quiet.
    if (fcReady_) FcFini();
}

void FontEngine::locate() {
    if (!FcInit()) {
        trace("text: fontconfig failed to start; no font");
        return;
    }
    fcReady_ = true;
    Match regular, bold;
    if (!locateFace(false, regular)) {
        trace("text: no sans font found; text is measured but not drawn");
        return;
    }
    path_ = regular.file;
    index_ = regular.index;
    family_ = regular.family;
    if (family_ != "Noto Sans CJK JP") trace("text: \"Noto Sans CJK JP\" not found; using " + family_);
    // A real bold face when there is one; otherwise the regular face is emboldened.
    if (locateFace(true, bold) && bold.weight >= FC_WEIGHT_BOLD) {
        // Fontconfig answers a bold query with the nearest face it has, which may be a regular
        // one; the weight test keeps that out. An empty boldPath_ then tells sized() and glyph()
        // to use the regular face.
        boldPath_ = bold.file;
        boldIndex_ = bold.index;
    }
}

int FontEngine::pixelSize(double sizePx) {
    if (!(sizePx >= 1)) return 1;  // also NaN
    // Capping before rounding keeps huge values out of the conversion to int. So 12.5 gives 13,
    // 0.3 gives 1 and 1000 gives 400.
    return static_cast<int>(std::lround(std::min(sizePx, static_cast<double>(kMaxSize))));
}

// The returned face is shared by all sizes of its weight, so what a caller reads from it holds
// until another size is asked for.
FontEngine::Open* FontEngine::sized(int sizePx, bool bold) {
    if (!ft_ || path_.empty()) return nullptr;
    const bool realBold = bold && !boldPath_.empty();
    // A CJK face is large to open and to keep: each is opened once and every size is set
    // on it in place when asked for.
    Open& o = open_[realBold ? 1 : 0];
    // A failed open is remembered, so a bad file is tried and traced once, not for each character.
    if (!o.face && !o.failed) {
        const std::string& file = realBold ? boldPath_ : path_;
        FT_Face face = nullptr;
        if (FT_New_Face(ft_, file.c_str(), realBold ? boldIndex_ : index_, &face) != 0) {
            o.failed = true;
            trace("text: cannot open font " + file);
        } else {
            o.face = face;
        }
    }
    if (!o.face) return nullptr;
    if (o.size != sizePx) {
        if (FT_Set_Pixel_Sizes(o.face, 0, static_cast<FT_UInt>(sizePx)) != 0) {
            trace("text: cannot set the font to " + std::to_string(sizePx) + " px");
            return nullptr;
        }
        o.size = sizePx;
    }
    return &o;
}

FontMetrics FontEngine::metrics(int sizePx, bool bold) {
    sizePx = pixelSize(sizePx);
    auto key = std::make_pair(sizePx, bold);
    auto it = metrics_.find(key);
    if (it != metrics_.end()) return it->second;
    FontMetrics m;
    if (Open* o = sized(sizePx, bold)) {
        const FT_Face f = o->face;
        // y_scale turns font units into 26.6 fixed-point pixels, and adding 63 before the shift
        // rounds up. With 1000 units per em, an ascender of 880 at 20 px scales to about 1126, and
        // (1126 + 63) >> 6 is 18.
        const FT_Fixed scale = f->size->metrics.y_scale;
        m.ascent = static_cast<int>((FT_MulFix(f->ascender, scale) + 63) >> 6);
        m.descent = -static_cast<int>((FT_MulFix(f->descender, scale) + 63) >> 6);
    } else {
        m.ascent = static_cast<int>(std::ceil(sizePx * 0.88));
        m.descent = static_cast<int>(std::ceil(sizePx * 0.24));
    }
    m.height = m.ascent + m.descent;
    return metrics_.emplace(key, m).first->second;
}

const FontEngine::Glyph* FontEngine::glyph(char32_t cp, int sizePx, bool bold) {
    // Bit 0 holds the weight, the bits from 1 the size and those from 20 the code point. A size of
    // at most 400 cannot reach bit 20, so keys do not collide; U+0041 at 16 px bold gives
    // 0x4100021. Callers must round the size first.
    const std::uint64_t key = (static_cast<std::uint64_t>(cp) << 20) | (static_cast<std::uint64_t>(sizePx) << 1) | (bold ? 1 : 0);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    Open* o = sized(sizePx, bold);
    if (!o) return nullptr;
    FT_Face f = o->face;
    if (FT_Load_Char(f, cp, FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
    FT_GlyphSlot slot = f->glyph;
    // Emboldening thickens the outline and widens the advance, so it has to happen before the
    // advance is read and the bitmap rendered.
    if (bold && boldPath_.empty()) FT_GlyphSlot_Embolden(slot);
    Glyph g;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.w = static_cast<int>(b.width);
        g.h = static_cast<int>(b.rows);
        g.alpha.resize(static_cast<std::size_t>(g.w) * g.h);
        // FreeType rows may carry padding, so pitch steps through the source while the copy is
        // packed at w bytes a row.
        for (int y = 0; y < g.h; ++y)
            std::memcpy(g.alpha.data() + static_cast<std::ptrdiff_t>(y) * g.w, b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch,
                        static_cast<std::size_t>(g.w));
    }
    // Most text repeats a few hundred glyphs; a full cache starts over rather than ranking.
    constexpr std::size_t kMaxGlyphBytes = 4u << 20;
    // Clearing frees glyphs that earlier calls returned pointers to, so a pointer from glyph()
    // must be used up before the next call. advances_ is kept, so known widths need no new
    // rendering.
    if (glyphBytes_ + g.alpha.size() > kMaxGlyphBytes) {
        glyphs_.clear();
        glyphBytes_ = 0;
    }
    glyphBytes_ += g.alpha.size() + sizeof(Glyph);
    return &glyphs_.emplace(key, std::move(g)).first->second;
}

int FontEngine::advance(char32_t cp, int sizePx, bool bold) {
    sizePx = pixelSize(sizePx);
    std::uint64_t key = (static_cast<std::uint64_t>(cp) << 20) | (static_cast<std::uint64_t>(sizePx) << 1) | (bold ? 1 : 0);
    auto it = advances_.find(key);
    if (it != advances_.end()) return it->second;
    const Glyph* g = glyph(cp, sizePx, bold);
    // Without a glyph, a 15 px letter counts (15 + 1) / 2 = 8 px and a wide character 15.
    int adv = g ? g->advance : isWide(cp) ? sizePx : (sizePx + 1) / 2;
    advances_.emplace(key, adv);
    return adv;
}

int FontEngine::measure(std::string_view utf8, int sizePx, bool bold) {
    int w = 0;
    for (char32_t cp : decodeUtf8(utf8)) w += advance(cp, sizePx, bold);
    return w;
}

// Draws the characters [from, to) with the line's top at y and the pen starting at x. out must
// already hold w * h bytes; ink that falls outside is cut off.
void FontEngine::drawLine(const std::u32string& text, std::size_t from, std::size_t to, int sizePx, bool bold, int x,
                          int y, TextMask& out) {
    const int baseline = y + metrics(sizePx, bold).ascent;
    for (std::size_t i = from; i < to; ++i) {
        const Glyph* g = glyph(text[i], sizePx, bold);
        if (!g) continue;
        const int gx = x + g->left, gy = baseline - g->top;
        for (int r = std::max(0, -gy); r < g->h && gy + r < out.h; ++r) {
            const std::uint8_t* src = g->alpha.data() + static_cast<std::ptrdiff_t>(r) * g->w;
            std::uint8_t* dst = out.alpha.data() + static_cast<std::ptrdiff_t>(gy + r) * out.w;
            // Neighbouring glyphs can overlap, so their coverage is added and held at 255: 200 and
            // 100 must not wrap to 44.
            for (int c = std::max(0, -gx); c < g->w && gx + c < out.w; ++c)
                dst[gx + c] = static_cast<std::uint8_t>(std::min(255, dst[gx + c] + src[c]));
        }
        x += g->advance;
    }
}

bool FontEngine::render(std::string_view utf8, int sizePx, bool bold, TextMask& out) {
    sizePx = pixelSize(sizePx);
    if (utf8.empty() || !sized(sizePx, bold)) return false;
    const std::u32string text = decodeUtf8(utf8);
    // As wide as the advances, or as the ink where the last glyph reaches past its advance.
    int pen = 0, right = 0;
    for (char32_t cp : text) {
        if (const Glyph* g = glyph(cp, sizePx, bold)) {
            // With the pen at 20, ink that starts 1 px in and is 12 px wide reaches 33, even if
            // the advance ends at 30.
            right = std::max(right, pen + g->left + g->w);
            pen += g->advance;
        }
    }
    out.w = std::max(pen, right);
    out.h = metrics(sizePx, bold).height;
    if (out.w <= 0 || out.h <= 0) return false;
    out.alpha.assign(static_cast<std::size_t>(out.w) * out.h, 0);
    drawLine(text, 0, text.size(), sizePx, bold, 0, 0, out);
    return true;
}

bool FontEngine::renderWrapped(std::string_view utf8, int sizePx, bool bold, int wrapWidth, TextMask& out) {
    sizePx = pixelSize(sizePx);
    if (utf8.empty() || !sized(sizePx, bold)) return false;
    const std::u32string text = decodeUtf8(utf8);
    struct Line {
        std::size_t from, to;
        int width;
    };
    std::vector<Line> lines;
    auto isSpace = [](char32_t c) { return c == U' ' || c == U'\t'; };
    const std::size_t n = text.size();
    // i may equal n: a text that ends in a break then yields one more, empty line. A line cut for
    // width holds at least one character, so i moves forward on each pass.
    for (std::size_t i = 0; i <= n;) {
        std::size_t end = i, lastSpace = std::u32string::npos;
        int w = 0;
        while (end < n && text[end] != U'\n') {
            const int a = advance(text[end], sizePx, bold);
            // end > i lets a character wider than wrapWidth stand on a line of its own. Spaces may
            // run past the edge, since they are trimmed below.
            if (!isSpace(text[end]) && w + a > wrapWidth && end > i) break;
            if (isSpace(text[end])) lastSpace = end;
            w += a;
            ++end;
        }
        std::size_t next = end + 1;  // past the break, or past the end
        // With 10 px characters and wrapWidth 50, "abc defg" stops at e; the space at 3 becomes
        // the end and the next line starts at d.
        if (end < n && text[end] != U'\n') {
            // Too long: back to the last space when the line has one, else between characters.
            if (lastSpace != std::u32string::npos && lastSpace > i) end = lastSpace;
            next = end;
            while (next < n && isSpace(text[next])) ++next;
        }
        // Spaces at the end of a line take no room.
        std::size_t to = end;
        while (to > i && isSpace(text[to - 1])) --to;
        int width = 0;
        for (std::size_t k = i; k < to; ++k) width += advance(text[k], sizePx, bold);
        lines.push_back({i, to, width});
        i = next;
    }
    while (lines.size() > 1 && lines.back().from == lines.back().to) lines.pop_back();
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const int lineH = metrics(sizePx, bold).height;
    out.w = widest;
    out.h = lineH * static_cast<int>(lines.size());
    if (out.w <= 0 || out.h <= 0) return false;
    out.alpha.assign(static_cast<std::size_t>(out.w) * out.h, 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawLine(text, lines[i].from, lines[i].to, sizePx, bold, (widest - lines[i].width) / 2, static_cast<int>(i) * lineH, out);
    return true;
}

// Each byte that starts no valid sequence becomes its own U+FFFD and decoding goes on at the next
// byte, so a cut-off E3 81 gives two.
std::u32string decodeUtf8(std::string_view s, bool* hadErrors) {
    std::u32string out;
    out.reserve(s.size());
    bool bad = false;
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // A run of ASCII goes over in one piece.
            std::size_t end = i + 1;
            while (end < n && static_cast<unsigned char>(s[end]) < 0x80) ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<unsigned char>(s[k]);
            i = end;
            continue;
        }
        // Continuation bytes, 0xC0 and 0xC1 (which lead only overlong forms) and 0xF5 and up (past
        // U+10FFFF) cannot start a sequence and get length 0.
        int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? (c < 0xF0 ? 3 : 0) : c >= 0xC2 ? 2 : 0;
        char32_t cp = len == 4 ? (c & 0x07) : len == 3 ? (c & 0x0F) : (c & 0x1F);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are refused too.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.push_back(cp);
            i += len;
        } else {
            out.push_back(0xFFFD);
            bad = true;
            ++i;
        }
    }
    if (hadErrors) *hadErrors = bad;
    return out;
}

// U+3042 is written as E3 81 82. Surrogates and values past U+10FFFF have no UTF-8 form and become
// U+FFFD, for which the recursive call ends in the three-byte branch.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        appendUtf8(out, 0xFFFD);
    }
}

std::string encodeUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) appendUtf8(out, cp);
    return out;
}

}  // namespace pf
