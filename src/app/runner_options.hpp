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
    std::string server;             // app server host, kept for the game
    bool headless = false;
    long frames = 0;  // 0: until the app exits (headless: one frame)
    std::filesystem::path png;
};

inline constexpr const char* kUsage =
    "usage: velmora [--device desktop|ios|android] [--screen WxH] [--storage DIR] [--server HOST]\n"
    "               [--headless] [--frames N] [--png PATH]";

namespace detail {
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
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--device") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (*v != "desktop" && *v != "ios" && *v != "android") {
                error = "--device must be desktop, ios or android, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.device = *v;
        } else if (a == "--screen") {
            const std::string* v = value();
            if (!v) return std::nullopt;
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
    if (!o.png.empty() && !o.headless) {
        error = "--png works with --headless only";
        return std::nullopt;
    }
    return o;
}

}  // namespace app
