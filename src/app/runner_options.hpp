/*
 * Turns the argument list into a RunnerOptions value in one pass from left to right, or stops at
 * the first bad argument with a one-line error. Options that take a value fetch it through a small
 * helper that also moves the loop on, and numbers go through one strict parser. Rules that involve
 * two options are checked after the loop, so the order on the command line does not matter. When
 * an option is repeated, the later value wins.
 */
#pragma once
// Command line of the desktop runner. Header-only: the executable is one source file.
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct RunnerOptions {
    std::string device = "desktop";
    int screenWidth = 0;  // 0: the profile's own screen
    int screenHeight = 0;
    std::filesystem::path storage;  // empty: the default storage folder
    // Empty makes main start the local app server and use its host instead.
    std::string server;             // app server host, kept for the game
    bool headless = false;
    long frames = 0;  // 0: until the app exits (headless: one frame)
    std::filesystem::path png;
    bool help = false;     // --help: print kUsage and kOptionHelp, run nothing
    bool version = false;  // --version: print the version, run nothing
};

inline constexpr const char* kUsage =
    "usage: velmora [--device desktop|ios|ios-noshare|android] [--screen WxH] [--storage DIR]\n"
    "               [--server HOST] [--headless] [--frames N] [--png PATH]\n"
    "       velmora --help | --version";

inline constexpr const char* kOptionHelp =
    "options:\n"
    "  --device desktop|ios|ios-noshare|android\n"
    "                                the phone to behave like (default desktop: a fixed 640 x 960\n"
    "                                display; ios-noshare: an iPhone without the share extension)\n"
    "  --screen WxH                  the simulated screen resolution in pixels, such as 1080x1920\n"
    "  --storage DIR                 the app storage folder (default ~/.local/share/velmora)\n"
    "  --server HOST                 the app server host[:port] (default: a local server started with the game)\n"
    "  --headless                    no window; runs on a virtual clock, the same run every time\n"
    "  --frames N                    run N frames and exit (headless without it: one frame)\n"
    "  --png PATH                    with --headless: save the last frame as a PNG picture\n"
    "  --help                        print this help and exit\n"
    "  --version                     print the version and exit";

namespace detail {
// Accepts a whole decimal number from 1 to max. from_chars stops at the first character it cannot
// use, so the end check is what refuses "12px"; a number too large for long comes back as an error
// code. On failure out keeps its old value.
inline bool parsePositive(std::string_view s, long max, long& out) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v <= 0 || v > max) return false;
    out = v;
    return true;
}
}  // namespace detail

// Parses argv[1..]. On a bad command line returns nullopt and sets `error` to one line.
inline std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& args, std::string& error) {
    RunnerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i onto the value, so the loop's own ++i then passes it. The next argument is taken
        // as it stands, even if it looks like an option: "--storage --headless" names a folder
        // "--headless". On null, error is already set and the caller just returns.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            // Asked for help, the rest of the line does not matter.
            RunnerOptions h;
            // A fresh object drops the options read so far. A bad argument before --help has
            // already ended the parse with an error, though.
            h.help = true;
            return h;
        } else if (a == "--version") {
            RunnerOptions v;
            v.version = true;
            return v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--device") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (*v != "desktop" && *v != "ios" && *v != "ios-noshare" && *v != "android") {
                error = "--device must be desktop, ios, ios-noshare or android, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.device = *v;
        } else if (a == "--screen") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            // Splits at the first x: "1080x1920" gives w = 1080 and h = 1920, while "10x20x30"
            // fails because "20x30" is not a whole number. The npos test must come first, since
            // npos + 1 wraps to 0 and the height would be read from the start of the string.
            std::size_t x = v->find('x');
            long w = 0, h = 0;
            // A phone screen; anything beyond 16384 px a side is a typo, not a device.
            if (x == std::string::npos || !detail::parsePositive(std::string_view(*v).substr(0, x), 16384, w) ||
                !detail::parsePositive(std::string_view(*v).substr(x + 1), 16384, h)) {
                error = "--screen wants WxH in pixels, such as 1080x1920, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.screenWidth = static_cast<int>(w);
            o.screenHeight = static_cast<int>(h);
        } else if (a == "--storage") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--storage needs a folder";
                return std::nullopt;
            }
            o.storage = *v;
        } else if (a == "--server") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (v->empty() || v->find_first_of("/?#@ \t\r\n") != std::string::npos) {
                error = "--server wants a host name (with an optional :port), not \"" + *v + "\"";
                return std::nullopt;
            }
            o.server = *v;
        } else if (a == "--frames") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            // Zero is refused because 0 in frames means that no count was given.
            if (!detail::parsePositive(*v, 100'000'000, o.frames)) {
                error = "--frames wants a positive number, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--png") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--png needs a file";
                return std::nullopt;
            }
            o.png = *v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop so that --png may come before --headless.
    if (!o.png.empty() && !o.headless) {
        error = "--png works with --headless only";
        return std::nullopt;
    }
    return o;
}

}  // namespace app
