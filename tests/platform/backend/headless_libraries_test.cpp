/*
 * Draws a text field in software and then looks through the libraries loaded in the process for
 * SDL. The search covers the whole process, so linking SDL into the test binary would fail it too.
 */
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"
#include "support/harness/harness.hpp"

namespace {

std::vector<std::string> loadedSdlLibraries() {
    std::vector<std::string> found;
    // The callback is a plain function pointer, so the lambda cannot capture and gets the vector
    // through the void pointer. Returning 0 continues with the next library.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libSDL2") != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &found);
    return found;
}

// A headless run draws its frames and their text itself: SDL, which only the window needs,
// is never loaded.
TEST(HeadlessRuntime, DrawsTextWithoutLoadingSdl) {
    vt::Harness h;
    auto field = std::make_shared<pf::TextField>();
    field->setWidth(600);
    field->setHeight(200);
    pf::TextFormat f;
    f.size = 32;
    f.color = 0xFFFFFF;
    f.bold = true;
    field->setDefaultTextFormat(f);
    field->setText("太字の行 Bold line");
    h.stage().addChild(field);
    h.step(2);

    pf::BitmapData frame(640, 960);
    pf::renderStage(h.stage(), frame);
    int lit = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 600; ++x) lit += (frame.getPixel32(x, y) & 0xFF) > 128;
    // Counting bright pixels proves that glyphs were really drawn, without tying the test to their
    // exact shapes.
    EXPECT_GT(lit, 300);
    EXPECT_EQ(loadedSdlLibraries(), std::vector<std::string>{});
}

}  // namespace
