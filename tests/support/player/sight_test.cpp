// The reader's check of text that something drawn later covers in part: a caption half under
// an opaque panel is cut off; under a see-through panel, or dimmed as a whole behind a popup's
// backdrop (not read), it is not.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"

namespace {

struct CoverCase {
    const char* name;
    double panelAlpha;  // the panel over the caption's lower half
    double dim;         // a backdrop over everything, 0 for none
    bool cut;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class CoveredCaption : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveredCaption, IsCutOnlyWhenTheRestOfItIsInPlainSight) {
    const CoverCase& c = GetParam();
    vt::Harness h;
    auto pixels = std::make_shared<pf::BitmapData>(240, 60, 0xFF2A4A7A);
    pixels->caption = "Record";
    pixels->captionColor = 0xFFFFFF;
    auto button = std::make_shared<pf::Bitmap>(pixels);
    button->name = "button";
    button->x = 200;
    button->y = 400;
    h.stage().addChild(button);
    auto panel = std::make_shared<pf::Shape>();
    panel->name = "panel";
    panel->fillRect({0, 0, 400, 100}, 0xE8EEF6, c.panelAlpha);
    panel->x = 120;
    panel->y = 430;
    h.stage().addChild(panel);
    if (c.dim > 0) {
        auto dim = std::make_shared<pf::Shape>();
        dim->fillRect({0, 0, 640, 960}, 0x000000, c.dim);
        h.stage().addChild(dim);
    }
    std::string faults;
    for (const vt::sight::Fault& f : vt::sight::readerFaults(vt::sight::Frame(h.stage())))
        if (f.kind == "cut off") faults += f.path + ": " + f.text + "\n";
    if (c.cut) EXPECT_NE(faults.find("\"Record\" by \"panel\" drawn over part of it"), std::string::npos) << faults;
    else EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Sight, CoveredCaption,
                         ::testing::Values(CoverCase{"OpaquePanel", 1, 0, true}, CoverCase{"SeeThroughPanel", 0.5, 0, false},
                                           CoverCase{"AllBehindABackdrop", 1, 0.6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
