// Cost of one talk step in the room: a tap on the room scene's talk area once the line has
// typed out, delivered by the runtime's tick, which steps the talk to the next line, flushes
// the room's save and encodes it at the frame's end (BM_RoomTalkStep/typed:1; budget p95 under
// 20 us); and a tap while the line still types, which shows it whole (typed:0). The ticks between taps and the file output
// (off the main thread) stay outside the timing, so every step's save is a whole one.
// BM_TalkEngineStep is the talk engine alone over the progress store, without the room.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "scratch_save.hpp"
#include "talk_screen.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "system/MyFileObject.hpp"

namespace {

ScriptValue::Json makeTalk(int records) {
    ScriptValue::Json talk = ScriptValue::Json::array();
    const char* names[] = {"Akane", "Ryo", "", "Tsuru", "Sora"};
    for (int i = 0; i < records; ++i) {
        switch (i % 5) {
            case 1:
                talk.push_back({{"ID", "5"}, {"Name", "increaseEvent"}, {"Body", std::to_string(i)}, {"Next", "True"}});
                break;
            case 3:
                talk.push_back({{"ID", "5"}, {"Name", "playSE"}, {"Body", "★step"}, {"Next", "True"}});
                break;
            default:
                talk.push_back({{"ID", "1"},
                                {"Name", names[i % 5]},
                                {"Body", "Line " + std::to_string(i) + ": Hinata saw the lights go out in the hall."}});
        }
    }
    return talk;
}

void BM_TalkEngineStep(benchmark::State& state) {
    ScratchSave save("talk_bench");
    MyFileObject* so = save.so;
    Pro pro;
    // Argument 0 keeps the progress in a plain object without flushing, to tell the engine's
    // own cost from the save's.
    nlohmann::json plain = nlohmann::json::object();
    const bool withSave = state.range(0) != 0;
    MyFileObjectManager fo = withSave ? MyFileObjectManager(*so, &pro) : MyFileObjectManager(plain, [] {}, &pro);
    fo._ini();

    auto body = std::make_shared<pf::TextField>();
    body->setWidth(584);
    body->setHeight(186);
    auto name = std::make_shared<pf::TextField>();
    TalkServices services;
    services.foManager = &fo;
    services.pro = &pro;
    TalkManager tm(body.get(), name.get(), nullptr, services);
    const ScriptValue::Json talk = makeTalk(1000);

    auto settleWrites = [&] {
        save.waitForWrites();
        so->play_loop();
    };

    double totalUs = 0;
    long steps = 0;
    for (auto _ : state) {
        tm.setTextObject(&talk);
        for (;;) {
            auto t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < TalkManager::TAP_DELAY_FRAMES; ++f) tm.play_loop();
            int r = tm.shouldNextTalk();
            if (r == TalkResult::TALK_TEXT_COMPLETED) r = tm.shouldNextTalk();
            so->endFrame();
            auto t1 = std::chrono::steady_clock::now();
            totalUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
            ++steps;
            benchmark::DoNotOptimize(r);
            state.PauseTiming();
            settleWrites();
            state.ResumeTiming();
            if (r != TalkResult::TALK_TEXT_SHOWN) break;
        }
    }
    state.counters["us_per_step"] = totalUs / static_cast<double>(steps);
    state.counters["steps_per_talk"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TalkEngineStep)
    ->ArgName("save")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

void BM_RoomTalkStep(benchmark::State& state) {
    bench::TalkScreen screen(0, 0, 4000);
    if (!screen.ready()) {
        state.SkipWithError("no room scene with its talk area");
        return;
    }
    const bool typed = state.range(0) != 0;
    std::vector<double> us;
    for (auto _ : state) {
        state.PauseTiming();
        // typed:1, the line types out first, so every measured tap steps to the next line;
        // typed:0, the tap comes while the line still types, and shows it whole.
        for (int f = 0; f < 400 && (f < TalkManager::TAP_DELAY_FRAMES + 2 || (typed == screen.talk().textWrite->isStart()));
             ++f)
            screen.tick();
        screen.settleWrites();
        screen.tap();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        screen.tick();
        us.push_back(1000 * bench::msSince(t0));
    }
    double sum = 0;
    for (double v : us) sum += v;
    state.counters["mean_us"] = sum / static_cast<double>(us.size());
    state.counters["median_us"] = bench::percentile(us, 0.5);
    state.counters["p95_us"] = bench::percentile(us, 0.95);
    state.counters["lines_shown"] = static_cast<double>(screen.linesShown());
}
BENCHMARK(BM_RoomTalkStep)
    ->ArgName("typed")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1500)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
