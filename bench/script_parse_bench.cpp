// Start-up cost of the script parse: all ten files through setText1 and setText2, beside a
// bare parse of the same texts. The holder should stay within 1.2 times the bare parse.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "scenario/Pro.hpp"

namespace {

const char* const kFiles[] = {"ItemList.txt", "OP.txt",   "other.txt", "Day1.txt", "Day6.txt",
                              "Day7.txt",     "Day2.txt", "Day3.txt",  "Day4.txt", "Day5.txt"};

// The texts as the text manager hands them over: line breaks as carriage returns.
const std::map<std::string, std::string>& texts() {
    static const std::map<std::string, std::string> all = [] {
        std::map<std::string, std::string> m;
        for (const char* name : kFiles) {
            std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/textfile/" + name, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            std::string t;
            for (char c : ss.str()) {
                if (c == '\n') {
                    if (t.empty() || t.back() != '\r') t.push_back('\r');
                } else {
                    t.push_back(c);
                }
            }
            m[name] = std::move(t);
        }
        return m;
    }();
    return all;
}

std::size_t totalBytes() {
    std::size_t n = 0;
    for (const auto& [name, t] : texts()) n += t.size();
    return n;
}

void BM_BareParse(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& [name, t] : texts()) {
            auto v = ScriptValue::Json::parse(t);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ProSetText(benchmark::State& state) {
    if (texts().at("Day1.txt").empty()) {
        state.SkipWithError("textfile/ not found");
        return;
    }
    for (auto _ : state) {
        Pro pro(Pro::TextSource{[](const std::string& n) { return texts().at(n); }, [] {}});
        pro.setText1();
        pro.setText2();
        benchmark::DoNotOptimize(pro.ObjectDayCount5);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(BM_ProSetText)->Unit(benchmark::kMillisecond);

}  // namespace
