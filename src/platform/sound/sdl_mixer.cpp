// SDL2_mixer back end. Each play gets a channel slot of our own choosing, so a finish that
// SDL reports from its audio thread can never be mistaken for a later play on that slot.
// SDL_mixer's volume stops at full scale, so a per-channel effect applies the gain (with
// clipping) and counts the bytes played, which gives the position.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/sdl/sdl_api.hpp"
#include "platform/sound/clock_mixer.hpp"

namespace pf {
namespace {

constexpr int kRate = 44100;

// SDL_mixer is opened when the first mixer is made, not linked: with its codec libraries it
// is a third of what the program would load at start, and runs without a window never play.
struct MixApi {
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_ChannelFinished) ChannelFinished = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&::Mix_RegisterEffect) RegisterEffect = nullptr;
    decltype(&::Mix_UnregisterAllEffects) UnregisterAllEffects = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    // When this is set, pointers above may be null; makeSdlMixer() tests it before calling through
    // them.
    std::string error;
};

// A local static is initialised once even when several threads arrive together, which lets
// preloadSdlMixer() run off the main thread. The library handle is not closed, because the
// pointers stay in use.
const MixApi& mixApi() {
    static const MixApi api = [] {
        MixApi a;
        void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            a.error = e ? e : "libSDL2_mixer-2.0.so.0 not found";
            return a;
        }
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            ok = ok && fn;
        };
        get(a.FreeChunk, "Mix_FreeChunk");
        get(a.HaltChannel, "Mix_HaltChannel");
        get(a.AllocateChannels, "Mix_AllocateChannels");
        get(a.Volume, "Mix_Volume");
        get(a.ChannelFinished, "Mix_ChannelFinished");
        get(a.CloseAudio, "Mix_CloseAudio");
        get(a.QuickLoad_RAW, "Mix_QuickLoad_RAW");
        get(a.RegisterEffect, "Mix_RegisterEffect");
        get(a.UnregisterAllEffects, "Mix_UnregisterAllEffects");
        get(a.Pause, "Mix_Pause");
        get(a.Resume, "Mix_Resume");
        get(a.OpenAudio, "Mix_OpenAudio");
        get(a.QuerySpec, "Mix_QuerySpec");
        get(a.PlayChannelTimed, "Mix_PlayChannelTimed");
        if (!ok) a.error = "libSDL2_mixer-2.0.so.0 lacks a function";
        return a;
    }();
    return api;
}


// The samples are made at the first play, not when the sound is loaded: the game loads every
// effect at start-up, and most are never heard in a session. Long ones (the music of every
// scene: about 10 MB over the story) are let go when their last play ends and made again by
// the next; short effects, played on every tap, stay, so a tap does not make its samples again.
class SdlSound final : public Sound {
public:
    SdlSound(SoundInfo info, int rate, int channels) : Sound(std::move(info)), rate_(rate), channels_(channels) {}
    // A play of it begins or ends (main thread).
    void playBegins() { ++plays_; }
    void playEnds() {
        static constexpr std::size_t kKeptBytes = 256 * 1024;
        if (plays_ > 0 && --plays_ == 0 && pcm_.size() * sizeof(Sint16) >= kKeptBytes) {
            std::vector<Sint16>().swap(pcm_);
            made_ = false;
        }
    }
    const std::vector<Sint16>& pcm() {
        if (!made_) {
            made_ = true;
            const std::vector<float> mono = renderTone(this->info(), rate_);
            pcm_.resize(mono.size() * static_cast<std::size_t>(channels_));
            for (std::size_t i = 0; i < mono.size(); ++i)
                for (int c = 0; c < channels_; ++c)
                    pcm_[i * channels_ + c] = static_cast<Sint16>(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767));
        }
        return pcm_;
    }

private:
    int rate_, channels_;
    bool made_ = false;
    int plays_ = 0;
    std::vector<Sint16> pcm_;
};

struct Slot {
    std::atomic<float> gain{1};
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint32_t> generation{0};
    bool busy = false;
    Mix_Chunk* chunk = nullptr;
    std::shared_ptr<SdlSound> sound;  // whose samples the chunk plays
};

struct Finish {
    int slot;
    std::uint32_t generation;
};

class SdlChannel;

struct SdlCore {
    bool alive = true;
    int rate = kRate;
    int channels = 2;
    std::array<Slot, Mixer::kChannels> slots;
    // Weak, so a channel dropped by the game goes away while its sound plays on; update() then
    // frees the slot without sending an event.
    std::array<std::weak_ptr<SdlChannel>, Mixer::kChannels> owners;
    // Guards finished. Make no SDL_mixer call while holding it: halting a channel runs
    // onChannelFinished() on the same thread, which locks it again.
    std::mutex finishedMutex;
    std::vector<Finish> finished;  // filled by the audio thread

    void release(int slot) {
        Slot& s = slots[static_cast<std::size_t>(slot)];
        if (s.chunk) mixApi().FreeChunk(s.chunk);  // frees only the header: samples belong to the sound
        s.chunk = nullptr;
        if (s.sound) s.sound->playEnds();
        s.sound.reset();
        s.busy = false;
        owners[static_cast<std::size_t>(slot)].reset();
    }
};

SdlCore* g_core = nullptr;  // the open device's core, for SDL's plain-function callbacks

// Runs on the audio thread at a natural end, and inside HaltChannel when a play is stopped. It
// just records the finish; update() decides later which ones count.
void onChannelFinished(int channel) {
    SdlCore* core = g_core;
    if (!core || channel < 0 || channel >= Mixer::kChannels) return;
    std::lock_guard lock(core->finishedMutex);
    core->finished.push_back({channel, core->slots[static_cast<std::size_t>(channel)].generation.load()});
}

// Runs on the audio thread for the slot's buffers. Bytes are counted before the shortcut for gain
// 1, or position() would stand still at normal volume. A sample of 20000 at gain 2.5 becomes 50000
// and is clipped to 32767.
void gainEffect(int, void* stream, int len, void* udata) {
    auto* slot = static_cast<Slot*>(udata);
    slot->bytes += static_cast<std::uint64_t>(len);
    const float gain = slot->gain.load();
    if (gain == 1.0f) return;
    auto* s = static_cast<Sint16*>(stream);
    for (int i = 0, n = len / 2; i < n; ++i)
        s[i] = static_cast<Sint16>(std::clamp(std::lround(s[i] * gain), -32768L, 32767L));
}

// Written as a negated test so that NaN gives 0 as well.
double clampVolume(double v) {
    if (!(v > 0)) return 0;
    return std::min(v, SoundChannel::kMaxVolume);
}

// One play in one slot. While it plays, its gain and byte count live in the slot; once ended, it
// answers from final_ and leaves the slot alone, because another play may have it by then. Slot -1
// marks a play that got no slot and counts as ended from the start.
class SdlChannel final : public SoundChannel {
public:
    SdlChannel(std::shared_ptr<SdlCore> core, std::shared_ptr<SdlSound> sound, int slot, double startMs, double volume)
        : core_(std::move(core)), sound_(std::move(sound)), slot_(slot), start_(startMs), volume_(clampVolume(volume)) {
        final_ = startMs;
        if (slot_ >= 0) generation_ = core_->slots[static_cast<std::size_t>(slot_)].generation.load();
    }

    double position() const override {
        if (!playing()) return final_;
        // Two bytes per sample: at 44100 Hz stereo that is 176.4 bytes per ms, so 8820 bytes are
        // 50 ms. The count moves on a buffer at a time, and so does the position.
        const double bytesPerMs = core_->rate * core_->channels * 2 / 1000.0;
        const double played = static_cast<double>(core_->slots[static_cast<std::size_t>(slot_)].bytes.load()) / bytesPerMs;
        return std::min(sound_->lengthMs(), start_ + played);
    }
    double volume() const override { return volume_; }
    void setVolume(double gain) override {
        volume_ = clampVolume(gain);
        if (playing()) core_->slots[static_cast<std::size_t>(slot_)].gain = static_cast<float>(volume_);
    }
    bool playing() const override { return slot_ >= 0 && !ended_ && core_->alive; }

    void stop() override {
        if (!playing()) return;
        // position() needs ended_ still false, and the channel is halted before its chunk is
        // freed. The finish that HaltChannel records is dropped by update(), which finds the slot
        // free or under a newer generation.
        final_ = position();
        ended_ = true;
        mixApi().HaltChannel(slot_);
        core_->release(slot_);
    }

    // Mixer side: the play reached its end.
    void finish() {
        final_ = sound_->lengthMs();
        ended_ = true;
    }
    void freezeAt(double ms) {
        final_ = ms;
        ended_ = true;
    }
    std::uint32_t generation() const { return generation_; }

private:
    std::shared_ptr<SdlCore> core_;
    std::shared_ptr<SdlSound> sound_;
    int slot_;
    double start_;
    double volume_;
    double final_ = 0;
    bool ended_ = false;
    std::uint32_t generation_ = 0;
};

class SdlMixer final : public Mixer {
public:
    SdlMixer(SoundLibrary library, int rate, int channels) : library_(std::move(library)) {
        core_->rate = rate;
        core_->channels = channels;
        mixApi().AllocateChannels(kChannels);
        for (int i = 0; i < kChannels; ++i) mixApi().Volume(i, MIX_MAX_VOLUME);
        g_core = core_.get();
        mixApi().ChannelFinished(onChannelFinished);
    }
    // Positions are frozen first, while the core is alive and the slots hold their counts. The
    // callback is removed before the halt so that no finishes are recorded, and the halt comes
    // before the chunks are freed. QuitSubSystem pairs with the InitSubSystem in openDevice().
    ~SdlMixer() override {
        for (int i = 0; i < kChannels; ++i)
            if (auto c = core_->owners[static_cast<std::size_t>(i)].lock()) c->freezeAt(c->position());
        mixApi().ChannelFinished(nullptr);
        mixApi().HaltChannel(-1);
        for (int i = 0; i < kChannels; ++i) core_->release(i);
        core_->alive = false;
        g_core = nullptr;
        mixApi().CloseAudio();
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* name() const override { return "sdl"; }

    std::shared_ptr<Sound> loadSound(const std::string& className) override {
        return cachedSound(cache_, library_, className, [this](const SoundInfo& info) {
            return std::make_shared<SdlSound>(info, core_->rate, core_->channels);
        });
    }

    std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startMs, double volume) override {
        auto s = std::dynamic_pointer_cast<SdlSound>(sound);
        if (!s) throw std::invalid_argument("play without a sound of this mixer");
        const double len = s->lengthMs();
        const double start = std::isfinite(startMs) ? std::clamp(startMs, 0.0, len) : 0.0;
        int slot = -1;
        for (int i = 0; i < kChannels && slot < 0; ++i)
            if (!core_->slots[static_cast<std::size_t>(i)].busy) slot = i;
        if (slot < 0) {
            trace("sound: every channel is busy, " + s->className() + " is not played");
            auto c = std::make_shared<SdlChannel>(core_, s, -1, start, volume);
            return c;
        }
        const std::vector<Sint16>& pcm = s->pcm();
        const std::size_t frames = pcm.size() / static_cast<std::size_t>(core_->channels);
        const auto first = std::min(frames, static_cast<std::size_t>(std::llround(start * core_->rate / 1000.0)));
        Slot& st = core_->slots[static_cast<std::size_t>(slot)];
        ++st.generation;
        st.bytes = 0;
        st.gain = static_cast<float>(clampVolume(volume));
        st.busy = true;
        st.sound = s;
        s->playBegins();
        auto c = std::make_shared<SdlChannel>(core_, s, slot, start, volume);
        core_->owners[static_cast<std::size_t>(slot)] = c;
        const std::size_t offset = first * static_cast<std::size_t>(core_->channels);
        const auto bytes = static_cast<Uint32>((pcm.size() - offset) * sizeof(Sint16));
        if (bytes == 0) {
            // Started at the very end: done at once, reported at the next update.
            std::lock_guard lock(core_->finishedMutex);
            core_->finished.push_back({slot, st.generation.load()});
            return c;
        }
        st.chunk = mixApi().QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<Sint16*>(pcm.data()) + offset), bytes);
        // Effects go with the play: SDL drops them when the channel finishes.
        if (!st.chunk || !mixApi().RegisterEffect(slot, gainEffect, nullptr, &st) || mixApi().PlayChannelTimed(slot, st.chunk, 0, -1) < 0) {
            trace(std::string("sound: cannot play ") + s->className() + ": " + sdl().GetError());
            mixApi().UnregisterAllEffects(slot);
            c->freezeAt(start);
            core_->release(slot);
        }
        return c;
    }

    void update() override {
        std::vector<Finish> finished;
        {
            std::lock_guard lock(core_->finishedMutex);
            finished.swap(core_->finished);
        }
        std::vector<std::shared_ptr<SdlChannel>> done;
        for (const Finish& f : finished) {
            auto& slot = core_->slots[static_cast<std::size_t>(f.slot)];
            // If slot 3 was stopped at generation 7 and played again as 8, the list still holds
            // the finish (3, 7); 7 differs from 8, so the new play goes on.
            if (!slot.busy || slot.generation.load() != f.generation) continue;  // stopped meanwhile
            auto owner = core_->owners[static_cast<std::size_t>(f.slot)].lock();
            core_->release(f.slot);
            if (owner && owner->generation() == f.generation) {
                owner->finish();
                done.push_back(std::move(owner));
            }
        }
        // Sent after the loop, when the finished slots are free again, so a listener can start its
        // next sound at once.
        for (auto& c : done) c->dispatchEvent(ev::SOUND_COMPLETE);
    }

    void pauseAll() override { mixApi().Pause(-1); }
    void resumeAll() override { mixApi().Resume(-1); }
    int activeChannels() const override {
        int n = 0;
        for (const Slot& s : core_->slots) n += s.busy ? 1 : 0;
        return n;
    }

private:
    SoundLibrary library_;
    std::shared_ptr<SdlCore> core_ = std::make_shared<SdlCore>();
    std::map<std::string, std::shared_ptr<Sound>> cache_;
};

// On failure the InitSubSystem is undone, so it can be called again with another driver.
bool openDevice(std::string& error) {
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = sdl().GetError();
        return false;
    }
    if (mixApi().OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        error = sdl().GetError();
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

void preloadSdlMixer() {
    (void)mixApi();
    (void)sdl();
}

std::unique_ptr<Mixer> makeSdlMixer(const std::filesystem::path& libraryPath) {
    SoundLibrary library = SoundLibrary::load(libraryPath.empty() ? SoundLibrary::defaultPath() : libraryPath);
    // sdl() is not asked when SDL_mixer is already missing. loaded has to be true before a
    // function pointer is called.
    std::string error = mixApi().error.empty() ? sdl().error : mixApi().error;
    const bool loaded = error.empty();
    // A set g_core means another SdlMixer has the device, so no opening is tried and the clock
    // mixer below is returned.
    bool open = loaded && !g_core && openDevice(error);
    if (!open && !g_core && loaded) {
        trace("sound: cannot open the audio device (" + error + "), using the dummy driver");
        sdl().SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);  // beats the variable
        open = openDevice(error);
    }
    if (open) {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        // Rate and channel count are taken as the device reports them, but the samples and
        // gainEffect() work on Sint16, so another format is refused.
        if (mixApi().QuerySpec(&rate, &format, &channels) && format == AUDIO_S16SYS && rate > 0 && channels > 0)
            return std::make_unique<SdlMixer>(std::move(library), rate, channels);
        error = "unsupported sample format";
        mixApi().CloseAudio();
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
    } else if (g_core) {
        error = "a mixer is open already";
    }
    trace("sound: no audio device (" + error + "), sound is silent");
    auto clock = std::make_shared<SystemClock>();
    // Taken before clock is moved from: the order of arguments within the call is not fixed, and
    // *clock there could read an emptied pointer.
    const Clock& ref = *clock;
    return makeClockMixer(ref, std::move(clock), std::move(library), "silent");
}

}  // namespace pf
