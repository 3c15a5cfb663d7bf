#pragma once
// The cache of shared library pictures: the chat icons, made once per number and shared by
// every message of that sender. A clip by descent, never shown.
#include <array>
#include <functional>
#include <string>

#include "platform/display/movie_clip.hpp"

namespace pf {
class Library;
}

class BitmapDataMaster : public pf::MovieClip {
public:
    static constexpr int kLineIconCount = 8;

    // Pictures come from this library; null: none (each request says so).
    explicit BitmapDataMaster(const pf::Library* library = nullptr);

    // The chat icon of that number ("lineIcon" + iconNo), made on the first request.
    // A number outside 0..7 is traced and gets icon 0; null when the library lacks it.
    pf::BitmapDataPtr getLineIcon(int iconNo);

    std::array<pf::BitmapDataPtr, kLineIconCount> lineIconsBitMapData{};
    // Makes the bitmap data of a library class; the given library's unless replaced.
    std::function<pf::BitmapDataPtr(const std::string&)> makeBitmapData;
};
