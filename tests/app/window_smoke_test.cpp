// The game in its real window on a virtual X server: presses made with real mouse events at
// stage positions mapped to the window, what the X server shows after each, focus taken away
// and given back, the window manager's close request, and the save file left on disk.
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/runtime.hpp"
#include "platform/display/geometry.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "platform/display/library.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"
#include "support/xwindow/stage_to_window.hpp"
#include "support/xwindow/x_session.hpp"

namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

// ---- What the player presses ---------------------------------------------------------------
// A target is an object of a scene, found by instance path in the package's library class of
// that scene: the press goes to the middle of `path`, and the picture must change over
// `changePath` (the object itself when empty).
struct Target {
    const char* what;
    const char* scene;
    const char* path;
    const char* changePath;
    double share;  // least share of the area's pixels that must change (a new line of text: a few %)
    // A lower part of its screen (footer, talk area): on a taller display it moves down by
    // the lower margin.
    bool lowerPart;
};

const Target kTitleStart{"the title's start button", "TitleScene", "titleAnime.startButton", "", 0.5, false};
const Target kOpeningTalk{"the opening's talk area", "OPScene", "talkAriaAnime.talkAria.talkAriaBackground",
                          "talkAriaAnime.talkAria.bodyText", 0.01, true};
// A first launch on Android shows the own-app advert over the title: its close button (the
// library's "Zengamen" frame at the design origin) is pressed first there.
const Target kOwnAppClose{"the own-app advert's close button", "", "", "", 0.3, false};
constexpr int kOpeningTaps = 3;  // the first may land while the talk area is still coming in
// ---------------------------------------------------------------------------------------------

// A target's spot and area on the stage (the scene at the stage's origin), from the library.
struct Placed {
    double x = 0, y = 0;
    pf::Rect change;
};
const Placed kOwnAppCloseSpot{552, 237, {0, 0, 640, 960}};

pf::DisplayObject* byPath(pf::DisplayObject* from, const std::string& path) {
    std::size_t start = 0;
    while (from && start < path.size()) {
        std::size_t end = path.find('.', start);
        if (end == std::string::npos) end = path.size();
        auto* box = dynamic_cast<pf::DisplayObjectContainer*>(from);
        from = box ? box->getChildByName(path.substr(start, end - start)) : nullptr;
        start = end + 1;
    }
    return from;
}

std::optional<Placed> place(const pf::Library& library, const Target& t) {
    if (!library.has(t.scene)) return std::nullopt;
    pf::DisplayObjectPtr scene = library.create(t.scene);
    pf::DisplayObject* pressed = byPath(scene.get(), t.path);
    pf::DisplayObject* changed = byPath(scene.get(), *t.changePath ? t.changePath : t.path);
    if (!pressed || !changed) return std::nullopt;
    pf::Rect r = pressed->getBounds(scene.get());
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    return Placed{r.x + r.width / 2, r.y + r.height / 2, changed->getBounds(scene.get())};
}

// A press lands in the window; an environment switch moves every press by half the window
// (wrapping inside it), to see the test fail on a wrong mapping.
bool pressesMisplaced() {
    const char* v = std::getenv("VELMORA_SMOKE_MISPLACE");
    return v && *v && std::string(v) != "0";
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Samples in a stretch of the raw 16-bit output the disk audio driver writes.
bool anySound(const std::string& raw, std::size_t from, std::size_t to) {
    from &= ~std::size_t{1};
    to = std::min(to, raw.size()) & ~std::size_t{1};
    for (std::size_t i = from; i < to; i += 2)
        if (raw[i] != 0 || raw[i + 1] != 0) return true;
    return false;
}

double blackShare(const vx::Capture& c, const vx::WindowRect& r) {
    vx::Capture black{c.width, c.height, std::vector<std::uint32_t>(c.rgb.size(), 0)};
    return 1 - vx::changedShare(black, c, r);
}

struct WindowCase {
    const char* name;
    std::vector<std::string> args;
    int screenWidth, screenHeight;  // the device's screen, which sets the display size
    int windowWidth, windowHeight;  // the window the game must open
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowSmoke : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-window-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        dir_ = tmpl;
        fs::create_directories(dir_ / "storage");
    }
    void TearDown() override {
        std::error_code ec;
        if (HasFailure() || std::getenv("VELMORA_SMOKE_KEEP"))
            std::printf("kept %s (screenshots, game output)\n", dir_.c_str());
        else
            fs::remove_all(dir_, ec);
    }

    std::string gameLog() const { return readText(dir_ / "game.err"); }
    std::size_t audioBytes() const {
        std::error_code ec;
        auto n = fs::file_size(dir_ / "audio.raw", ec);
        return ec ? 0 : static_cast<std::size_t>(n);
    }

    // Waits until the game's output holds `line` at least `count` times.
    bool waitForTrace(const std::string& line, std::size_t count, int timeoutMs) {
        auto until = std::chrono::steady_clock::now() + Ms(timeoutMs);
        while (occurrences(gameLog(), line) < count) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(Ms(50));
        }
        return true;
    }

    // The picture once it stands still: three looks in a row alike, or changed only where the
    // look before changed too (a marker blinking in place; a line being written moves on).
    // When it keeps moving for longer than `timeoutMs`, the last look.
    vx::Capture settled(vx::XClient& x, vx::WindowId w, int timeoutMs) {
        auto until = std::chrono::steady_clock::now() + Ms(timeoutMs);
        vx::Capture last = x.capture(w);
        vx::WindowRect lastBox;
        int still = 0;
        while (still < 3 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(Ms(120));
            vx::Capture now = x.capture(w);
            vx::WindowRect box = vx::changedBox(last, now);
            bool blinking = box.width > 0 && box.x == lastBox.x && box.y == lastBox.y && box.width == lastBox.width &&
                            box.height == lastBox.height && box.width * box.height * 100 < now.width * now.height;
            still = (box.width == 0 || blinking) ? still + 1 : 0;
            if (box.width > 0) lastBox = box;
            last = std::move(now);
        }
        return last;
    }

    void keepShot(const vx::Capture& c, const std::string& name) { vx::saveCapturePng(c, dir_ / (name + ".png")); }

    fs::path dir_;
};

TEST_P(WindowSmoke, PressesReachTheGameAndTheCloseButtonKeepsTheSave) {
    const WindowCase& wc = GetParam();
    pf::Library library;
    pf::installTextFieldFactory(library);
    library.load(fs::path(VELMORA_PACKAGE_DIR) / "assets" / "library");
    std::optional<Placed> start = place(library, kTitleStart), talk = place(library, kOpeningTalk);
    ASSERT_TRUE(start) << "no " << kTitleStart.path << " in the library's " << kTitleStart.scene;
    ASSERT_TRUE(talk) << "no " << kOpeningTalk.path << " in the library's " << kOpeningTalk.scene;
    if (vx::findProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed: no way to press in the window";
    vx::VirtualXServer xserver;
    if (!xserver.running()) GTEST_SKIP() << "no virtual X server: " << xserver.error();
    vx::XClient x(xserver.display());
    if (!x.connected()) GTEST_SKIP() << "cannot connect to the virtual X server on " << xserver.display();

    // No session bus: SDL's video start would otherwise fork to autolaunch one while the
    // game's other threads run, which a loaded test machine does not need to risk.
    std::map<std::string, std::string> env = {{"DISPLAY", xserver.display()},
                                              {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                              {"SDL_VIDEODRIVER", "x11"},
                                              {"SDL_AUDIODRIVER", "disk"},
                                              {"SDL_DISKAUDIOFILE", (dir_ / "audio.raw").string()}};
    std::vector<std::string> argv = {VELMORA_GAME_EXE, "--storage", (dir_ / "storage").string()};
    argv.insert(argv.end(), wc.args.begin(), wc.args.end());
    vx::ChildProcess game;
    std::string error;
    ASSERT_TRUE(game.start(argv, env, dir_ / "game.out", dir_ / "game.err", error)) << error;

    vx::WindowId w = x.waitForWindowOf(game.pid(), 20000);
    ASSERT_NE(w, 0u) << "the game opened no window; its output:\n" << gameLog();
    ASSERT_EQ(gameLog().find("no display: running headless"), std::string::npos) << gameLog();
    x.focus(w);  // what a window manager does with a new window
    vx::WindowRect g = x.geometry(w);
    ASSERT_EQ(g.width, wc.windowWidth);
    ASSERT_EQ(g.height, wc.windowHeight);
    vx::DisplayBox box = vx::DisplayBox::forScreen(wc.screenWidth, wc.screenHeight);
    vx::StageToWindow map(box, g.width, g.height);

    // The title, once the curtain has opened and the picture stands still.
    vx::Capture shown;
    auto until = std::chrono::steady_clock::now() + Ms(20000);
    do {
        shown = settled(x, w, 5000);
    } while (blackShare(shown, map.rect(0, 0, 640, 960)) > 0.5 && std::chrono::steady_clock::now() < until);
    keepShot(shown, "0-title");
    ASSERT_LT(blackShare(shown, map.rect(0, 0, 640, 960)), 0.5) << "the title never showed";

    // Another window raised over the game takes the focus: suspend. Focus back: resume.
    {
        // The title's music.
        auto heard = std::chrono::steady_clock::now() + Ms(5000);
        while (!anySound(readText(dir_ / "audio.raw"), 0, audioBytes()) && std::chrono::steady_clock::now() < heard)
            std::this_thread::sleep_for(Ms(100));
        ASSERT_TRUE(anySound(readText(dir_ / "audio.raw"), 0, audioBytes())) << "no title music";
    }
    vx::WindowId other = x.raiseOtherWindowOver(g);
    ASSERT_TRUE(waitForTrace("_onDeactivateHandler:Main中断します", 1, 5000)) << gameLog();
    std::this_thread::sleep_for(Ms(300));  // the paused channels' last buffer drains
    std::size_t pausedFrom = audioBytes();
    std::this_thread::sleep_for(Ms(600));
    std::size_t pausedTo = audioBytes();
    x.destroyWindow(other);
    x.focus(w);
    ASSERT_TRUE(waitForTrace("_onActivate：Mainアクティブになります", 2, 5000)) << gameLog();
    ASSERT_TRUE(waitForTrace("フレームレートを元に戻します", 1, 5000)) << gameLog();
    EXPECT_TRUE(std::regex_search(gameLog(), std::regex("フレームレートを元に戻します[1-9][0-9]*")));
    std::this_thread::sleep_for(Ms(800));
    std::string audio = readText(dir_ / "audio.raw");
    EXPECT_GT(pausedTo, pausedFrom) << "the sound device stopped running";
    EXPECT_FALSE(anySound(audio, pausedFrom, pausedTo)) << "sound went on while suspended";
    EXPECT_TRUE(anySound(audio, pausedTo, audio.size())) << "the music did not come back after the resume";

    // The player's presses, each with a look at what changed.
    std::vector<std::pair<const Target*, Placed>> presses;
    if (std::find(wc.args.begin(), wc.args.end(), "android") != wc.args.end())
        presses.push_back({&kOwnAppClose, kOwnAppCloseSpot});
    presses.push_back({&kTitleStart, *start});
    for (int i = 0; i < kOpeningTaps; ++i) presses.push_back({&kOpeningTalk, *talk});
    vx::Capture prev = settled(x, w, 3000);
    int n = 0;
    for (const auto& [target, spot] : presses) {
        ++n;
        double down = target->lowerPart ? box.offsetY() : 0;
        vx::WindowPoint at = map.point(spot.x, spot.y + down);
        if (pressesMisplaced()) at = {(at.x + g.width / 2) % g.width, (at.y + g.height / 2) % g.height};
        std::string sx = std::to_string(g.x + at.x), sy = std::to_string(g.y + at.y);
        const pf::Rect& c = spot.change;
        vx::WindowRect area = map.rect(c.x, c.y + down, c.width, c.height);
        // A screen still on its way in (the curtain, the talk area's entry) lets a press pass
        // unseen, as it would a player's: such a press is made again, for a while.
        auto giveUp = std::chrono::steady_clock::now() + Ms(15000);
        vx::Capture after;
        double changed = 0;
        int tries = 0;
        do {
            ++tries;
            ASSERT_EQ(vx::runToEnd({"xdotool", "mousemove", sx, sy, "mousedown", "1", "sleep", "0.1", "mouseup", "1"},
                                   {{"DISPLAY", xserver.display()}}, 10000),
                      0)
                << "xdotool failed to press";
            after = settled(x, w, 8000);  // long enough for a line of the talk to be written out
            changed = vx::changedShare(prev, after, area);
        } while (changed <= target->share && std::chrono::steady_clock::now() < giveUp);
        keepShot(after, std::to_string(n) + "-after-press");
        EXPECT_GT(changed, target->share) << "press " << n << " on " << target->what << " (stage " << spot.x << ","
                                          << spot.y + down << ", window " << at.x << "," << at.y
                                          << ") changed too little there, " << tries << " tries";
        prev = std::move(after);
    }

    // The close button: the window manager's close request, never a kill.
    ASSERT_TRUE(x.takesCloseRequests(w)) << "a window manager would have to kill the game to close it";
    x.requestClose(w);
    std::optional<int> code = game.waitFor(20000);
    ASSERT_TRUE(code) << "the game did not end on the close request";
    EXPECT_EQ(*code, 0) << gameLog();
    EXPECT_EQ(occurrences(gameLog(), "_exitHandler：Main終了します"), 1u) << gameLog();

    std::string save = readText(dir_ / "storage" / "vexa_prim");
    nlohmann::json v;
    ASSERT_EQ(pf::decodeValue(pf::Bytes(save.begin(), save.end()), v), pf::DecodeStatus::Ok) << "no readable save";
    ASSERT_TRUE(v.is_object());
    EXPECT_EQ(v.value("ini", 0), 1);
    EXPECT_GT(v.value("lastAppData", std::int64_t{0}), 0) << "the exit did not write its time";
    ASSERT_TRUE(v.contains("isReset"));
    EXPECT_EQ(v["isReset"], false) << "no new game begun";
}

INSTANTIATE_TEST_SUITE_P(Devices, WindowSmoke,
                         ::testing::Values(WindowCase{"Desktop", {}, 640, 960, 640, 960},
                                           WindowCase{"AndroidScaled",
                                                      {"--device", "android", "--screen", "1080x1920"},
                                                      1080, 1920, 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The mapping from stage positions to the window, held against the renderer ----

struct MapCase {
    const char* name;
    int screenWidth, screenHeight, windowWidth, windowHeight;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class StageToWindowMap : public ::testing::TestWithParam<MapCase> {};

// The back end turns a window pixel into a stage position through the renderer's transform;
// every mapped position must come back to within one window pixel of where it started.
TEST_P(StageToWindowMap, ComesBackThroughTheRenderersTransform) {
    const MapCase& c = GetParam();
    pf::Stage stage;
    vx::DisplayBox box = vx::DisplayBox::forScreen(c.screenWidth, c.screenHeight);
    stage.setDisplaySize(box.width, box.height);
    ASSERT_DOUBLE_EQ(stage.designOffsetX(), box.offsetX());
    ASSERT_DOUBLE_EQ(stage.designOffsetY(), box.offsetY());
    pf::Matrix toStage = pf::stageTransform(stage, c.windowWidth, c.windowHeight).inverted();
    vx::StageToWindow map(box, c.windowWidth, c.windowHeight);
    for (double sx : {0.0, 1.0, 171.5, 320.0, 639.0})
        for (double sy : {0.0, 2.0, 480.0, 638.0, 959.0}) {
            vx::WindowPoint p = map.point(sx, sy);
            pf::Point back = toStage.apply({p.x + 0.5, p.y + 0.5});
            EXPECT_NEAR(back.x, sx, 1 / map.scale()) << sx << "," << sy;
            EXPECT_NEAR(back.y, sy, 1 / map.scale()) << sx << "," << sy;
        }
}

INSTANTIATE_TEST_SUITE_P(Screens, StageToWindowMap,
                         ::testing::Values(MapCase{"Desktop", 640, 960, 640, 960},
                                           MapCase{"AndroidScaled", 1080, 1920, 540, 960},
                                           MapCase{"TallPhone", 1125, 2436, 443, 960},
                                           MapCase{"Tablet", 1536, 2048, 720, 960},
                                           MapCase{"WindowMadeLarger", 1080, 1920, 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StageToWindowMap, KnownPlacesOnTheScaledPhoneWindow) {
    // 1080 x 1920: display 640 x 1137, design box 89 design px down, window 540 x 960.
    vx::DisplayBox box = vx::DisplayBox::forScreen(1080, 1920);
    EXPECT_EQ(box.height, 1137);
    EXPECT_EQ(box.offsetY(), 89);
    vx::StageToWindow map(box, 540, 960);
    EXPECT_DOUBLE_EQ(map.scale(), 540.0 / 640);
    vx::WindowPoint top = map.point(0, 0);
    EXPECT_EQ(top.x, 0);
    EXPECT_EQ(top.y, 75);
    vx::WindowRect box960 = map.rect(0, 0, 640, 960);
    EXPECT_EQ(box960.width, 540);
    EXPECT_EQ(box960.height, 810);
}

// A wrong mapping, a press moved by half the window, misses the title's start button; the
// right one lands on it (through the transform the back end inverts).
TEST(StageToWindowMap, APressMovedByHalfTheWindowMissesTheStartButton) {
    pf::Library library;
    pf::installTextFieldFactory(library);
    library.load(fs::path(VELMORA_PACKAGE_DIR) / "assets" / "library");
    std::optional<Placed> start = place(library, kTitleStart);
    ASSERT_TRUE(start);
    const pf::Rect& button = start->change;
    for (auto [sw, sh, ww, wh] : {std::array{640, 960, 640, 960}, std::array{1080, 1920, 540, 960}}) {
        pf::Stage stage;
        vx::DisplayBox box = vx::DisplayBox::forScreen(sw, sh);
        stage.setDisplaySize(box.width, box.height);
        pf::Matrix toStage = pf::stageTransform(stage, ww, wh).inverted();
        vx::StageToWindow map(box, ww, wh);
        auto lands = [&](vx::WindowPoint p) {
            pf::Point s = toStage.apply({p.x + 0.5, p.y + 0.5});
            return s.x >= button.x && s.x < button.x + button.width && s.y >= button.y &&
                   s.y < button.y + button.height;
        };
        vx::WindowPoint right = map.point(start->x, start->y);
        EXPECT_TRUE(lands(right)) << ww << "x" << wh;
        EXPECT_FALSE(lands({(right.x + ww / 2) % ww, (right.y + wh / 2) % wh})) << ww << "x" << wh;
        EXPECT_FALSE(lands({right.x + ww / 2, right.y + wh / 2})) << ww << "x" << wh;
    }
}

}  // namespace
