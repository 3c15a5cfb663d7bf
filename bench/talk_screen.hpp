#pragma once
// The talk screen as the game builds it, for the benchmarks: the whole game on a headless
// runtime (its library, header and save), in the day-1 room scene with its talk area open,
// driven by the room's own talk engine over a long talk of distinct lines with changing
// speakers. A tap goes to the talk area as a player's does; the room steps the talk and
// flushes the save on it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/stage.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "story/RoomScene.hpp"
#include "system/Main.hpp"
#include "system/SceneController.hpp"

namespace bench {

// A talk of `lines` distinct lines; speakers change every few lines, which slides portraits.
inline ScriptValue::Json makeLongTalk(int lines) {
    ScriptValue::Json talk = ScriptValue::Json::array();
    const char* names[] = {"Akane", "Ryo", "Tsuru", "Sora"};
    talk.push_back({{"ID", "5"}, {"Name", "startShowChara"}, {"Body", "1"}, {"Next", ""}});
    for (int i = 0; i < lines; ++i) {
        const int who = (i / 3) % 4;
        if (i % 3 == 0)
            talk.push_back({{"ID", "5"},
                            {"Name", "changeCharaInfo"},
                            {"Body", std::to_string(who + 1) + "\\t" + std::to_string(1 + i % 2) + "\\t1"},
                            {"Next", "True"}});
        talk.push_back({{"ID", "1"},
                        {"Name", names[who]},
                        {"Body", "その夜、廊下の灯りが消えたのは" + std::to_string(i) +
                                     "回目だった。Hinata saw someone near the bath at " + std::to_string(i % 24) +
                                     " o'clock."}});
    }
    return talk;
}

// Sends the game to day 1 in Pine, whose entry talk zooms in and opens the talk area; the
// scene change happens in the ticks that follow.
inline void toDayOneRoom(Main& main) {
    main.foManager()->setIsReset(false);
    main.foManager()->setOP(2);
    main.foManager()->setDayCount(1);
    main.pro()->roomNo = 10;
    main.pro()->charaBitInRoom = 0;
    main.sceneController()->toScene("RoomScene");
}

// Milliseconds since a start point.
inline double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// A run's frame times (ms) as counters: the mean (the 640 x 960 budget), the p95 (the
// 1080 x 1920 one) and the fastest.
inline void reportFrames(benchmark::State& state, const std::vector<double>& ms) {
    if (ms.empty()) return;
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
}

// The headless back end without the wait for background work that a virtual clock brings:
// file output overlaps the frames as it does in a window, so a tick costs what it costs there.
class WindowLikeBackend final : public pf::Backend {
public:
    explicit WindowLikeBackend(const pf::BackendOptions& o) : inner(o) {}
    const char* name() const override { return "bench"; }
    pf::Clock& clock() override { return inner.clock(); }
    pf::Mixer& mixer() override { return inner.mixer(); }
    void pollEvents(pf::InputSink& sink) override { inner.pollEvents(sink); }
    void present(pf::Stage& stage) override { inner.present(stage); }
    void waitNextFrame(double frameRate) override { inner.waitNextFrame(frameRate); }
    bool quitRequested() const override { return false; }
    pf::HeadlessBackend inner;
};

class TalkScreen {
public:
    // screenW x screenH: the simulated phone screen (0 x 0: the desktop's 640 x 960). The
    // talk should have more lines than the taps it gets: at its end the room closes the talk.
    TalkScreen(int screenW, int screenH, int lines)
        : dir_(std::filesystem::temp_directory_path() / ("velmora_talkscreen_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        pf::RuntimeOptions o;
        o.device = pf::DeviceProfile::make(screenW > 0 ? "android" : "desktop", screenW, screenH);
        o.storageFolder = dir_;
        o.packageFolder = VELMORA_PACKAGE_DIR;
        o.headless = true;
        o.randomSeed = 1;
        o.backend = pf::windowForDevice(o.device);
        auto backend = std::make_unique<WindowLikeBackend>(o.backend);
        backend_ = backend.get();
        rt_ = std::make_unique<pf::Runtime>(o, std::move(backend));
        main_ = std::make_shared<Main>(*rt_);
        rt_->stage().addChild(main_);
        settleScene();

        toDayOneRoom(*main_);
        settleScene();
        room_ = dynamic_cast<RoomScene*>(main_->sceneController()->currentScene());
        if (!room_ || !room_->talkManager()) return;
        quietSteps(20);
        if (pf::DisplayObject* area = room_->find("talkAriaAnime.talkAria.talkAriaBackground")) {
            const pf::Rect r = area->getBounds(&rt_->stage());
            tapX_ = r.x + r.width / 2;
            tapY_ = r.y + r.height / 2;
        }
        talk_ = makeLongTalk(lines);
        room_->talkManager()->setTextObject(&talk_);
        room_->talkManager()->shouldNextTalk();
        quietSteps(10);
        tap();
        quietSteps(10);
    }

    ~TalkScreen() {
        rt_->storage().waitForWrites();
        rt_->stage().removeChild(main_.get());
        main_.reset();
        rt_.reset();
        std::filesystem::remove_all(dir_);
    }

    TalkScreen(const TalkScreen&) = delete;
    TalkScreen& operator=(const TalkScreen&) = delete;

    bool ready() const { return room_ != nullptr && tapX_ >= 0; }

    // One whole runtime tick, then the clock moves to the next frame.
    void tick() {
        rt_->tick();
        rt_->backend().waitNextFrame(rt_->stage().frameRate());
    }
    // A tap on the talk area, delivered by the next tick.
    void tap() {
        countShownLine();
        backend_->inner.queuePointerDown(tapX_, tapY_);
        backend_->inner.queuePointerUp(tapX_, tapY_);
    }
    // Lets the storage's worker finish (outside any timing).
    void settleWrites() { rt_->storage().waitForWrites(); }

    pf::Runtime& runtime() { return *rt_; }
    pf::Stage& stage() { return rt_->stage(); }
    Main* main() { return main_.get(); }
    TalkManager& talk() { return *room_->talkManager(); }
    MyFileObjectManager& progress() { return *main_->foManager(); }
    long linesShown() const { return linesShown_; }

private:
    // Ticks with every background load and write finished first, so the set-up is the same
    // on every run.
    void quietSteps(int n) {
        for (int i = 0; i < n; ++i) {
            rt_->packageFiles().waitIdle();
            rt_->storage().waitForWrites();
            tick();
        }
    }
    void settleScene() {
        SceneController* sc = main_->sceneController();
        for (int i = 0; i < 600 && (sc->changing() || !sc->started()); ++i) quietSteps(1);
        quietSteps(10);
    }
    // A line reached the talk log since the last look.
    void countShownLine() {
        const auto& log = main_->foManager()->getTalkLog();
        if (log.empty() || !log.back().is_array()) return;
        const std::string last = log.back().dump();
        if (last != lastLogged_) ++linesShown_;
        lastLogged_ = last;
    }

    std::filesystem::path dir_;
    WindowLikeBackend* backend_ = nullptr;
    std::unique_ptr<pf::Runtime> rt_;
    std::shared_ptr<Main> main_;
    RoomScene* room_ = nullptr;
    double tapX_ = -1, tapY_ = -1;
    ScriptValue::Json talk_;
    std::string lastLogged_;
    long linesShown_ = 0;
};

}  // namespace bench
