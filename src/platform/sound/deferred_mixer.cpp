/*
 * Stands in for a mixer that a callback makes later. real() makes it once and keeps it; play(),
 * name() and a late enough update() go through real(), while loadSound(), the pause calls and
 * activeChannels() work without it. Sounds loaded and a pause set before that moment are kept here
 * and carried over.
 */
#include "platform/sound/deferred_mixer.hpp"

#include <stdexcept>
#include <string>

namespace pf {
namespace {

class DeferredMixer final : public Mixer {
public:
    DeferredMixer(std::function<std::unique_ptr<Mixer>()> open, SoundLibrary library, int quietUpdates)
        : open_(std::move(open)), library_(std::move(library)), quietUpdates_(quietUpdates) {}

    const char* name() const override { return real().name(); }

    std::shared_ptr<Sound> loadSound(const std::string& className) override {
        // A class first loaded early keeps its early Sound after the real mixer is there, so
        // repeated calls return the same object.
        if (real_ && !early_.count(className)) return real_->loadSound(className);
        return cachedSound(early_, library_, className,
                           [](const SoundInfo& info) { return std::make_shared<Sound>(info); });
    }

    std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startMs, double volume) override {
        Mixer& m = real();
        // A sound handed out before the device opened stands for the real mixer's own.
        return m.play(sound ? m.loadSound(sound->className()) : sound, startMs, volume);
    }

    void update() override {
        // With quietUpdates_ 1 the first update sees 0 < 1 and returns; the second sees 1 < 1 and
        // opens the device.
        if (!real_ && updates_++ < quietUpdates_) return;
        real().update();
    }
    void pauseAll() override {
        paused_ = true;
        if (real_) real_->pauseAll();
    }
    void resumeAll() override {
        paused_ = false;
        if (real_) real_->resumeAll();
    }
    int activeChannels() const override { return real_ ? real_->activeChannels() : 0; }

private:
    Mixer& real() const {
        if (!real_) {
            real_ = open_();
            // A pauseAll() made before opening reached no mixer, so it is passed on here.
            if (paused_) real_->pauseAll();
        }
        return *real_;
    }

    std::function<std::unique_ptr<Mixer>()> open_;
    SoundLibrary library_;
    int quietUpdates_;
    int updates_ = 0;
    bool paused_ = false;
    mutable std::unique_ptr<Mixer> real_;
    std::map<std::string, std::shared_ptr<Sound>> early_;
};

}  // namespace

std::unique_ptr<Mixer> makeDeferredMixer(std::function<std::unique_ptr<Mixer>()> open, SoundLibrary library,
                                         int quietUpdates) {
    return std::make_unique<DeferredMixer>(std::move(open), std::move(library), quietUpdates);
}

}  // namespace pf
