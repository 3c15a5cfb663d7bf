/*
 * Reads the sound library from JSON and turns its recipes into samples. load() parses the file and
 * hands the document to fromJson(), which checks the entries one by one through parseEntry() and
 * keeps the accepted ones by class name. renderTone() later computes samples from a SoundInfo and
 * a rate alone, with waveAt() giving the wave's value at a phase. Noise starts from the recipe's
 * seed, so the result repeats.
 */
#include <cmath>
#include <fstream>
#include <numbers>

#include <nlohmann/json.hpp>

#include "platform/core/trace.hpp"
#include "platform/sound/sound.hpp"

namespace pf {
namespace {

// Longest sound the library may ask for; keeps a damaged file from allocating gigabytes.
constexpr double kMaxLengthMs = 60'000;

// Kind and length decide whether an entry is accepted. The tone is optional, and numbers out of
// range in it fall back to usable ones instead of rejecting the entry.
bool parseEntry(const std::string& name, const nlohmann::json& j, SoundInfo& out) {
    if (!j.is_object()) return false;
    const std::string kind = j.value("kind", "");
    if (kind != "effect" && kind != "music") return false;
    const auto len = j.find("lengthMs");
    if (len == j.end() || !len->is_number()) return false;
    const double ms = len->get<double>();
    if (!std::isfinite(ms) || ms <= 0 || ms > kMaxLengthMs) return false;
    out.className = name;
    out.kind = kind == "music" ? SoundKind::Music : SoundKind::Effect;
    out.lengthMs = ms;
    const auto t = j.find("tone");
    if (t != j.end() && t->is_object()) {
        ToneRecipe& r = out.tone;
        r.wave = t->value("wave", r.wave);
        r.freq = t->value("freq", r.freq);
        r.freqEnd = t->value("freqEnd", r.freqEnd);
        r.noteMs = t->value("noteMs", r.noteMs);
        r.tremoloHz = t->value("tremoloHz", r.tremoloHz);
        r.seed = t->value("seed", r.seed);
        if (const auto n = t->find("notes"); n != t->end() && n->is_array())
            for (const auto& v : *n)
                if (v.is_number_integer()) r.notes.push_back(v.get<int>());
        // A bad freq becomes 440, a bad freqEnd turns the sweep off and a bad noteMs turns note
        // stepping off.
        if (!std::isfinite(r.freq) || r.freq <= 0 || r.freq > 20'000) r.freq = 440;
        if (!std::isfinite(r.freqEnd) || r.freqEnd < 0 || r.freqEnd > 20'000) r.freqEnd = 0;
        if (!std::isfinite(r.noteMs) || r.noteMs < 0) r.noteMs = 0;
        if (!std::isfinite(r.tremoloHz) || r.tremoloHz < 0) r.tremoloHz = 0;
    }
    return true;
}

double waveAt(const std::string& wave, double phase, std::uint32_t& noise) {
    const double frac = phase - std::floor(phase);
    if (wave == "square") return frac < 0.5 ? 0.6 : -0.6;
    if (wave == "triangle") return 4 * std::abs(frac - 0.5) - 1;
    if (wave == "saw") return 0.7 * (2 * frac - 1);
    if (wave == "noise") {
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits are used because the low bits of such a generator repeat quickly; the
        // result lies in [-1, 1).
        return (static_cast<double>(noise >> 8) / double(1u << 24)) * 2 - 1;
    }
    return std::sin(2 * std::numbers::pi * phase);
}

}  // namespace

SoundLibrary SoundLibrary::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        trace("sound: cannot read the sound library " + file.string());
        return {};
    }
    // With exceptions off, a syntax error gives a discarded value, which is tested below.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        trace("sound: the sound library " + file.string() + " is not a JSON object");
        return {};
    }
    return fromJson(doc);
}

SoundLibrary SoundLibrary::fromJson(const nlohmann::json& doc) {
    SoundLibrary lib;
    if (!doc.is_object()) return lib;
    for (const auto& [name, j] : doc.items()) {
        SoundInfo info;
        if (name.empty() || !parseEntry(name, j, info)) {
            trace("sound: skipping broken sound entry \"" + name + "\"");
            continue;
        }
        lib.entries_.emplace(name, std::move(info));
    }
    return lib;
}

std::filesystem::path SoundLibrary::defaultPath() {
    return std::filesystem::path(VELMORA_PACKAGE_DIR) / "assets" / "sounds.json";
}

const SoundInfo* SoundLibrary::find(const std::string& className) const {
    const auto it = entries_.find(className);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<float> renderTone(const SoundInfo& info, int sampleRate) {
    if (sampleRate <= 0) return {};
    const auto count = static_cast<std::size_t>(std::llround(info.lengthMs * sampleRate / 1000.0));
    std::vector<float> out(count);
    const ToneRecipe& r = info.tone;
    const bool stepped = !r.notes.empty() && r.noteMs > 0;
    const double noteSamples = r.noteMs * sampleRate / 1000.0;
    // Short fades at both ends so loops and cut-offs do not click.
    const double edge = std::min(0.005 * sampleRate, count / 4.0);
    std::uint32_t noise = r.seed * 2654435761u + 1;
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = count > 1 ? double(i) / double(count - 1) : 0;
        double f = r.freq;
        double env = 1;
        if (stepped) {
            // With 100 ms notes at 44100 Hz a note has 4410 samples: sample 5000 is in note 1,
            // 0.13 of the way through. The list starts over when it runs out.
            const auto n = static_cast<std::size_t>(i / noteSamples);
            f = r.freq * std::pow(2.0, r.notes[n % r.notes.size()] / 12.0);
            const double inNote = (i - n * noteSamples) / noteSamples;
            // Rises over the first twentieth of the note and decays to 0.4 at its end.
            env = std::min(1.0, inNote * 20) * (1 - 0.6 * inNote);
        } else {
            if (r.freqEnd > 0) f = r.freq + (r.freqEnd - r.freq) * t;
            env = 1 - 0.7 * t;
        }
        if (r.tremoloHz > 0) env *= 0.75 + 0.25 * std::sin(2 * std::numbers::pi * r.tremoloHz * i / sampleRate);
        // At 44100 Hz the fade is 220.5 samples long, or a quarter of a very short sound.
        if (edge > 0) env *= std::min({1.0, i / edge, (count - 1 - i) / edge});
        // The phase is summed sample by sample, not computed as f times the time, so a change of f
        // does not make the wave jump.
        phase += f / sampleRate;
        // Half scale leaves room for gains up to 2 before clipping.
        out[i] = static_cast<float>(0.5 * env * waveAt(r.wave, phase, noise));
    }
    return out;
}

}  // namespace pf
