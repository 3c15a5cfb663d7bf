#pragma once
// The talk screen as the game builds it, for the benchmarks: a headless runtime with the
// package's library, a room picture in the background clip, portraits, the talk area with
// its name field and typed line, and a header bar, all driven by the real talk engine over
// a talk of distinct lines with changing speakers. The room scene is not built yet, so the
// background and the bar are stand-ins made here; once it exists, build that scene instead
// in TalkScreen's constructor and keep the rest.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/SoundMaster.hpp"

namespace bench {

inline const char* kTalkScreenAssets = R"json({
  "BenchBackAnime": {"kind": "clip", "frames": 8,
    "labels": {"transitionFadeBack": 2, "moveLeftBack": 5, "moveRightBack": 7},
    "actions": {"1": ["stop"], "4": ["stop"], "6": ["stop"], "8": ["stop"]},
    "children": [{"name": "image2", "kind": "sprite"}, {"name": "image", "kind": "sprite"}]},
  "BenchRoomPicture": {"kind": "bitmap", "width": 640, "height": 960, "color": "#40506a",
    "caption": "Room picture (stand-in)"},
  "BenchHeaderBar": {"kind": "sprite", "width": 640, "height": 84, "color": "#101522", "fillAlpha": 0.9,
    "children": [
      {"name": "dayText", "kind": "text", "x": 20, "y": 10, "width": 200, "height": 34, "size": 24,
       "color": "#f0e0b0", "text": "Day 1"},
      {"name": "roomText", "kind": "text", "x": 20, "y": 44, "width": 400, "height": 34, "size": 22,
       "color": "#ffffff", "text": "Bath house, east hall"},
      {"name": "logButton", "kind": "sprite", "x": 456, "y": 16, "width": 80, "height": 52,
       "color": "#2f4f7f", "caption": "Log"},
      {"name": "menuButton", "kind": "sprite", "x": 548, "y": 16, "width": 80, "height": 52,
       "color": "#2f4f7f", "caption": "Menu"}]}
})json";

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

// The headless back end without the wait for background work that a virtual clock brings:
// file output overlaps the frames as it does in a window, so a tick costs what it costs there.
class WindowLikeBackend final : public pf::Backend {
public:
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
    // screenW x screenH: the simulated phone screen (0 x 0: the desktop's 640 x 960).
    TalkScreen(int screenW, int screenH, int lines)
        : dir_(std::filesystem::temp_directory_path() / ("velmora_talkscreen_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        pf::RuntimeOptions o;
        o.device = pf::DeviceProfile::make(screenW > 0 ? "android" : "desktop", screenW, screenH);
        o.storageFolder = dir_;
        o.packageFolder = VELMORA_PACKAGE_DIR;
        o.headless = true;
        o.randomSeed = 1;
        auto backend = std::make_unique<WindowLikeBackend>();
        backend_ = backend.get();
        rt_ = std::make_unique<pf::Runtime>(o, std::move(backend));
        auto& lib = rt_->library();
        lib.loadText(kTalkScreenAssets, "bench");

        so_ = MyFileObject::getLocal("vexa", *rt_);
        fo_ = std::make_unique<MyFileObjectManager>(*so_, &pro_);
        fo_->_ini();
        sound_ = std::make_unique<SoundMaster>(rt_->mixer(), [] { return 0; });
        clicks_ = std::make_unique<MyClickManager>(-0.3);

        scene_ = std::make_shared<pf::Sprite>();
        scene_->name = "scene";
        rt_->stage().addChild(scene_);
        back_ = lib.createAs<pf::MovieClip>("BenchBackAnime");
        scene_->addChild(back_);
        // The room's picture, as the room scene puts it in on entry.
        if (auto* image = dynamic_cast<pf::DisplayObjectContainer*>(back_->find("image")))
            image->addChild(lib.create("BenchRoomPicture"));
        chara_ = lib.createAs<pf::MovieClip>("CharaAnime");
        scene_->addChild(chara_);
        talkAria_ = lib.createAs<pf::MovieClip>("TalkAriaAnime");
        talkAria_->name = "talkAriaAnime";
        scene_->addChild(talkAria_);
        auto header = lib.create("BenchHeaderBar");
        scene_->addChild(header);

        TalkServices services;
        services.foManager = fo_.get();
        services.pro = &pro_;
        services.soundMaster = sound_.get();
        services.library = &lib;
        services.clickManager = clicks_.get();
        tm_ = std::make_unique<TalkManager>(talkAria_->findAs<pf::TextField>("talkAria.bodyText"),
                                            talkAria_->findAs<pf::TextField>("talkAria.nameText"),
                                            talkAria_->find("talkAria.tweetButton"), services);
        backController_ = std::make_unique<AnimationController>(scene_.get(), back_.get());
        charaController_ = std::make_unique<CharacterController>(chara_.get(), scene_.get(), lib);
        tm_->backgroundAnime = back_.get();
        tm_->backgroundController = backController_.get();
        tm_->charaController = charaController_.get();
        tm_->talkAriaAnime = talkAria_.get();
        talk_ = makeLongTalk(lines);
        tm_->setTextObject(&talk_);
        // The room scene flushes the save after every step it is given.
        clicks_->addEventListener(talkAria_->find("talkAria.talkAriaBackground"), [this](pf::Event&) {
            const int r = tm_->shouldNextTalk();
            if (r == TalkResult::TALK_TEXT_SHOWN) ++linesShown_;
            so_->flush();
            if (r == TalkResult::TALK_END) tm_->setTextObject(&talk_);
        });
        scene_->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) {
            tm_->play_loop();
            charaController_->play_loop();
        });
        talkAria_->gotoAndPlay("startFadeIn");
        for (int i = 0; i < 10; ++i) tick();
        tap();
        for (int i = 0; i < 10; ++i) tick();
    }

    ~TalkScreen() {
        tm_.reset();
        rt_->storage().waitForWrites();
        rt_.reset();
        std::filesystem::remove_all(dir_);
    }

    TalkScreen(const TalkScreen&) = delete;
    TalkScreen& operator=(const TalkScreen&) = delete;

    // One whole runtime tick, then the clock moves to the next frame.
    void tick() {
        rt_->tick();
        rt_->backend().waitNextFrame(rt_->stage().frameRate());
    }
    // A tap on the talk area, delivered by the next tick.
    void tap() {
        backend_->inner.queuePointerDown(320, 860);
        backend_->inner.queuePointerUp(320, 860);
    }
    // Lets the storage's worker finish (outside any timing).
    void settleWrites() { rt_->storage().waitForWrites(); }

    pf::Runtime& runtime() { return *rt_; }
    pf::Stage& stage() { return rt_->stage(); }
    TalkManager& talk() { return *tm_; }
    MyFileObjectManager& progress() { return *fo_; }
    long linesShown() const { return linesShown_; }

private:
    std::filesystem::path dir_;
    WindowLikeBackend* backend_ = nullptr;
    std::unique_ptr<pf::Runtime> rt_;
    MyFileObject* so_ = nullptr;
    Pro pro_;
    std::unique_ptr<MyFileObjectManager> fo_;
    std::unique_ptr<SoundMaster> sound_;
    std::unique_ptr<MyClickManager> clicks_;
    std::shared_ptr<pf::Sprite> scene_;
    std::shared_ptr<pf::MovieClip> back_, chara_, talkAria_;
    std::unique_ptr<TalkManager> tm_;
    std::unique_ptr<AnimationController> backController_;
    std::unique_ptr<CharacterController> charaController_;
    ScriptValue::Json talk_;
    long linesShown_ = 0;
};

}  // namespace bench
