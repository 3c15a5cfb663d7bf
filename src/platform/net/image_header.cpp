#include "platform/net/image_header.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pf {
namespace {

using Bytes = std::string_view;

std::uint32_t byteAt(Bytes b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(Bytes b, std::size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
std::uint32_t le16(Bytes b, std::size_t i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }
std::uint32_t le24(Bytes b, std::size_t i) { return le16(b, i) | byteAt(b, i + 2) << 16; }
std::uint32_t be32(Bytes b, std::size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }
std::uint32_t le32(Bytes b, std::size_t i) { return le16(b, i) | le16(b, i + 2) << 16; }

int clampSide(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, INT_MAX)); }

ImageSize sized(ImageSize::Format f, std::uint32_t w, std::uint32_t h) { return {f, clampSide(w), clampSide(h)}; }

std::optional<ImageSize> png(Bytes b) {
    // The header chunk must come first.
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
    return sized(ImageSize::Format::Png, be32(b, 16), be32(b, 20));
}

std::optional<ImageSize> jpeg(Bytes b) {
    std::size_t i = 2;
    while (i + 1 < b.size()) {
        if (byteAt(b, i) != 0xFF) return std::nullopt;
        const std::uint32_t marker = byteAt(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA || i + 2 > b.size()) return std::nullopt;  // no frame header
        const std::uint32_t length = be16(b, i);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 7 > b.size()) return std::nullopt;
            return sized(ImageSize::Format::Jpeg, be16(b, i + 5), be16(b, i + 3));
        }
        if (length < 2) return std::nullopt;
        i += length;
    }
    return std::nullopt;
}

std::optional<ImageSize> gif(Bytes b) {
    if (b.size() < 13) return std::nullopt;
    const std::uint32_t screenW = le16(b, 6), screenH = le16(b, 8);
    const std::uint32_t flags = byteAt(b, 10);
    std::size_t i = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u);
    while (i < b.size()) {
        const std::uint32_t block = byteAt(b, i);
        if (block == 0x2C) {
            if (i + 9 > b.size()) return std::nullopt;
            return sized(ImageSize::Format::Gif, std::max(screenW, le16(b, i + 5)), std::max(screenH, le16(b, i + 7)));
        }
        if (block != 0x21) return std::nullopt;  // the trailer, or no GIF block
        i += 2;                                  // introducer and label
        while (i < b.size() && byteAt(b, i) != 0) i += 1 + byteAt(b, i);
        ++i;  // the empty sub-block that ends the extension
    }
    return std::nullopt;
}

std::optional<ImageSize> webp(Bytes b) {
    const Bytes chunk = b.substr(12, 4);
    if (chunk == "VP8 ") {
        if (b.size() < 30 || byteAt(b, 23) != 0x9D || byteAt(b, 24) != 0x01 || byteAt(b, 25) != 0x2A) return std::nullopt;
        return sized(ImageSize::Format::WebP, le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (b.size() < 25 || byteAt(b, 20) != 0x2F) return std::nullopt;
        const std::uint32_t bits = le32(b, 21);
        return sized(ImageSize::Format::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X" && b.size() >= 30) return sized(ImageSize::Format::WebP, le24(b, 24) + 1, le24(b, 27) + 1);
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> readImageSize(std::string_view bytes) {
    if (bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") return png(bytes);
    if (bytes.size() >= 3 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8 && byteAt(bytes, 2) == 0xFF)
        return jpeg(bytes);
    if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return gif(bytes);
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return webp(bytes);
    return std::nullopt;
}

}  // namespace pf
