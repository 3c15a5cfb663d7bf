#pragma once
// The back end of tests and of the windowless runner: a virtual clock stepped one frame per
// waitNextFrame, input and life-cycle events that the caller queues, a silent mixer, and
// frames drawn only when someone asks for a picture. Same inputs, same run, every time.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/backend.hpp"
#include "platform/core/clock.hpp"

namespace pf {

class HeadlessBackend final : public Backend {
public:
    // soundLibrary: the sounds.json to play from (empty: the built-in package's).
    explicit HeadlessBackend(const BackendOptions& options = {}, const std::filesystem::path& soundLibrary = {});
    ~HeadlessBackend() override;

    const char* name() const override { return "headless"; }
    Clock& clock() override { return clock_; }
    VirtualClock& virtualClock() { return clock_; }
    Mixer& mixer() override;
    void pollEvents(InputSink& sink) override;
    void present(Stage& stage) override;
    // Advances the clock by 1000 / frameRate ms plus the slow-frame extra. At rate 0 the loop
    // only polls for events, every kIdlePollMs.
    void waitNextFrame(double frameRate) override;
    bool quitRequested() const override { return false; }
    bool virtualTime() const override { return true; }

    static constexpr double kIdlePollMs = 100;

    // Outside events, delivered in this order by the next pollEvents. Coordinates are design
    // pixels, as the real back end reports them after mapping the window.
    void queuePointerDown(double x, double y);
    void queuePointerUp(double x, double y);
    void queuePointerMove(double x, double y);
    void queuePointerLeave();
    void queueActivate();
    void queueDeactivate();
    void queueExiting();
    std::size_t pendingEvents() const { return events_.size(); }

    // A slow device: every frame takes this many ms more than the frame rate asks.
    void setExtraFrameMs(double ms) { extraFrameMs_ = ms < 0 ? 0 : ms; }
    double extraFrameMs() const { return extraFrameMs_; }

    // The next present() draws the stage into a PNG file (see lastPngWritten()).
    void requestPng(const std::filesystem::path& file);
    // Draws the stage now into a PNG file; false when it could not be drawn or written.
    bool renderToPng(Stage& stage, const std::filesystem::path& file);
    // Whether the last requested picture was written.
    bool lastPngWritten() const { return lastPngWritten_; }
    std::uint64_t presentCount() const { return presents_; }

private:
    struct Queued {
        enum class Kind { Down, Up, Move, Leave, Activate, Deactivate, Exiting } kind;
        double x = 0, y = 0;
    };

    BackendOptions options_;
    VirtualClock clock_;
    std::unique_ptr<Mixer> mixer_;
    std::deque<Queued> events_;
    double extraFrameMs_ = 0;
    std::filesystem::path pngRequest_;
    bool lastPngWritten_ = false;
    std::uint64_t presents_ = 0;
};

}  // namespace pf
