#pragma once
// Pictures of the stage for headless runs: one design pixel per image pixel.
#include <filesystem>

#include "platform/render/software_renderer.hpp"

namespace pf {

// The whole display area (stage.displayWidth() x stage.displayHeight()) as a PNG file.
bool renderStageToPng(Stage& stage, const std::filesystem::path& path);

}  // namespace pf
