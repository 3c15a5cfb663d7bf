#pragma once
// The size a picture claims, read from its header alone: a few kilobytes of compressed data
// can claim gigabytes of pixels, so the size is checked before anything is decoded.
#include <optional>
#include <string_view>

namespace pf {

struct ImageSize {
    enum class Format { Png, Jpeg, Gif, WebP };
    Format format;
    int width = 0;
    int height = 0;
};

// The format and size of a PNG, JPEG, GIF or WebP picture; nullopt for any other bytes and
// for a header cut short. For a GIF the larger of the screen and the first frame counts, for
// a JPEG the first frame header.
std::optional<ImageSize> readImageSize(std::string_view bytes);

}  // namespace pf
