// Main-thread cost of one frame's save: flush() and the frame's end, where the data is
// encoded and handed to the storage; the file output itself runs off the main thread.
// Two saves: the first-run tables with a full 50-line talk log (what every talk step
// writes), and a finished game.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <string>

#include "scratch_save.hpp"
#include "platform/io/storage.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "system/MyFileObject.hpp"

namespace {

constexpr double kFrameMs = 1000.0 / 24;

// About 2,000 values: per-day read flags, item tables, chapter and score values, chat lines,
// endings, and a full talk log of 50 lines.
void fillFinishedGame(nlohmann::json& d) {
    d["ini"] = 1;
    d["op"] = 2;
    d["ed"] = 0;
    d["review"] = 2;
    d["soundNg"] = 0;
    d["install"] = 1;
    d["lastAppData"] = 1'800'000'000;
    for (int day = 0; day <= 7; ++day) {
        std::string k = std::to_string(day);
        nlohmann::json read = nlohmann::json::array();
        for (int i = 0; i < 180; ++i) read.push_back(i % 3 != 0 ? 1 : 0);
        d["read" + k] = read;
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < 30; ++i) items.push_back(i % 2);
        d["item" + k] = items;
        nlohmann::json chat = nlohmann::json::array();
        for (int i = 0; i < 20; ++i) chat.push_back(i);
        d["chat" + k] = chat;
        d["chapter" + k] = 2;
        d["score" + k] = nlohmann::json{{"suspicion", 0}, {"rate", 100}, {"star", 3}};
    }
    nlohmann::json log = nlohmann::json::array();
    for (int i = 0; i < 50; ++i) {
        log.push_back({{"Name", "湯守 千景"},
                       {"Body", "あの夜、廊下の灯りは確かに消えていた。誰かが先に大浴場へ向かったはずだ。" +
                                    std::to_string(i)}});
    }
    d["talkLog"] = log;
}

// The first-run values and tables, then 50 lines of talk through the progress store.
void fillFirstRunWithLog(MyFileObject& so) {
    so.data["ini"] = 1;
    so.data["op"] = 0;
    so.data["ed"] = 0;
    so.data["review"] = 0;
    so.data["soundNg"] = 0;
    static Pro pro;
    MyFileObjectManager fo(so.data, [] {}, &pro);
    fo._ini();
    for (int i = 0; i < 50; ++i)
        fo.setTalkLog("湯守 千景", "あの夜、廊下の灯りは確かに消えていた。誰かが先に大浴場へ向かったはずだ。" +
                                      std::to_string(i));
}

void BM_Flush(benchmark::State& state) {
    ScratchSave save("flush_bench");
    MyFileObject* so = save.so;
    if (state.range(0) == 0) fillFirstRunWithLog(*so);
    else fillFinishedGame(so->data);

    double totalMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool started = so->flush();
        so->endFrame();
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(started);
        totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.PauseTiming();
        save.waitForWrites();
        so->play_loop();  // back to idle for the next flush
        state.ResumeTiming();
    }
    double avg = totalMs / static_cast<double>(state.iterations());
    state.counters["ms_per_flush"] = avg;
    state.counters["share_of_frame"] = avg / kFrameMs;
    state.counters["bytes"] = static_cast<double>(pf::encodeValue(so->data).size());
}
BENCHMARK(BM_Flush)
    ->ArgName("finished")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// The encoding alone against the save's size: the finished game's values, and again with its
// per-day tables repeated 4 and 16 times under new keys; the time per KB should stay flat.
void BM_EncodeBySize(benchmark::State& state) {
    nlohmann::json d = nlohmann::json::object();
    fillFinishedGame(d);
    const nlohmann::json one = d;
    for (int copy = 1; copy < state.range(0); ++copy)
        for (const auto& [key, value] : one.items())
            if (value.is_array() || value.is_object()) d[key + "_" + std::to_string(copy)] = value;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto encoded = pf::encodeValue(d);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["save_kb"] = static_cast<double>(bytes) / 1024;
    state.counters["per_kb"] = benchmark::Counter(static_cast<double>(bytes) / 1024,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeBySize)->ArgName("times")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
