// The reader's check of text that something drawn later covers in part: a caption half under
// an opaque panel is cut off; under a see-through panel, or dimmed as a whole behind a popup's
// backdrop (not read), it is not. Its check of print too small to read. What the player counts as a line seen before it reads or
// taps it, and its refusals to read a field or press a point or a path that does not show.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/harness/harness.hpp"
#include "support/player/player.hpp"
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

// Print too small to read: words under 18 px on the stage, a badge of a few letters under
// 14; a caption sized by its plate, or drawn at a scale, counts as it lands.
struct PrintCase {
    const char* name;
    const char* caption;
    int width;     // of the 60 px high plate
    double scale;  // of the plate on the stage
    bool small;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class SmallPrint : public ::testing::TestWithParam<PrintCase> {};

TEST_P(SmallPrint, IsReportedBelowTheSizeItsWordsNeed) {
    const PrintCase& c = GetParam();
    vt::Harness h;
    auto plate = captionOn(h.stage(), "plate", c.caption, c.width, 0xFF2A4A7A, 100);
    plate->scaleX = plate->scaleY = c.scale;
    std::string faults;
    for (const vt::sight::Fault& f : vt::sight::readerFaults(vt::sight::Frame(h.stage())))
        if (f.kind == "small print") faults += f.path + ": " + f.text + "\n";
    if (c.small) EXPECT_NE(faults.find("\"" + std::string(c.caption) + "\" at"), std::string::npos) << faults;
    else EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Sight, SmallPrint,
                         ::testing::Values(PrintCase{"WordsOnAWidePlate", "Saved to your records", 240, 1, false},
                                           PrintCase{"WordsOnANarrowPlate", "Saved to your records", 60, 1, true},
                                           PrintCase{"WordsOnAPlateShownAtHalfSize", "Saved to your records", 240, 0.5, true},
                                           PrintCase{"ABadgeAtItsSize", "NEW", 80, 1, false},
                                           PrintCase{"ABadgeOnATinyPlate", "NEW", 24, 1, true},
                                           PrintCase{"AMarkOnAPlateShownSmall", "OK", 60, 0.4, true}),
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
                 "it is under \"panel\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The player's own looks before it reads a field or presses a point or a path: a probe over the
// title (a button and a field on a plate, and a panel that takes no presses), then the one change
// each case makes; a refusal fails the test with the path (or point) and why.
struct LookCase {
    const char* name;
    void (*change)(pf::DisplayObjectContainer& probe);
    bool (*act)(vt::Player& p);  // the look and what follows it
    const char* failure;         // part of the failure, "" for none
    int pressed;                 // presses the button takes
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class PlayerLook : public ::testing::TestWithParam<LookCase> {};

std::shared_ptr<pf::Shape> plate(const char* name, double x, double y, double w, double h, std::uint32_t rgb) {
    auto s = std::make_shared<pf::Shape>();
    s->name = name;
    s->fillRect({0, 0, w, h}, rgb);
    s->x = x;
    s->y = y;
    return s;
}

TEST_P(PlayerLook, ReadsAndPressesOnlyWhatShows) {
    vt::Player p;
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    auto* scene = dynamic_cast<pf::DisplayObjectContainer*>(p.h.stage().find(p.scenePath()));
    ASSERT_NE(scene, nullptr);
    auto probe = std::make_shared<pf::Sprite>();
    probe->name = "probe";
    probe->addChild(plate("back", 0, 200, 640, 500, 0x20304A));
    auto button = plate("button", 100, 300, 200, 80, 0xE0A040);
    int presses = 0;
    button->addEventListener(pf::ev::MOUSE_DOWN, [&](pf::Event&) { ++presses; });
    probe->addChild(button);
    auto field = std::make_shared<pf::TextField>();
    field->name = "field";
    pf::TextFormat f;
    f.size = 28;
    f.color = 0xFFFFFF;
    field->setDefaultTextFormat(f);
    field->setWidth(400);
    field->setHeight(40);
    field->setText("Room 18");
    field->x = 100;
    field->y = 500;
    field->mouseEnabled = false;
    probe->addChild(field);
    scene->addChild(probe);
    GetParam().change(*probe);

    ::testing::TestPartResultArray failures;
    bool done = false;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        done = GetParam().act(p);
    }
    std::string said;
    for (int i = 0; i < failures.size(); ++i) said += failures.GetTestPartResult(i).message() + std::string("\n");
    if (*GetParam().failure) {
        EXPECT_FALSE(done);
        EXPECT_NE(said.find(GetParam().failure), std::string::npos) << said.substr(0, 2000);
    } else {
        EXPECT_TRUE(done);
        EXPECT_EQ(said, "");
    }
    EXPECT_EQ(presses, GetParam().pressed);
}

// A panel over the button and the field that lets presses through to what lies under it.
void coverAll(pf::DisplayObjectContainer& probe) {
    auto panel = plate("panel", 0, 250, 640, 400, 0x403020);
    panel->mouseEnabled = false;
    probe.addChild(panel);
}
// The same over the button's left half, its middle included.
void coverLeft(pf::DisplayObjectContainer& probe) {
    auto panel = plate("panel", 0, 250, 220, 400, 0x403020);
    panel->mouseEnabled = false;
    probe.addChild(panel);
}
// Nothing of the game takes presses.
void offPresses(pf::DisplayObjectContainer& probe) {
    for (pf::DisplayObjectContainer* o = &probe; o->parent(); o = o->parent()) o->mouseEnabled = o->mouseChildren = false;
}
void hide(pf::DisplayObjectContainer& probe, const char* part) { probe.getChildByName(part)->visible = false; }

bool readField(vt::Player& p) { return p.seenText("probe.field") == "Room 18"; }
bool tapButton(vt::Player& p) { return p.tapAt({200, 340}); }
bool dragButton(vt::Player& p) { return p.dragBy("probe.button", {0, 60}, 4); }

INSTANTIATE_TEST_SUITE_P(
    Sight, PlayerLook,
    ::testing::Values(
        LookCase{"ReadsAFieldInPlainSight", [](pf::DisplayObjectContainer&) {}, readField, "", 0},
        LookCase{"ReadsNoHiddenField", [](pf::DisplayObjectContainer& o) { hide(o, "field"); }, readField,
                 "read: \"main.TitleScene.probe.field\" is not seen: \"main.TitleScene.probe.field\" is hidden", 0},
        LookCase{"ReadsNoFaintField", [](pf::DisplayObjectContainer& o) { o.getChildByName("field")->alpha = 0.3; }, readField,
                 "is not seen: its alphas multiply to 0.30", 0},
        LookCase{"ReadsNoCoveredField", coverAll, readField, "is not seen: it is under \"main.TitleScene.probe.panel\"", 0},
        LookCase{"ReadsNoMissingField", [](pf::DisplayObjectContainer& o) { o.removeChild(o.getChildByName("field")); },
                 readField, "read: \"main.TitleScene.probe.field\" is not seen: there is no such object", 0},
        LookCase{"ReadsNoPlate", [](pf::DisplayObjectContainer& o) { o.getChildByName("button")->name = "field"; }, readField,
                 "is not seen: it is no text field", 0},
        LookCase{"TapsAButtonInPlainSight", [](pf::DisplayObjectContainer&) {}, tapButton, "", 1},
        LookCase{"TapsNoCoveredButton", coverAll, tapButton,
                 "tap: \"main.TitleScene.probe.button\" is not seen: it is under \"main.TitleScene.probe.panel\"", 0},
        // A press by point stays where it is put, on the covered half.
        LookCase{"TapsNoCoveredPointOfAHalfShownButton", coverLeft, tapButton,
                 "tap: \"main.TitleScene.probe.button\" is not seen: it is under \"main.TitleScene.probe.panel\"", 0},
        LookCase{"TapsNoFaintButton", [](pf::DisplayObjectContainer& o) { o.getChildByName("button")->alpha = 0.3; }, tapButton,
                 "tap: \"main.TitleScene.probe.button\" is not seen: its alphas multiply to 0.30", 0},
        LookCase{"TapsNoPointWhereNothingTakesPresses", offPresses, tapButton, "tap: nothing that takes a press is at 200, 340", 0},
        LookCase{"DragsAButtonInPlainSight", [](pf::DisplayObjectContainer&) {}, dragButton, "", 1},
        // A press by path goes for the half that shows.
        LookCase{"DragsAHalfShownButtonByItsShownHalf", coverLeft, dragButton, "", 1},
        LookCase{"DragsNoCoveredButton", coverAll, dragButton,
                 "tap: \"main.TitleScene.probe.button\" is not seen: it is under \"main.TitleScene.probe.panel\"", 0}),
    [](const auto& info) { return std::string(info.param.name); });
