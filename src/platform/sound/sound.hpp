#pragma once
// Sound playback: sound data made once per library class name, and channels that play it
// once from a start position at a gain from 0 to 2.5. Looping, fades and muting belong to the
// game's sound engine; the layer only reports where a channel is and when it ended.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/display/events.hpp"

namespace pf {

class Clock;

enum class SoundKind { Effect, Music };

// How a placeholder sound is generated. Music steps through notes (semitones above freq);
// an effect sweeps from freq to freqEnd.
struct ToneRecipe {
    std::string wave = "sine";  // sine | square | triangle | saw | noise
    double freq = 440;
    double freqEnd = 0;         // 0: no sweep
    std::vector<int> notes;
    double noteMs = 0;
    double tremoloHz = 0;
    std::uint32_t seed = 1;
};

struct SoundInfo {
    std::string className;
    SoundKind kind = SoundKind::Effect;
    double lengthMs = 0;
    ToneRecipe tone;
};

// The placeholder sound library (assets/sounds.json): class name -> kind, length, recipe.
class SoundLibrary {
public:
    SoundLibrary() = default;
    // A missing or broken file gives an empty library and a trace line; a broken entry is
    // skipped with a trace line.
    static SoundLibrary load(const std::filesystem::path& file);
    static SoundLibrary fromJson(const nlohmann::json& doc);
    // assets/sounds.json of the package folder built in.
    static std::filesystem::path defaultPath();

    const SoundInfo* find(const std::string& className) const;
    const std::map<std::string, SoundInfo>& entries() const { return entries_; }

private:
    std::map<std::string, SoundInfo> entries_;
};

// Mono samples in [-1, 1] of a recipe at a rate. The same info always gives the same samples.
std::vector<float> renderTone(const SoundInfo& info, int sampleRate);

// Sound data of one class, kept for as long as anyone holds it (the mixer keeps it too).
class Sound {
public:
    explicit Sound(SoundInfo info) : info_(std::move(info)) {}
    virtual ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    const std::string& className() const { return info_.className; }
    SoundKind kind() const { return info_.kind; }
    double lengthMs() const { return info_.lengthMs; }
    const SoundInfo& info() const { return info_; }

private:
    SoundInfo info_;
};

// One play of a sound. Dispatches ev::SOUND_COMPLETE (on the main thread, from
// Mixer::update) when the play reaches the end of the sound; never after stop().
class SoundChannel : public EventDispatcher {
public:
    static constexpr double kMaxVolume = 2.5;
    // Milliseconds from the start of the sound (not of this play); frozen once ended.
    virtual double position() const = 0;
    virtual double volume() const = 0;
    // Clamped to [0, kMaxVolume]; samples above full scale clip.
    virtual void setVolume(double gain) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

class Mixer {
public:
    static constexpr int kChannels = 32;
    virtual ~Mixer() = default;
    virtual const char* name() const = 0;
    // The same data for every call with a class name. Unknown class: std::runtime_error.
    virtual std::shared_ptr<Sound> loadSound(const std::string& className) = 0;
    // Plays once from startMs (clamped into the sound) at a gain. When every channel is busy,
    // traces it and returns a channel that is already over (it never completes).
    virtual std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startMs = 0,
                                               double volume = 1) = 0;
    // Once per tick on the main thread: delivers completions.
    virtual void update() = 0;
    // Holds every channel where it is, and lets them go on.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    virtual int activeChannels() const = 0;
};

// SDL2_mixer on the default audio driver, then on "dummy", else silent (positions follow the
// real clock). One trace line per fallback. An empty path means SoundLibrary::defaultPath().
std::unique_ptr<Mixer> makeSdlMixer(const std::filesystem::path& library = {});
// Opens the SDL_mixer library (not the device) ahead of makeSdlMixer; any thread may call it.
void preloadSdlMixer();
// No device: positions follow the given clock, which must outlive the mixer.
std::unique_ptr<Mixer> makeHeadlessMixer(const Clock& clock, const std::filesystem::path& library = {});
std::unique_ptr<Mixer> makeHeadlessMixer(const Clock& clock, SoundLibrary library);

// A mixer's one sound of a class: made by `make(info)` from the library's entry the first time
// and kept in `cache`. An unknown class is std::runtime_error.
template <class Make>
std::shared_ptr<Sound> cachedSound(std::map<std::string, std::shared_ptr<Sound>>& cache, const SoundLibrary& library,
                                   const std::string& className, Make make) {
    if (auto it = cache.find(className); it != cache.end()) return it->second;
    const SoundInfo* info = library.find(className);
    if (!info) throw std::runtime_error("unknown sound class \"" + className + "\"");
    std::shared_ptr<Sound> s = make(*info);
    cache.emplace(className, s);
    return s;
}

}  // namespace pf
