/*
 * Plays sounds without producing samples: a channel's position is worked out from a clock whenever
 * it is asked for. A mixer and its channels share one Core, which holds the clock, the pause state
 * and the channels still running. play() puts a channel on that list, and it leaves by stop(), by
 * the mixer's destructor, or in update() once its position has reached the sound's length.
 * Completions are sent from update() alone, so a sound that has run out still counts as active
 * until the next call.
 */
#include "platform/sound/clock_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"

namespace pf {
namespace {

class ClockChannel;

// What channels share with their mixer; channels may outlive it.
struct Core {
    const Clock* clock = nullptr;
    // Checked by position() before it reads the clock, which may be gone once the mixer is.
    bool alive = true;
    bool paused = false;
    // Strong references: a running channel survives its caller dropping it and still completes.
    // They form a cycle with the channel's core_, broken when the channel leaves the list.
    std::vector<std::shared_ptr<ClockChannel>> active;
};

double clampVolume(double v) {
    if (!(v > 0)) return 0;  // NaN too
    return std::min(v, SoundChannel::kMaxVolume);
}

class ClockChannel final : public SoundChannel {
public:
    ClockChannel(std::shared_ptr<Core> core, double startMs, double lengthMs, double volume, bool playing)
        : core_(std::move(core)), length_(lengthMs), base_(startMs), volume_(clampVolume(volume)), playing_(playing) {
        anchor_ = core_->clock->nowMs();
        // A channel started during a pause stays at its start position until resumeAll() thaws it.
        frozen_ = core_->paused;
    }

    // base_ is the position when anchor_ was taken, and the clock adds the time since. With base_
    // 200, anchor_ 1000 and the clock at 1150 the result is 350, or 300 in a sound of 300 ms.
    double position() const override {
        if (!playing_ || frozen_ || !core_->alive) return base_;
        return std::min(length_, base_ + (core_->clock->nowMs() - anchor_));
    }
    double volume() const override { return volume_; }
    void setVolume(double gain) override { volume_ = clampVolume(gain); }
    bool playing() const override { return playing_; }

    void stop() override {
        if (!playing_) return;
        end(position());
        auto& a = core_->active;
        a.erase(std::remove_if(a.begin(), a.end(), [this](const auto& c) { return c.get() == this; }), a.end());
    }

    // Mixer side.
    bool reachedEnd() const { return playing_ && position() >= length_; }
    // Callers work out `at` first, because position() returns the old base_ once playing_ is
    // false.
    void end(double at) {
        base_ = at;
        playing_ = false;
    }
    // position() must run before frozen_ is set, or the time since the last anchor is lost.
    void freeze() {
        base_ = position();
        frozen_ = true;
    }
    // The new anchor leaves the paused time out of the position.
    void thaw() {
        anchor_ = core_->clock->nowMs();
        frozen_ = false;
    }
    double length() const { return length_; }

private:
    std::shared_ptr<Core> core_;
    double length_;
    double base_;
    double anchor_ = 0;
    double volume_;
    bool playing_;
    bool frozen_ = false;
};

class ClockMixer final : public Mixer {
public:
    ClockMixer(const Clock& clock, std::shared_ptr<const Clock> owned, SoundLibrary library, const char* name)
        : owned_(std::move(owned)), library_(std::move(library)), name_(name) {
        core_->clock = &clock;
    }
    ~ClockMixer() override {
        // Positions are taken while alive is still true; clear() then drops the references that
        // tie core and channels together.
        for (auto& c : core_->active) c->end(c->position());
        core_->active.clear();
        core_->alive = false;
    }

    const char* name() const override { return name_; }

    std::shared_ptr<Sound> loadSound(const std::string& className) override {
        return cachedSound(cache_, library_, className,
                           [](const SoundInfo& info) { return std::make_shared<Sound>(info); });
    }

    std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startMs, double volume) override {
        if (!sound) throw std::invalid_argument("play without a sound");
        const double len = sound->lengthMs();
        const double start = std::isfinite(startMs) ? std::clamp(startMs, 0.0, len) : 0.0;
        if (static_cast<int>(core_->active.size()) >= kChannels) {
            trace("sound: every channel is busy, " + sound->className() + " is not played");
            // Not put into active, so update() does not see it and no completion is sent.
            return std::make_shared<ClockChannel>(core_, start, len, volume, false);
        }
        auto c = std::make_shared<ClockChannel>(core_, start, len, volume, true);
        core_->active.push_back(c);
        return c;
    }

    void update() override {
        // Frozen channels do not advance, and one already at its end completes after resumeAll().
        if (core_->paused) return;
        std::vector<std::shared_ptr<ClockChannel>> done;
        auto& a = core_->active;
        for (auto it = a.begin(); it != a.end();) {
            if ((*it)->reachedEnd()) {
                (*it)->end((*it)->length());
                done.push_back(std::move(*it));
                it = a.erase(it);
            } else {
                ++it;
            }
        }
        // Listeners may play or stop channels; `done` keeps each dispatcher alive meanwhile.
        for (auto& c : done) c->dispatchEvent(ev::SOUND_COMPLETE);
    }

    void pauseAll() override {
        if (core_->paused) return;
        core_->paused = true;
        for (auto& c : core_->active) c->freeze();
    }
    void resumeAll() override {
        if (!core_->paused) return;
        core_->paused = false;
        for (auto& c : core_->active) c->thaw();
    }
    int activeChannels() const override { return static_cast<int>(core_->active.size()); }

private:
    std::shared_ptr<const Clock> owned_;
    SoundLibrary library_;
    const char* name_;
    std::shared_ptr<Core> core_ = std::make_shared<Core>();
    std::map<std::string, std::shared_ptr<Sound>> cache_;
};

}  // namespace

std::unique_ptr<Mixer> makeClockMixer(const Clock& clock, std::shared_ptr<const Clock> owned, SoundLibrary library,
                                      const char* name) {
    return std::make_unique<ClockMixer>(clock, std::move(owned), std::move(library), name);
}

std::unique_ptr<Mixer> makeHeadlessMixer(const Clock& clock, SoundLibrary library) {
    return makeClockMixer(clock, nullptr, std::move(library), "headless");
}

std::unique_ptr<Mixer> makeHeadlessMixer(const Clock& clock, const std::filesystem::path& library) {
    return makeHeadlessMixer(clock, SoundLibrary::load(library.empty() ? SoundLibrary::defaultPath() : library));
}

}  // namespace pf
