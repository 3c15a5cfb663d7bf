/*
 * Runs a frame without a window: queued events go to the sink, a requested picture is drawn, and
 * the virtual clock moves on. The runtime calls pollEvents, then present, then waitNextFrame, so
 * an event handled in a frame can already show in that frame's picture. Time passes here only
 * through waitNextFrame.
 */
#include "platform/backend/headless_backend.hpp"

#include "platform/display/stage.hpp"

#include "platform/sound/sound.hpp"

#include "platform/render/png_renderer.hpp"

namespace pf {

HeadlessBackend::HeadlessBackend(const BackendOptions& options, const std::filesystem::path& soundLibrary)
    : options_(options) {
    // The mixer is given clock_, which is declared before it and is therefore built earlier and
    // destroyed later.
    mixer_ = makeHeadlessMixer(clock_, soundLibrary);
    // A phone activates the app as it launches; tests see the same first event.
    queueActivate();
}

HeadlessBackend::~HeadlessBackend() = default;

Mixer& HeadlessBackend::mixer() { return *mixer_; }

void HeadlessBackend::pollEvents(InputSink& sink) {
    // Only what was queued before this poll; handlers that queue more wait for the next one.
    std::deque<Queued> batch;
    // Looping over events_ itself would break when a handler queues an event, since push_back
    // invalidates a deque's iterators.
    batch.swap(events_);
    for (const Queued& q : batch) {
        switch (q.kind) {
            case Queued::Kind::Down: if (sink.pointerDown) sink.pointerDown(q.x, q.y); break;
            case Queued::Kind::Up: if (sink.pointerUp) sink.pointerUp(q.x, q.y); break;
            case Queued::Kind::Move: if (sink.pointerMove) sink.pointerMove(q.x, q.y); break;
            case Queued::Kind::Leave: if (sink.pointerLeave) sink.pointerLeave(); break;
            case Queued::Kind::Activate: if (sink.activate) sink.activate(); break;
            case Queued::Kind::Deactivate: if (sink.deactivate) sink.deactivate(); break;
            case Queued::Kind::Exiting: if (sink.exiting) sink.exiting(); break;
        }
    }
}

void HeadlessBackend::present(Stage& stage) {
    ++presents_;
    if (pngRequest_.empty()) return;
    std::filesystem::path file = std::move(pngRequest_);
    // A moved-from path has no guaranteed value, so clearing it ensures that one request gives one
    // picture.
    pngRequest_.clear();
    lastPngWritten_ = renderToPng(stage, file);
}

void HeadlessBackend::waitNextFrame(double frameRate) {
    // At 20 frames per second with 10 ms extra this is 50 + 10 = 60 ms; at rate 0 the extra is not
    // added.
    double ms = frameRate > 0 ? 1000.0 / frameRate + extraFrameMs_ : kIdlePollMs;
    clock_.advance(ms);
}

void HeadlessBackend::queuePointerDown(double x, double y) { events_.push_back({Queued::Kind::Down, x, y}); }
void HeadlessBackend::queuePointerUp(double x, double y) { events_.push_back({Queued::Kind::Up, x, y}); }
void HeadlessBackend::queuePointerMove(double x, double y) { events_.push_back({Queued::Kind::Move, x, y}); }
void HeadlessBackend::queuePointerLeave() { events_.push_back({Queued::Kind::Leave}); }
void HeadlessBackend::queueActivate() { events_.push_back({Queued::Kind::Activate}); }
void HeadlessBackend::queueDeactivate() { events_.push_back({Queued::Kind::Deactivate}); }
void HeadlessBackend::queueExiting() { events_.push_back({Queued::Kind::Exiting}); }

void HeadlessBackend::requestPng(const std::filesystem::path& file) {
    // A second request before the next present replaces the first, and the reset below keeps an
    // older result from passing as this one's.
    pngRequest_ = file;
    lastPngWritten_ = false;
}

bool HeadlessBackend::renderToPng(Stage& stage, const std::filesystem::path& file) {
    return renderStageToPng(stage, file);
}

std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions& options) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace pf
