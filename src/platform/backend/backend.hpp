#pragma once
// One interface for what differs between a real window and a headless run: time, input,
// presenting a frame and the sound device. Game code never sees which one runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/clock.hpp"

namespace pf {

class Stage;
class Mixer;

// What the back end reports from the outside world, in design coordinates.
struct InputSink {
    std::function<void(double x, double y)> pointerDown;
    std::function<void(double x, double y)> pointerUp;
    std::function<void(double x, double y)> pointerMove;
    std::function<void()> pointerLeave;
    std::function<void()> activate;
    std::function<void()> deactivate;
    std::function<void()> exiting;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual Clock& clock() = 0;
    virtual Mixer& mixer() = 0;
    // Delivers pending outside events to the sink.
    virtual void pollEvents(InputSink& sink) = 0;
    // Draws the stage (and anything drawn over it, such as web views) and shows it.
    virtual void present(Stage& stage) = 0;
    // Waits until the next frame is due at the given rate (headless: advances the clock).
    virtual void waitNextFrame(double frameRate) = 0;
    // The window was asked to close (real back end); headless never.
    virtual bool quitRequested() const = 0;
    // True for a virtual clock: the runtime then lets the background work under way finish
    // before each tick, so a run does not depend on how fast the machine's threads are.
    virtual bool virtualTime() const { return false; }
};

struct BackendOptions {
    int windowWidth = 640;   // window size in real pixels; the design is scaled to show all
    int windowHeight = 960;
    std::string title = "Velmora";
};

// A real window with SDL2, opened beside the caller (its first frame waits for it); headless
// when SDL2 cannot be loaded, without a window (real time, nothing drawn) when the display
// cannot be opened, and silent when no sound device is found (saying so in one trace line
// each).
std::unique_ptr<Backend> makeSdlBackend(const BackendOptions& options);
// No window, a virtual clock stepped frame by frame; can still render frames to PNG.
std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions& options);

}  // namespace pf
