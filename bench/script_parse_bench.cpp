// Start-up cost of the script parse: all ten files through setText1 and setText2, beside a
// bare parse of the same texts, measured in turn within each iteration so that both see the
// same machine load. Two stories: the sample's, and one grown to about 2 MB (Day1.txt's
// talks repeated), which must parse well within one frame. The holder should stay within
// 1.2 times the bare parse ("ratio").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/Pro.hpp"

namespace {

const char* const kFiles[] = {"ItemList.txt", "OP.txt",   "other.txt", "Day1.txt", "Day6.txt",
                              "Day7.txt",     "Day2.txt", "Day3.txt",  "Day4.txt", "Day5.txt"};

// Line breaks as carriage returns, as the text manager hands texts over.
std::string asLoaded(const std::string& raw) {
    std::string t;
    for (char c : raw) {
        if (c == '\n') {
            if (t.empty() || t.back() != '\r') t.push_back('\r');
        } else {
            t.push_back(c);
        }
    }
    return t;
}

std::map<std::string, std::string> sampleStory() {
    std::map<std::string, std::string> m;
    for (const char* name : kFiles) {
        std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/textfile/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        m[name] = asLoaded(ss.str());
    }
    return m;
}

// The sample story with Day1.txt grown to about 2 MB: its talks repeated under new keys.
std::map<std::string, std::string> bigStory() {
    auto m = sampleStory();
    const ScriptValue::Json day1 = ScriptValue::Json::parse(m.at("Day1.txt"), nullptr, false);
    if (!day1.is_object()) return m;
    ScriptValue::Json grown = day1;
    for (int copy = 1; grown.dump(2).size() < 2'000'000; ++copy)
        for (const auto& [key, value] : day1.items()) grown[key + "_" + std::to_string(copy)] = value;
    m["Day1.txt"] = asLoaded(grown.dump(2));
    return m;
}

const std::map<std::string, std::string>& story(bool big) {
    static const auto sample = sampleStory();
    static const auto grown = bigStory();
    return big ? grown : sample;
}

void BM_ScriptParse(benchmark::State& state) {
    const auto& texts = story(state.range(0) != 0);
    if (texts.at("Day1.txt").empty()) {
        state.SkipWithError("textfile/ not found");
        return;
    }
    std::size_t bytes = 0;
    for (const auto& [name, t] : texts) bytes += t.size();
    double bareMs = 0, loaderMs = 0;
    std::vector<double> loader;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& [name, t] : texts) {
            auto v = ScriptValue::Json::parse(t, nullptr, false);
            benchmark::DoNotOptimize(v);
        }
        auto t1 = std::chrono::steady_clock::now();
        Pro pro(Pro::TextSource{[&texts](const std::string& n) { return texts.at(n); }, [] {}});
        pro.setText1();
        pro.setText2();
        benchmark::DoNotOptimize(pro.ObjectDayCount5);
        auto t2 = std::chrono::steady_clock::now();
        bareMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double l = std::chrono::duration<double, std::milli>(t2 - t1).count();
        loaderMs += l;
        loader.push_back(l);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bareMs / n;
    state.counters["loader_ms"] = loaderMs / n;
    state.counters["loader_min_ms"] = *std::min_element(loader.begin(), loader.end());
    state.counters["ratio"] = bareMs > 0 ? loaderMs / bareMs : 0;
    state.counters["story_kb"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_ScriptParse)
    ->ArgName("big")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
