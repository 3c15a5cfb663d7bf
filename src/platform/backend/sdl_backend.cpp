// The real window: SDL2 video for the picture and input, SDL2_mixer (through the sound
// module) for sound, the machine's clock for time. SDL is opened here, when the window is.
#include <algorithm>
#include <cmath>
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

class SdlBackend final : public Backend {
public:
    SdlBackend(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
        mapFor(Stage::kDesignWidth, Stage::kDesignHeight, 0, 0);
    }

    ~SdlBackend() override {
        mixer_.reset();
        if (texture_) sdl().DestroyTexture(texture_);
        if (renderer_) sdl().DestroyRenderer(renderer_);
        if (window_) sdl().DestroyWindow(window_);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* name() const override { return "sdl"; }
    Clock& clock() override { return clock_; }
    // Its device opens after the first frame (or at the first play), so the library it
    // loads is read meanwhile and the first picture does not wait for it.
    Mixer& mixer() override {
        if (!mixer_)
            mixer_ = makeDeferredMixer([] { return makeSdlMixer(); }, SoundLibrary::load(SoundLibrary::defaultPath()));
        return *mixer_;
    }
    bool quitRequested() const override { return quit_; }

    void pollEvents(InputSink& sink) override {
        // A phone activates the app as it launches; the desktop says so on the first poll.
        if (!started_) {
            started_ = true;
            setActive(true, sink);
        }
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
        int w = 0, h = 0;
        sdl().GetWindowSize(window_, &w, &h);
        if (w <= 0 || h <= 0) return;  // minimised
        if (!renderer_) {
            presentOnSurface(stage);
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
        // Drawn straight into the texture's pixels (every pixel is drawn each frame): a frame
        // of our own beside it would be one more copy of the window in memory and per frame.
        void* pixels = nullptr;
        int pitch = 0;
        if (sdl().LockTexture(texture_, nullptr, &pixels, &pitch) != 0 || !pixels || pitch % 4 != 0) {
            traceFrameFault();
            return;
        }
        renderStage(stage, PixelTarget{static_cast<std::uint32_t*>(pixels), w, h, pitch / 4});
        sdl().UnlockTexture(texture_);
        sdl().RenderClear(renderer_);
        sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl().RenderPresent(renderer_);
    }

    // Without a renderer the frame is drawn straight into the window's own surface (SDL's
    // framebuffer for it): no texture beside it and no copy per frame.
    void presentOnSurface(Stage& stage) {
        SDL_Surface* s = sdl().GetWindowSurface(window_);  // made again after a resize
        if (!s || !drawableSurface(s)) {
            traceFrameFault();
            return;
        }
        if (SDL_MUSTLOCK(s) && sdl().LockSurface(s) != 0) return;
        mapFor(stage.displayWidth(), stage.displayHeight(), stage.designOffsetX(), stage.designOffsetY());
        renderStage(stage, PixelTarget{static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4});
        if (SDL_MUSTLOCK(s)) sdl().UnlockSurface(s);
        sdl().UpdateWindowSurface(window_);
    }

    void waitNextFrame(double frameRate) override {
        double now = clock_.nowMs();
        if (!(frameRate > 0)) {
            // Stopped: nothing is due, but the window must stay responsive.
            due_ = -1;
            sdl().Delay(50);
            return;
        }
        double period = 1000.0 / frameRate;
        // A late frame does not make the next ones hurry to catch up.
        due_ = (due_ < 0 || now - due_ > period) ? now + period : due_ + period;
        double wait = due_ - now;
        if (wait > 0) sdl().Delay(static_cast<Uint32>(std::min(wait, 1000.0)));
    }

private:
    // Once a run: a frame that cannot be drawn fails the same way on every frame after it.
    void traceFrameFault() {
        if (frameFaultTraced_) return;
        frameFaultTraced_ = true;
        trace(std::string("sdl: cannot draw the frame: ") + sdl().GetError());
    }
    bool frameFaultTraced_ = false;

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
        double scale = std::min(w / dw, h / dh);
        if (!(scale > 0)) scale = 1;
        toWindow_ = {scale, 0, 0, scale, (w - dw * scale) / 2 + offX * scale, (h - dh * scale) / 2 + offY * scale};
        toDesign_ = toWindow_.inverted();
    }

    Point toDesign(int wx, int wy) const { return toDesign_.apply({wx + 0.5, wy + 0.5}); }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    SystemClock clock_;
    std::unique_ptr<Mixer> mixer_;
    Matrix toWindow_, toDesign_;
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
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        trace("no display: running headless");
        return makeHeadlessBackend(options);
    }
    int w = std::clamp(options.windowWidth, 64, 8192), h = std::clamp(options.windowHeight, 64, 8192);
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
        if (window) sdl().DestroyWindow(window);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        trace("no display: running headless");
        return makeHeadlessBackend(options);
    }
    return std::make_unique<SdlBackend>(window, renderer);
}

}  // namespace pf
