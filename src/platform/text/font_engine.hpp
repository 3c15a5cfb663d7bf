#pragma once
// The one font of the game (a Japanese face that also covers Latin), opened through SDL2_ttf
// once per weight, its size set in place. Layout and drawing both measure through here, so what a
// text field reports is what the renderer draws. Main thread only.
#include <cstdint>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font;

namespace pf {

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

    TTF_Font* font(int sizePx, bool bold);
    int advance(char32_t cp, int sizePx, bool bold);
    FontMetrics metrics(int sizePx, bool bold);
    // Width of a run: the sum of its advances (kerning is off, so drawing matches).
    int measure(std::string_view utf8, int sizePx, bool bold);

private:
    struct Face {
        TTF_Font* font = nullptr;
        FontMetrics metrics;
    };
    // The open font of a weight, and the size it is set to now.
    struct Open {
        TTF_Font* font = nullptr;
        int size = 0;
        bool failed = false;
    };
    Face& face(int sizePx, bool bold);
    bool sized(Open& o, int sizePx);
    void locate();

    std::string path_;
    int index_ = 0;
    std::string boldPath_;
    int boldIndex_ = 0;
    std::string family_;
    bool ttfReady_ = false;
    bool fcReady_ = false;
    std::map<std::pair<int, bool>, Face> faces_;
    std::array<Open, 2> open_{};
    std::unordered_map<std::uint64_t, int> advances_;
};

// UTF-8 helpers shared by the text and render modules. Bad bytes decode to U+FFFD, so a
// string is only ever cut between whole code points.
std::u32string decodeUtf8(std::string_view s, bool* hadErrors = nullptr);
void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(std::u32string_view s);

}  // namespace pf
