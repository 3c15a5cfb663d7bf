// The window back end on SDL's own drivers (no display server): its window opens on a
// thread while the caller goes on, so the first frame and a display that cannot open are the
// cases to get right.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/backend/backend.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/display.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"

namespace {

// A stage whose picture shows any misplaced row or column: bands of colour, one thin.
std::shared_ptr<pf::Stage> bandedStage() {
    auto stage = std::make_shared<pf::Stage>();
    auto shape = std::make_shared<pf::Shape>();
    shape->fillRect({0, 0, 640, 960}, 0x203040);
    shape->fillRect({40, 100, 300, 200}, 0xE04020);
    shape->fillRect({0, 477, 640, 3}, 0x20E040);
    shape->fillRect({601, 0, 5, 960}, 0xF0F0F0);
    stage->addChild(shape);
    return stage;
}

struct VideoDriver {
    explicit VideoDriver(const char* name) { setenv("SDL_VIDEODRIVER", name, 1); }
    ~VideoDriver() { unsetenv("SDL_VIDEODRIVER"); }
};

// The back end keeps its window to itself: the test reaches it through SDL (which numbers
// windows from 1), loaded by the back end already.
template <typename Fn>
Fn sdlFunction(const char* name) {
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    return lib ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

SDL_Window* theWindow() {
    auto fromId = sdlFunction<SDL_Window* (*)(Uint32)>("SDL_GetWindowFromID");
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; fromId && id < 16 && !window; ++id) window = fromId(id);
    return window;
}

// What the window shows, read back through SDL itself.
std::vector<std::uint32_t> windowPixels(int& w, int& h) {
    auto surfaceOf = sdlFunction<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
    SDL_Window* window = theWindow();
    SDL_Surface* s = window && surfaceOf ? surfaceOf(window) : nullptr;
    if (!s || s->format->BytesPerPixel != 4) return {};
    w = s->w;
    h = s->h;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) out.push_back(row[x] | 0xFF000000u);
    }
    return out;
}

// A window on SDL's offscreen driver unless a test names another (the driver is read as
// the window opens, on the back end's own thread).
struct SdlWindow : ::testing::Test {
    VideoDriver offscreen{"offscreen"};
    std::unique_ptr<pf::Backend> open(int w, int h) {
        pf::BackendOptions o;
        o.windowWidth = w;
        o.windowHeight = h;
        auto backend = pf::makeSdlBackend(o);
        EXPECT_STREQ(backend->name(), "sdl");
        return backend;
    }
};

TEST_F(SdlWindow, TheFirstFrameShownIsTheStageAsDrawnAtTheWindowsSize) {
    auto backend = open(320, 480);
    auto stage = bandedStage();
    // At once, as the game's first tick does: the window is most likely still opening.
    backend->present(*stage);
    int w = 0, h = 0;
    const std::vector<std::uint32_t> shown = windowPixels(w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 480);
    pf::BitmapData expected(w, h);
    pf::renderStage(*stage, expected);
    std::size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differing += shown[static_cast<std::size_t>(y) * w + x] != (expected.getPixel32(x, y) | 0xFF000000u);
    EXPECT_EQ(differing, 0u);
}

// A window resized to another shape shows the display scaled to fit and plain black bars,
// though the stage has pictures past the display's edges on every side (as scenes place
// them for tall phones).
TEST_F(SdlWindow, AResizedWindowShowsTheDisplayBetweenBlackBars) {
    auto backend = open(640, 960);
    auto stage = bandedStage();
    auto beyond = std::make_shared<pf::Shape>();
    beyond->fillRect({-400, -400, 1440, 400}, 0xC0C000);
    beyond->fillRect({-400, 960, 1440, 400}, 0xC0C000);
    beyond->fillRect({-400, 0, 400, 960}, 0x00C0C0);
    beyond->fillRect({640, 0, 400, 960}, 0x00C0C0);
    stage->addChild(beyond);
    backend->present(*stage);  // the window is open after it
    auto resize = sdlFunction<void (*)(SDL_Window*, int, int)>("SDL_SetWindowSize");
    ASSERT_TRUE(resize && theWindow());
    // The display's own picture, which the window shows at half or whole size.
    pf::BitmapData whole(640, 960);
    pf::renderStage(*stage, whole);
    struct Case {
        int w, h;
        int areaX, areaY, scaleDown;  // where the display lands, and 1 / its scale
    };
    for (const Case c : {Case{1000, 960, 180, 0, 1}, Case{640, 1200, 0, 120, 1}, Case{500, 480, 90, 0, 2}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        resize(theWindow(), c.w, c.h);
        backend->present(*stage);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> shown = windowPixels(w, h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        const int areaW = 640 / c.scaleDown, areaH = 960 / c.scaleDown;
        std::size_t litInBars = 0, differingInside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = shown[static_cast<std::size_t>(y) * w + x];
                const int ax = x - c.areaX, ay = y - c.areaY;
                if (ax < 0 || ay < 0 || ax >= areaW || ay >= areaH) litInBars += p != 0xFF000000u;
                // Scaled down, every pixel still shows some of the stage's opaque picture.
                else differingInside += c.scaleDown == 1 ? p != (whole.getPixel32(ax, ay) | 0xFF000000u) : p == 0xFF000000u;
            }
        EXPECT_EQ(litInBars, 0u);
        EXPECT_EQ(differingInside, 0u);
    }
}

TEST_F(SdlWindow, ADisplayThatCannotOpenIsSaidOnceAndTheGameGoesOnWithoutAWindow) {
    VideoDriver missing("no-such-video-driver");
    pf::TraceCapture traces;
    auto backend = pf::makeSdlBackend({});
    ASSERT_STREQ(backend->name(), "sdl");  // SDL itself loaded: only the display failed
    int activated = 0;
    pf::InputSink sink;
    sink.activate = [&] { ++activated; };
    auto stage = bandedStage();
    for (int frame = 0; frame < 3; ++frame) {
        backend->pollEvents(sink);
        backend->present(*stage);
    }
    EXPECT_EQ(activated, 1);  // a launch, as on a phone
    EXPECT_FALSE(backend->quitRequested());
    EXPECT_EQ(std::count_if(traces.lines().begin(), traces.lines().end(),
                            [](const std::string& l) { return l.find("no display: running without a window") != std::string::npos; }),
              1)
        << (traces.lines().empty() ? "" : traces.lines().front());
}

}  // namespace
