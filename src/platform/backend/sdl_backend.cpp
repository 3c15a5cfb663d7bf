// The real window: SDL2 video for the picture and input, SDL2_mixer (through the sound
// module) for sound, the machine's clock for time. SDL is opened here, when the window is;
// the window itself opens on a thread of its own while the game builds.
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/backend/backend.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/sdl/sdl_api.hpp"
#include "platform/sound/deferred_mixer.hpp"
#include "platform/sound/sound.hpp"

namespace pf {

namespace {

// A surface the renderer can draw into as it is: 32-bit pixels, red, green, blue from the
// top byte down (the alpha byte, if any, is written opaque or ignored).
bool drawableSurface(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f && f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000 && f->Gmask == 0x0000FF00 && f->Bmask == 0x000000FF &&
           s->pitch % 4 == 0 && s->pixels;
}

int windowSide(int asked) { return std::clamp(asked, 64, 8192); }

// The largest first frame drawn before its window is open (a 1440 x 2560 window's; larger
// ones wait for the window rather than hold a second frame).
constexpr long long kMostEarlyPixels = 1440LL * 2560;

struct OpenedWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string fault;  // why there is none
};

// SDL's video system and the window. On a thread of its own (see makeSdlBackend): nothing
// else calls SDL until it has returned, and everything after runs on the caller's thread.
OpenedWindow openWindow(const BackendOptions& options) {
    OpenedWindow o;
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        o.fault = std::string("the video system did not start: ") + sdl().GetError();
        return o;
    }
    const int w = windowSide(options.windowWidth), h = windowSide(options.windowHeight);
    SDL_Window* window = sdl().CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = nullptr;
    // The window's own surface when the renderer can draw into it, else a renderer and a
    // streaming texture (on a window made again: one that gave out its surface takes none).
    SDL_Surface* surface = window ? sdl().GetWindowSurface(window) : nullptr;
    if (window && !(surface && drawableSurface(surface))) {
        surface = nullptr;
        sdl().DestroyWindow(window);
        window = sdl().CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                    SDL_WINDOW_RESIZABLE);
    }
    if (window && !surface) {
        renderer = sdl().CreateRenderer(window, -1, 0);
        if (!renderer) renderer = sdl().CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!window || (!renderer && !surface)) {
        o.fault = std::string("no window: ") + sdl().GetError();
        if (window) sdl().DestroyWindow(window);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return o;
    }
    o.window = window;
    o.renderer = renderer;
    return o;
}

class SdlBackend final : public Backend {
public:
    SdlBackend(std::future<OpenedWindow> opening, const BackendOptions& options)
        : opening_(std::move(opening)),
          requestedW_(windowSide(options.windowWidth)),
          requestedH_(windowSide(options.windowHeight)) {}

    ~SdlBackend() override {
        mixer_.reset();
        if (!windowOpen()) return;
        if (texture_) sdl().DestroyTexture(texture_);
        if (renderer_) sdl().DestroyRenderer(renderer_);
        sdl().DestroyWindow(window_);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* name() const override { return "sdl"; }
    Clock& clock() override { return clock_; }
    // Its device opens after the first frame (or at the first play), so the library it
    // loads is read meanwhile and the first picture does not wait for it.
    Mixer& mixer() override {
        if (!mixer_)
            // SDL starts no two subsystems at once: a sound played before the first frame
            // waits for the window's opening to end before the audio device opens.
            mixer_ = makeDeferredMixer(
                [this] {
                    windowOpen();
                    return makeSdlMixer();
                },
                SoundLibrary::load(SoundLibrary::defaultPath()));
        return *mixer_;
    }
    bool quitRequested() const override { return quit_; }

    void pollEvents(InputSink& sink) override {
        // A phone activates the app as it launches; the desktop says so on the first poll.
        if (!started_) {
            started_ = true;
            setActive(true, sink);
        }
        // Before the first frame the window may still be opening; it has no events yet.
        if (!windowOpen(false)) return;
        SDL_Event e;
        while (sdl().PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    if (!quit_) {
                        if (sink.exiting) sink.exiting();
                        quit_ = true;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        Point p = toDesign(e.button.x, e.button.y);
                        auto& fn = e.type == SDL_MOUSEBUTTONDOWN ? sink.pointerDown : sink.pointerUp;
                        if (fn) fn(p.x, p.y);
                    }
                    break;
                case SDL_MOUSEMOTION: {
                    Point p = toDesign(e.motion.x, e.motion.y);
                    if (sink.pointerMove) sink.pointerMove(p.x, p.y);
                    break;
                }
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_LEAVE:
                            if (sink.pointerLeave) sink.pointerLeave();
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                        case SDL_WINDOWEVENT_RESTORED:
                            setActive(true, sink);
                            break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                        case SDL_WINDOWEVENT_MINIMIZED:
                            setActive(false, sink);
                            break;
                        default: break;
                    }
                    break;
                default: break;
            }
        }
    }

    void present(Stage& stage) override {
        if (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
            static_cast<long long>(requestedW_) * requestedH_ <= kMostEarlyPixels) {
            presentWhileOpening(stage);
            return;
        }
        if (!windowOpen()) return;
        show(stage, [&stage](const PixelTarget& t) { renderStage(stage, t); });
    }

    void waitNextFrame(double frameRate) override {
        double now = clock_.nowMs();
        if (!(frameRate > 0)) {
            // Stopped: nothing is due, but the window must stay responsive.
            due_ = -1;
            sdl().Delay(50);
            return;
        }
        // At 25 frames a second the period is 40 ms. With due_ at 1000 and now at 1010, the next
        // due time is 1040 and the wait 30 ms, so small delays do not add up. With now at 1050 the
        // lag exceeds a period and the schedule restarts at 1090.
        double period = 1000.0 / frameRate;
        // A late frame does not make the next ones hurry to catch up.
        due_ = (due_ < 0 || now - due_ > period) ? now + period : due_ + period;
        double wait = due_ - now;
        if (wait > 0) sdl().Delay(static_cast<Uint32>(std::min(wait, 1000.0)));
    }

private:
    // Whether the window is open; waits for its opening unless told not to. Without one the
    // game goes on in real time and draws nothing.
    bool windowOpen(bool wait = true) {
        if (opening_.valid()) {
            if (!wait && opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            OpenedWindow o = opening_.get();
            window_ = o.window;
            renderer_ = o.renderer;
            if (window_) mapFor(Stage::kDesignWidth, Stage::kDesignHeight, 0, 0);
            else trace("sdl: " + o.fault + "; no display: running without a window");
        }
        return window_ != nullptr;
    }

    // The first frame is drawn while the window still opens, at the size it was asked for,
    // and shown once it is open (drawn again if it opened at another size).
    void presentWhileOpening(Stage& stage) {
        const int w = requestedW_, h = requestedH_;
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        const PixelTarget early{frame.data(), w, h, w};
        renderStage(stage, early);
        if (!windowOpen()) return;
        show(stage, [&](const PixelTarget& t) {
            if (t.width != w || t.height != h) {
                renderStage(stage, t);
                return;
            }
            for (int y = 0; y < h; ++y)
                std::copy_n(early.pixels + static_cast<std::ptrdiff_t>(y) * w, w,
                            t.pixels + static_cast<std::ptrdiff_t>(y) * t.stride);
        });
    }

    // Fills the window's frame through `draw` and shows it: straight in the window's own
    // surface (SDL's framebuffer for it) when there is no renderer, else in a streaming
    // texture's pixels (every pixel is drawn each frame: a frame of our own beside it would
    // be one more copy of the window in memory and per frame).
    void show(Stage& stage, const std::function<void(const PixelTarget&)>& draw) {
        int w = 0, h = 0;
        sdl().GetWindowSize(window_, &w, &h);
        if (w <= 0 || h <= 0) return;  // minimised
        if (!renderer_) {
            SDL_Surface* s = sdl().GetWindowSurface(window_);  // made again after a resize
            if (!s || !drawableSurface(s)) {
                traceFrameFault();
                return;
            }
            if (SDL_MUSTLOCK(s) && sdl().LockSurface(s) != 0) return;
            mapFor(stage.displayWidth(), stage.displayHeight(), stage.designOffsetX(), stage.designOffsetY());
            draw(PixelTarget{static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4});
            if (SDL_MUSTLOCK(s)) sdl().UnlockSurface(s);
            sdl().UpdateWindowSurface(window_);
            return;
        }
        if (!texture_ || frameW_ != w || frameH_ != h) {
            if (texture_) sdl().DestroyTexture(texture_);
            frameW_ = w;
            frameH_ = h;
            texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            if (!texture_) {
                trace(std::string("sdl: cannot make a frame of ") + std::to_string(w) + "x" + std::to_string(h) +
                      ": " + sdl().GetError());
                return;
            }
        }
        mapFor(stage.displayWidth(), stage.displayHeight(), stage.designOffsetX(), stage.designOffsetY());
        void* pixels = nullptr;
        int pitch = 0;
        if (sdl().LockTexture(texture_, nullptr, &pixels, &pitch) != 0 || !pixels || pitch % 4 != 0) {
            traceFrameFault();
            return;
        }
        draw(PixelTarget{static_cast<std::uint32_t*>(pixels), w, h, pitch / 4});
        sdl().UnlockTexture(texture_);
        sdl().RenderClear(renderer_);
        sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl().RenderPresent(renderer_);
    }

    // Once a run: a frame that cannot be drawn fails the same way on every frame after it.
    void traceFrameFault() {
        if (frameFaultTraced_) return;
        frameFaultTraced_ = true;
        trace(std::string("sdl: cannot draw the frame: ") + sdl().GetError());
    }
    bool frameFaultTraced_ = false;

    // Callbacks fire on a change of active_, which starts false, so activate and deactivate
    // alternate. The new state is recorded before the call, and also when the callback is empty.
    void setActive(bool on, InputSink& sink) {
        if (active_ == on) return;
        active_ = on;
        auto& fn = on ? sink.activate : sink.deactivate;
        if (fn) fn();
    }

    void mapFor(double displayW, double displayH, double offX, double offY) {
        int w = 0, h = 0;
        sdl().GetWindowSize(window_, &w, &h);
        double dw = std::max(1.0, displayW), dh = std::max(1.0, displayH);
        // The smaller ratio fits the whole stage into the window, centred, with bars on the other
        // axis. A 640x960 stage in a 1280x960 window gets min(2, 1) = 1 and a left margin of (1280
        // - 640) / 2 = 320.
        double scale = std::min(w / dw, h / dh);
        // A window of zero size gives scale 0, and such a matrix has no inverse.
        if (!(scale > 0)) scale = 1;
        toWindow_ = {scale, 0, 0, scale, (w - dw * scale) / 2 + offX * scale, (h - dh * scale) / 2 + offY * scale};
        toDesign_ = toWindow_.inverted();
    }

    // Half a pixel is added so that the point tested is the centre of the window pixel, not its
    // top left corner.
    Point toDesign(int wx, int wy) const { return toDesign_.apply({wx + 0.5, wy + 0.5}); }

    std::future<OpenedWindow> opening_;
    int requestedW_, requestedH_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    SystemClock clock_;
    std::unique_ptr<Mixer> mixer_;
    Matrix toWindow_, toDesign_;
    // Time on clock_ when the next frame is due; negative means no schedule, so the next wait
    // counts from the current time.
    double due_ = -1;
    bool quit_ = false;
    bool started_ = false;
    bool active_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options) {
    if (!sdl().ok()) {
        trace("sdl: " + sdl().error);
        trace("no display: running headless");
        return makeHeadlessBackend(options);
    }
    // Frames are drawn in software; a GL context only to show them costs some 70 MB of driver
    // memory, more than the whole game may use. The environment still overrides these.
    sdl().SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    sdl().SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Starting the video system (the display server's connection, its input method, the
    // session bus) is most of a start in a window, and none of it needs the game: the window
    // opens beside the game's building, and the first frame waits for it.
    return std::make_unique<SdlBackend>(std::async(std::launch::async, openWindow, options), options);
}

}  // namespace pf
