#pragma once
// PNG encoding of bitmap pixels (8-bit RGBA, alpha kept), for sharing a picture.
#include "platform/display/display.hpp"
#include "platform/io/storage.hpp"

namespace pf {

// Throws std::invalid_argument for an empty bitmap and std::runtime_error when libpng fails.
Bytes encodePng(const BitmapData& bitmap);

}  // namespace pf
