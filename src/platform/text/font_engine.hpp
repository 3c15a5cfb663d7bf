#pragma once
// The one font of the game (a Japanese face that also covers Latin), opened through FreeType
// once per face, its size set in place. Layout and drawing both measure through here, so what a
// text field reports is what the renderer draws. Main thread only.
#include <cstdint>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace pf {

// Rendered text: coverage 0-255 per pixel, row by row.
struct TextMask {
    int w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;  // positive, below the baseline
    int height = 0;   // ascent + descent: the height of one line
};

class FontEngine {
public:
    // The engine of the process, started on first use.
    static FontEngine& instance();
    // Reads the font configuration ahead of the first use; any thread may call it.
    static void preload();

    FontEngine();
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // False when no font file could be found or opened; measurements then use a fixed
    // fallback (half the size per Latin letter, the size per other character).
    bool available() const { return !path_.empty(); }
    const std::string& fontPath() const { return path_; }
    const std::string& familyName() const { return family_; }

    // Sizes are rounded to whole pixels and kept within 1..kMaxSize.
    static constexpr int kMaxSize = 400;
    static int pixelSize(double sizePx);

    int advance(char32_t cp, int sizePx, bool bold);
    FontMetrics metrics(int sizePx, bool bold);
    // Width of a run: the sum of its advances (kerning is off, so drawing matches).
    int measure(std::string_view utf8, int sizePx, bool bold);

    // A run as coverage, one line high (metrics().height, the baseline at ascent) and its
    // advances wide. False when there is no font or nothing to draw.
    bool render(std::string_view utf8, int sizePx, bool bold, TextMask& out);
    // Lines broken to fit wrapWidth pixels (after spaces where there are any, else between
    // characters; breaks in the text kept), each centred in the widest.
    bool renderWrapped(std::string_view utf8, int sizePx, bool bold, int wrapWidth, TextMask& out);

private:
    // A rendered glyph: its coverage and where it sits from the pen on the baseline.
    struct Glyph {
        int left = 0, top = 0, w = 0, h = 0;
        int advance = 0;
        std::vector<std::uint8_t> alpha;
    };
    // An open face and the size it is set to now.
    struct Open {
        FT_FaceRec_* face = nullptr;
        int size = 0;
        bool failed = false;
    };
    Open* sized(int sizePx, bool bold);
    const Glyph* glyph(char32_t cp, int sizePx, bool bold);
    void drawLine(const std::u32string& text, std::size_t from, std::size_t to, int sizePx, bool bold, int x, int y,
                  TextMask& out);
    void locate();

    std::string path_;
    int index_ = 0;
    std::string boldPath_;
    int boldIndex_ = 0;
    std::string family_;
    FT_LibraryRec_* ft_ = nullptr;
    bool fcReady_ = false;
    std::map<std::pair<int, bool>, FontMetrics> metrics_;
    // The regular face, and the bold one (left closed when the regular face is emboldened).
    std::array<Open, 2> open_{};
    std::unordered_map<std::uint64_t, int> advances_;
    // Rendered glyphs by code point, size and weight; emptied when it grows past its bound.
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::size_t glyphBytes_ = 0;
};

// UTF-8 helpers shared by the text and render modules. Bad bytes decode to U+FFFD, so a
// string is only ever cut between whole code points.
std::u32string decodeUtf8(std::string_view s, bool* hadErrors = nullptr);
void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(std::u32string_view s);

}  // namespace pf
