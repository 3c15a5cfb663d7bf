// Every registered scene built on the real library at both screen sizes: none may lack a part
// its code finds (a scene says "layout has no" for each one missing). And a scene whose layout
// does lack one says so and still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "e2e/story_app.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"
#include "support/player/screens.hpp"
#include "system/SceneNames.hpp"

namespace {

// A day in progress past its tutorials, so the day's scenes have what they read.
void dayUnderWay(vt::StoryApp& app) {
    MyFileObjectManager& fo = app.fo();
    fo.setIsReset(false);
    fo.setOP(2);
    fo.restartDay(1);
    fo.setStartingChapter(1, 2);
    fo.finishLineTutorial();
    fo.finishFirstLine();
    fo.setDayEvent(1);
}

class SceneLayoutTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};
std::string caseName(const ::testing::TestParamInfo<std::tuple<const char*, const char*>>& info) {
    std::string screen = std::get<1>(info.param);
    return std::string(std::get<0>(info.param)) + "_" + screen.replace(screen.find('x'), 1, "by");
}

TEST_P(SceneLayoutTest, HasEveryPartItsCodeFinds) {
    const std::string scene = std::get<0>(GetParam());
    const bool tall = std::string(std::get<1>(GetParam())) == "1080x1920";
    vt::StoryApp app(tall ? vt::tallPhone() : vt::HarnessOptions{});
    dayUnderWay(app);
    app.h.traces().clear();
    app.go(scene);
    app.h.step(30);
    EXPECT_EQ(app.sceneName(), scene);
    for (const std::string& line : app.h.traces().lines())
        if (line.find("layout has no") != std::string::npos) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(SceneNames::all),
                                            ::testing::Values("640x960", "1080x1920")),
                         caseName);

// A meeting's background picture reaches every edge of the display, tall ones too.
class MeetingBackgroundTest : public SceneLayoutTest {};

TEST_P(MeetingBackgroundTest, FillsTheDisplay) {
    const std::string scene = std::get<0>(GetParam());
    const bool tall = std::string(std::get<1>(GetParam())) == "1080x1920";
    vt::StoryApp app(tall ? vt::tallPhone() : vt::HarnessOptions{});
    dayUnderWay(app);
    app.go(scene);
    app.h.step(30);
    pf::Stage& stage = app.h.stage();
    const pf::Rect display{-stage.designOffsetX(), -stage.designOffsetY(), stage.displayWidth(), stage.displayHeight()};
    const pf::Rect back = app.part("backAnime.image")->getBounds(&stage);
    EXPECT_TRUE(back.intersected(display) == display)
        << "picture " << back.y << " to " << back.bottom() << ", display " << display.y << " to " << display.bottom();
}

INSTANTIATE_TEST_SUITE_P(Meetings, MeetingBackgroundTest,
                         ::testing::Combine(::testing::Values(SceneNames::GameScene, SceneNames::TrueEndScene),
                                            ::testing::Values("640x960", "1080x1920")),
                         caseName);

// The black picture (a talk's dark background, the debate's dimmer, centred on the design
// box) reaches every edge of a tall display.
TEST(BlackBackground, CoversATallDisplayCentred) {
    vt::StoryApp app(vt::tallPhone());
    pf::Stage& stage = app.h.stage();
    const pf::Rect display{-stage.designOffsetX(), -stage.designOffsetY(), stage.displayWidth(), stage.displayHeight()};
    auto dim = app.h.runtime().library().create("BlackBackground");
    const pf::Rect b = dim->getBounds(dim.get());
    const pf::Rect centred{320 - b.width / 2, 480 - b.height / 2, b.width, b.height};
    EXPECT_TRUE(centred.intersected(display) == display) << "picture " << centred.y << " to " << centred.bottom();
    EXPECT_LE(b.y, display.y) << "as a background, at the origin";
}

// A scene of day 1 on a tall phone, settled, drawn at 1080 x 1920: the colour at a point in
// design coordinates. Drawn in memory, as a PNG of the same size would be (tests run side by
// side, and a file of one name is theirs to share).
class TallScene {
public:
    explicit TallScene(const char* scene) : app(vt::tallPhone()), frame(1080, 1920) {
        dayUnderWay(app);
        app.go(scene);
        app.h.step(30);
        pf::renderStage(app.h.stage(), frame);
    }
    std::uint32_t at(double x, double y) {
        pf::Stage& stage = app.h.stage();
        const double scale = 1080 / stage.displayWidth();
        const int px = static_cast<int>((x + stage.designOffsetX()) * scale);
        const int py = static_cast<int>((y + stage.designOffsetY()) * scale);
        if (px < 0 || py < 0 || px >= frame.width() || py >= frame.height()) return 0;
        return frame.getPixel32(px, py) & 0xFFFFFF;
    }
    vt::StoryApp app;
    pf::BitmapData frame;
};

// The final meeting's bands above and below the design box are of its night hall's colour:
// no lighter bar over the scene's edges.
TEST(FinalMeetingLayout, TheBandsOfATallPhoneMatchTheHall) {
    TallScene t(SceneNames::TrueEndScene);
    const std::uint32_t hall = t.at(40, 120);
    EXPECT_EQ(t.at(40, -40), hall) << "above the design box";
    EXPECT_EQ(t.at(40, 1000), hall) << "below it";
}

// The floor's map floor runs on down to the objective line, with no dark band between them
// where the map's window ends.
TEST(FloorLayout, TheMapFloorReachesTheObjectiveLineOnATallPhone) {
    TallScene t(SceneNames::FloorScene);
    const pf::Rect log = t.app.part("footerLog")->getBounds(&t.app.h.stage());
    EXPECT_EQ(t.at(320, log.y - 20), 0x3d3328u) << "above the objective line at " << log.y - 20;
}

struct MissingPart {
    const char* scene;
    const char* part;
};
void PrintTo(const MissingPart& c, std::ostream* os) { *os << c.scene << " without " << c.part; }
class BrokenLayoutTest : public ::testing::TestWithParam<MissingPart> {};

TEST_P(BrokenLayoutTest, SaysWhatIsMissingAndRuns) {
    const MissingPart& c = GetParam();
    vt::StoryApp app;
    dayUnderWay(app);
    // The scene's class again, without the part: the later definition wins.
    std::ifstream in(std::filesystem::path(VELMORA_PACKAGE_DIR) / "assets" / "library" / "story_screens2.json");
    nlohmann::json lib = nlohmann::json::parse(in);
    nlohmann::json cls = lib.at(c.scene);
    auto& kids = cls.at("children");
    const auto before = kids.size();
    kids.erase(std::remove_if(kids.begin(), kids.end(), [&](const nlohmann::json& k) { return k.value("name", "") == c.part; }),
               kids.end());
    ASSERT_LT(kids.size(), before);
    ASSERT_TRUE(app.h.runtime().library().loadText(nlohmann::json{{c.scene, cls}}.dump(), "broken"));
    app.h.traces().clear();
    app.go(c.scene);
    app.h.step(30);
    EXPECT_EQ(app.sceneName(), c.scene);
    EXPECT_TRUE(app.h.traces().contains(std::string(c.scene) + ": the layout has no " + c.part));
}

INSTANTIATE_TEST_SUITE_P(Parts, BrokenLayoutTest,
                         ::testing::Values(MissingPart{"FloorScene", "footerLog"}, MissingPart{"FloorScene", "footerMC"},
                                           MissingPart{"StartScene", "timeLimitView"},
                                           MissingPart{"StartScene", "skipButtonAnime"}),
                         [](const auto& info) { return std::string(info.param.scene) + "_" + info.param.part; });

}  // namespace

// The phone's first cell holds whichever member's private chat is waiting, so its title names
// none of them: every speaker of the story's scripts is checked against it.
TEST(PhoneChats, ThePrivateCellNamesNoOneMember) {
    vt::StoryApp app;
    auto phone = app.h.runtime().library().create("PhoneAnime");
    auto* clip = dynamic_cast<pf::DisplayObjectContainer*>(phone.get());
    ASSERT_NE(clip, nullptr);
    auto* title = dynamic_cast<pf::TextField*>(clip->find("phoneView.cell1.title"));
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(title->text().empty());
    std::set<std::string> speakers;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(VELMORA_PACKAGE_DIR) / "textfile")) {
        std::ifstream in(f.path());
        const nlohmann::json script = nlohmann::json::parse(in, nullptr, false);
        if (!script.is_object()) continue;
        for (const auto& [label, lines] : script.items())
            if (lines.is_array())
                for (const auto& line : lines)
                    if (line.is_object() && line.value("ID", "") == "1" && !line.value("Name", "").empty())
                        speakers.insert(line.value("Name", ""));
    }
    ASSERT_GT(speakers.size(), 3u);
    EXPECT_EQ(speakers.count(title->text()), 0u) << title->text() << " is one member";
}
