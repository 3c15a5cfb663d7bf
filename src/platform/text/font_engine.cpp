#include "platform/text/font_engine.hpp"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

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
    if (fcFind(kFamily, bold, [&](FcPattern* m) { return hasFamily(m, kFamily); }, out)) return true;
    if (fcFind("sans:lang=ja", bold, speaksJapanese, out)) return true;
    return fcFind("sans", bold, [](FcPattern*) { return true; }, out);
}

bool isWide(char32_t cp) {
    return cp >= 0x1100 && !(cp >= 0x2000 && cp < 0x2E80) && !(cp >= 0xFF61 && cp <= 0xFFDC);
}

}  // namespace

FontEngine& FontEngine::instance() {
    static FontEngine engine;
    return engine;
}

void FontEngine::preload() { (void)FcInit(); }

FontEngine::FontEngine() {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        trace(std::string("text: font library failed to start: ") + TTF_GetError());
        return;
    }
    ttfReady_ = true;
    locate();
}

FontEngine::~FontEngine() {
    for (auto& o : open_)
        if (o.font) TTF_CloseFont(o.font);
    open_ = {};
    faces_.clear();
    if (ttfReady_) TTF_Quit();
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
        boldPath_ = bold.file;
        boldIndex_ = bold.index;
    }
}

int FontEngine::pixelSize(double sizePx) {
    if (!(sizePx >= 1)) return 1;  // also NaN
    return static_cast<int>(std::lround(std::min(sizePx, static_cast<double>(kMaxSize))));
}

FontEngine::Face& FontEngine::face(int sizePx, bool bold) {
    sizePx = pixelSize(sizePx);
    auto key = std::make_pair(sizePx, bold);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    Face f;
    if (ttfReady_ && !path_.empty()) {
        bool realBold = bold && !boldPath_.empty();
        const std::string& file = realBold ? boldPath_ : path_;
        // One open font per weight (a CJK face is large to open and to keep); each size is
        // set on it in place when it is asked for.
        Open& o = open_[bold ? 1 : 0];
        if (!o.font && !o.failed) {
            o.font = TTF_OpenFontIndex(file.c_str(), sizePx, realBold ? boldIndex_ : index_);
            if (!o.font) {
                o.failed = true;
                trace("text: cannot open font " + file + ": " + TTF_GetError());
            } else {
                o.size = sizePx;
                TTF_SetFontKerning(o.font, 0);
                TTF_SetFontHinting(o.font, TTF_HINTING_LIGHT);
                if (bold && !realBold) TTF_SetFontStyle(o.font, TTF_STYLE_BOLD);
            }
        }
        if (o.font && sized(o, sizePx)) {
            f.font = o.font;
            f.metrics.ascent = TTF_FontAscent(f.font);
            f.metrics.descent = -TTF_FontDescent(f.font);
            f.metrics.height = f.metrics.ascent + f.metrics.descent;
        }
    }
    if (!f.font) {
        f.metrics.ascent = static_cast<int>(std::ceil(sizePx * 0.88));
        f.metrics.descent = static_cast<int>(std::ceil(sizePx * 0.24));
        f.metrics.height = f.metrics.ascent + f.metrics.descent;
    }
    return faces_.emplace(key, f).first->second;
}

bool FontEngine::sized(Open& o, int sizePx) {
    if (o.size == sizePx) return true;
    if (TTF_SetFontSize(o.font, sizePx) != 0) {
        trace("text: cannot set the font to " + std::to_string(sizePx) + " px: " + TTF_GetError());
        return false;
    }
    o.size = sizePx;
    return true;
}

TTF_Font* FontEngine::font(int sizePx, bool bold) {
    Face& f = face(sizePx, bold);
    if (!f.font) return nullptr;
    Open& o = open_[bold ? 1 : 0];
    return sized(o, pixelSize(sizePx)) ? f.font : nullptr;
}

FontMetrics FontEngine::metrics(int sizePx, bool bold) { return face(sizePx, bold).metrics; }

int FontEngine::advance(char32_t cp, int sizePx, bool bold) {
    sizePx = pixelSize(sizePx);
    std::uint64_t key = (static_cast<std::uint64_t>(cp) << 20) | (static_cast<std::uint64_t>(sizePx) << 1) | (bold ? 1 : 0);
    auto it = advances_.find(key);
    if (it != advances_.end()) return it->second;
    int adv = 0;
    TTF_Font* f = font(sizePx, bold);
    if (!f || TTF_GlyphMetrics32(f, cp, nullptr, nullptr, nullptr, nullptr, &adv) != 0)
        adv = isWide(cp) ? sizePx : (sizePx + 1) / 2;
    advances_.emplace(key, adv);
    return adv;
}

int FontEngine::measure(std::string_view utf8, int sizePx, bool bold) {
    int w = 0;
    for (char32_t cp : decodeUtf8(utf8)) w += advance(cp, sizePx, bold);
    return w;
}

std::u32string decodeUtf8(std::string_view s, bool* hadErrors) {
    std::u32string out;
    out.reserve(s.size());
    bool bad = false;
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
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
