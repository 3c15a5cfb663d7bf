/*
 * Checks the packaged sound list and the tones rendered from it, then how loading copes with
 * damaged data. Two tests read the library from its default path, so the package must be on disk.
 * The last one writes its own broken file, parses its own entries, and counts the trace lines that
 * a TraceCapture collects for them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/trace.hpp"
#include "platform/sound/sound.hpp"

namespace {

TEST(SoundLibrary, PackageHoldsEveryEffectAndTrackWithDistinctTones) {
    const pf::SoundLibrary lib = pf::SoundLibrary::load(pf::SoundLibrary::defaultPath());
    int effects = 0, music = 0;
    // Whole sample vectors are the keys, so two sounds with equal openings collapse into one and
    // the size check at the end fails.
    std::set<std::vector<float>> tones;
    for (const auto& [name, info] : lib.entries()) {
        (info.kind == pf::SoundKind::Music ? music : effects)++;
        // Every music track starts at most 75 ms in, so it must be well longer than that.
        if (info.kind == pf::SoundKind::Music) {
            EXPECT_GE(info.lengthMs, 2000) << name;
        }
        auto samples = pf::renderTone(info, 8000);
        // 8000 samples a second is 8 per millisecond, so a 2000 ms track must give 16000 samples.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(std::llround(info.lengthMs * 8)));
        for (float s : samples) ASSERT_LE(std::abs(s), 1.0f) << name;
        // The min matters for sounds under 100 ms: a bare resize to 800 would pad them with zeros.
        samples.resize(std::min<std::size_t>(samples.size(), 800));  // the first 100 ms must differ already
        tones.insert(std::move(samples));
    }
    EXPECT_EQ(effects, 72);
    EXPECT_EQ(music, 25);
    EXPECT_EQ(tones.size(), lib.entries().size());
    // Names that are easy to get wrong.
    EXPECT_TRUE(lib.find("FallKnifeSouind"));
    EXPECT_EQ(lib.find("RoomSound")->kind, pf::SoundKind::Music);
}

TEST(SoundLibrary, ToneIsRepeatableAndQuietAtBothEnds) {
    const pf::SoundLibrary lib = pf::SoundLibrary::load(pf::SoundLibrary::defaultPath());
    const pf::SoundInfo* info = lib.find("TitleBGM");
    ASSERT_TRUE(info);
    const auto a = pf::renderTone(*info, 22050);
    EXPECT_EQ(a, pf::renderTone(*info, 22050));
    EXPECT_EQ(a.front(), 0.0f);
    EXPECT_EQ(a.back(), 0.0f);  // loops cleanly
}

TEST(SoundLibrary, BrokenInputGivesTraceAndSafeLibrary) {
    pf::TraceCapture traces;
    const auto dir = std::filesystem::temp_directory_path() / "velmora_sound_library_test";
    std::filesystem::create_directories(dir);
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes the
        // truncated JSON before load reads it.
        std::ofstream(dir / "broken.json") << "{\"A\": {\"kind\": ";
    }
    EXPECT_TRUE(pf::SoundLibrary::load(dir / "broken.json").entries().empty());
    EXPECT_TRUE(pf::SoundLibrary::load(dir / "missing.json").entries().empty());
    EXPECT_EQ(traces.lines().size(), 2u);

    traces.clear();
    const auto lib = pf::SoundLibrary::fromJson(nlohmann::json::parse(R"({
        "Good": {"kind": "effect", "lengthMs": 100},
        "NoKind": {"lengthMs": 100},
        "Huge": {"kind": "music", "lengthMs": 1e12},
        "Negative": {"kind": "effect", "lengthMs": -5},
        "BadTone": {"kind": "effect", "lengthMs": 100, "tone": {"freq": -3, "noteMs": -1, "notes": ["x"]}}
    })"));
    EXPECT_TRUE(lib.find("Good"));
    EXPECT_FALSE(lib.find("NoKind"));
    EXPECT_FALSE(lib.find("Huge"));
    EXPECT_FALSE(lib.find("Negative"));
    ASSERT_TRUE(lib.find("BadTone"));
    // The frequency of -3 is replaced by 440 and the entry stays, whereas a bad length or kind
    // drops the whole entry.
    EXPECT_EQ(lib.find("BadTone")->tone.freq, 440);
    EXPECT_EQ(traces.lines().size(), 3u);
    std::filesystem::remove_all(dir);
}

}  // namespace
