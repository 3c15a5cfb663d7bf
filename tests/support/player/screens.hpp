#pragma once
// The two screens the advert tests run at, the harness options for each, and one pixel of a
// saved PNG.
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/harness/harness.hpp"

namespace vt {

struct Screen {
    const char* name;
    const char* device;
    int width, height;

    HarnessOptions options() const {
        HarnessOptions o;
        o.device = pf::DeviceProfile::make(device, width, height);
        return o;
    }
};

// The design screen on the desktop profile, and a tall Android phone.
inline auto bothScreens() {
    return ::testing::Values(Screen{"640x960", "desktop", 640, 960}, Screen{"1080x1920", "android", 1080, 1920});
}
inline std::string screenName(const ::testing::TestParamInfo<Screen>& info) { return std::string("Screen") + info.param.name; }

// Where the advert tests save the screens they read back: the gallery's folder when
// VELMORA_SHOTS names one, so scripts/screens.sh takes them fresh, else beside the build.
inline std::filesystem::path advertShotDir() {
    const char* shots = std::getenv("VELMORA_SHOTS");
    auto dir = shots ? std::filesystem::path(shots) : std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens";
    std::filesystem::create_directories(dir);
    return dir;
}

// The RGB of one pixel of a PNG file (0 when it cannot be read).
inline std::uint32_t pngPixel(const std::filesystem::path& png, int x, int y) {
    SDL_Surface* s = IMG_Load(png.string().c_str());
    if (!s) return 0;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    std::uint32_t v = 0;
    if (c && x >= 0 && y >= 0 && x < c->w && y < c->h) v = static_cast<const std::uint32_t*>(c->pixels)[y * (c->pitch / 4) + x] & 0xFFFFFF;
    if (c) SDL_FreeSurface(c);
    SDL_FreeSurface(s);
    return v;
}

}  // namespace vt
