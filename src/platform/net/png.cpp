/*
 * Turns a bitmap into PNG bytes held in memory. encodePng() unpacks the pixels into RGBA order and
 * owns the buffers, while writePng() drives libpng over them and reports failure as false, which
 * encodePng() turns into an exception. libpng's output comes back piece by piece through
 * appendBytes().
 */
#include "platform/net/png.hpp"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace pf {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}

// Nothing is buffered here. With a null flush function libpng would use its own, which takes the
// io pointer for a FILE*.
void noFlush(png_structp) {}

// Kept free of C++ objects with destructors: libpng reports errors by longjmp.
bool writePng(Bytes* out, const std::uint8_t* rgba, int w, int h, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must come before the calls below: an error in any of them jumps back here with a nonzero
    // result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * w * 4);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Bytes encodePng(const BitmapData& bitmap) {
    const int w = bitmap.width(), h = bitmap.height();
    if (w <= 0 || h <= 0) throw std::invalid_argument("cannot encode an empty bitmap");
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    const auto& px = bitmap.pixels();
    // Pixels are 0xAARRGGBB: 0x80FF4020 becomes the bytes FF 40 20 80. The buffer has room for w *
    // h of them.
    for (std::size_t i = 0; i < px.size(); ++i) {
        std::uint32_t p = px[i];
        rgba[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    Bytes out;
    if (!writePng(&out, rgba.data(), w, h, rows.data())) throw std::runtime_error("PNG encoding failed");
    return out;
}

}  // namespace pf
