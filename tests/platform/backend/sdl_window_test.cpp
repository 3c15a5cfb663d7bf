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

// What the window shows, read back through SDL itself (the back end keeps its window to
// itself; SDL numbers windows from 1).
std::vector<std::uint32_t> windowPixels(int& w, int& h) {
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return {};
    auto fromId = reinterpret_cast<SDL_Window* (*)(Uint32)>(dlsym(lib, "SDL_GetWindowFromID"));
    auto surfaceOf = reinterpret_cast<SDL_Surface* (*)(SDL_Window*)>(dlsym(lib, "SDL_GetWindowSurface"));
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = fromId(id);
    SDL_Surface* s = window ? surfaceOf(window) : nullptr;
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

TEST(SdlWindow, TheFirstFrameShownIsTheStageAsDrawnAtTheWindowsSize) {
    VideoDriver offscreen("offscreen");
    pf::BackendOptions o;
    o.windowWidth = 320;
    o.windowHeight = 480;
    auto backend = pf::makeSdlBackend(o);
    ASSERT_STREQ(backend->name(), "sdl");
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

TEST(SdlWindow, ADisplayThatCannotOpenIsSaidOnceAndTheGameGoesOnWithoutAWindow) {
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
