// Start-up cost of the script parse: all ten files through setText1 and setText2, beside a
// plain nlohmann::json parse of the same texts (no key order kept), measured in turn within
// each iteration so that both see the same machine load. The story at 1, 4 and 16 times the
// sample's size (each file's members repeated under new keys), to show the growth. Budget:
// the loader within 1.2 times the plain parse ("ratio").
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

// The sample story with every file's members repeated under new keys, `times` times in all,
// each file written out the same way at every size.
std::map<std::string, std::string> grownStory(int times) {
    auto m = sampleStory();
    for (auto& [name, text] : m) {
        const ScriptValue::Json file = ScriptValue::Json::parse(text, nullptr, false);
        if (!file.is_object()) continue;
        ScriptValue::Json grown = file;
        for (int copy = 1; copy < times; ++copy)
            for (const auto& [key, value] : file.items()) grown[key + "_" + std::to_string(copy)] = value;
        text = asLoaded(grown.dump(2));
    }
    return m;
}

const std::map<std::string, std::string>& story(int times) {
    static std::map<int, std::map<std::string, std::string>> stories;
    auto it = stories.find(times);
    if (it == stories.end()) it = stories.emplace(times, grownStory(times)).first;
    return it->second;
}

void BM_ScriptParse(benchmark::State& state) {
    const auto& texts = story(static_cast<int>(state.range(0)));
    if (texts.at("Day1.txt").empty()) {
        state.SkipWithError("textfile/ not found");
        return;
    }
    std::size_t bytes = 0;
    for (const auto& [name, t] : texts) bytes += t.size();
    double plainMs = 0, loaderMs = 0;
    std::vector<double> loader;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& [name, t] : texts) {
            auto v = nlohmann::json::parse(t, nullptr, false);
            benchmark::DoNotOptimize(v);
        }
        auto t1 = std::chrono::steady_clock::now();
        Pro pro(Pro::TextSource{[&texts](const std::string& n) { return texts.at(n); }, [] {}});
        pro.setText1();
        pro.setText2();
        benchmark::DoNotOptimize(pro.ObjectDayCount5);
        auto t2 = std::chrono::steady_clock::now();
        plainMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double l = std::chrono::duration<double, std::milli>(t2 - t1).count();
        loaderMs += l;
        loader.push_back(l);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_json_ms"] = plainMs / n;
    state.counters["loader_ms"] = loaderMs / n;
    state.counters["loader_min_ms"] = *std::min_element(loader.begin(), loader.end());
    state.counters["ratio"] = plainMs > 0 ? loaderMs / plainMs : 0;
    state.counters["story_kb"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_ScriptParse)
    ->ArgName("times")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
