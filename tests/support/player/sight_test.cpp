// The reader's check of text that something drawn later covers in part: a caption half under
// an opaque panel is cut off; under a see-through panel, or dimmed as a whole behind a popup's
// backdrop (not read), it is not. And what the player counts as a line seen before it reads
// or taps it.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"

namespace {

// A plate 60 px high with a white caption, on the stage at (x, 400).
std::shared_ptr<pf::Bitmap> captionOn(pf::Stage& stage, const char* name, const char* caption, int width,
                                      std::uint32_t plate, double x) {
    auto pixels = std::make_shared<pf::BitmapData>(width, 60, plate);
    pixels->caption = caption;
    pixels->captionColor = 0xFFFFFF;
    auto b = std::make_shared<pf::Bitmap>(pixels);
    b->name = name;
    b->x = x;
    b->y = 400;
    stage.addChild(b);
    return b;
}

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
    captionOn(h.stage(), "button", "Record", 240, 0xFF2A4A7A, 200);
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

// What the player counts as seen: a line on a plate, then the one change each case makes.
struct SeenCase {
    const char* name;
    void (*change)(pf::Stage& stage, pf::DisplayObject& line);
    const char* why;  // the start of the reason, "" when seen
};

void PrintTo(const SeenCase& c, std::ostream* os) { *os << c.name; }

class SeenLine : public ::testing::TestWithParam<SeenCase> {};

TEST_P(SeenLine, IsSeenOnlyWhenShownOnTheDisplayAndUncovered) {
    vt::Harness h;
    auto line = captionOn(h.stage(), "line", "Where were you at ten?", 300, 0xFF20304A, 100);
    GetParam().change(h.stage(), *line);
    const std::string why = vt::sight::unseen(vt::sight::Frame(h.stage()), line.get());
    if (*GetParam().why) EXPECT_EQ(why.rfind(GetParam().why, 0), 0u) << why;
    else EXPECT_EQ(why, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sight, SeenLine,
    ::testing::Values(
        SeenCase{"InPlainSight", [](pf::Stage&, pf::DisplayObject&) {}, ""},
        SeenCase{"Hidden", [](pf::Stage&, pf::DisplayObject& l) { l.visible = false; }, "\"line\" is hidden"},
        SeenCase{"FadedBelowHalf", [](pf::Stage&, pf::DisplayObject& l) { l.alpha = 0.3; }, "its alphas multiply to"},
        SeenCase{"OffTheDisplay", [](pf::Stage&, pf::DisplayObject& l) { l.x = 2000; }, "it lies off the display"},
        SeenCase{"UnderAnOpaquePanel",
                 [](pf::Stage& stage, pf::DisplayObject&) {
                     auto panel = std::make_shared<pf::Shape>();
                     panel->name = "panel";
                     panel->fillRect({0, 300, 640, 300}, 0x403020);
                     stage.addChild(panel);
                 },
                 "it shows at 0%"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
