#pragma once
// An ending or meeting scene on the headless runtime without the application object: the
// package's placeholder library and scripts, a real progress store over plain save data
// (flushes counted), the click manager and a scene controller on a fake host; the other
// scenes are stubs that record what the controller did to them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneServices.hpp"
#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"
#include "system/IFScene.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

namespace scene_test {

// A scene that only records its life cycle.
class StubScene : public pf::MovieClip, public IFScene {
public:
    explicit StubScene(std::string cls, std::vector<std::string>* log) : log_(log) { name = std::move(cls); }
    void _start() override { note("_start"); }
    void play_loop(pf::Event&) override {}
    void _remove() override { note("_remove"); }
    void _delete() override { note("_delete"); }
    void _taiki() override { note("_taiki"); }
    void _fukki() override { note("_fukki"); }
    void _chudan() override {}
    void _active() override {}

private:
    void note(const char* what) { log_->push_back(name + "." + what); }
    std::vector<std::string>* log_;
};

class Host : public SceneHost {
public:
    std::shared_ptr<pf::Sprite> layer = std::make_shared<pf::Sprite>();
    pf::DisplayObjectContainer& sceneLayer() override { return *layer; }
    int sceneFps() const override { return 24; }
    bool startGame(std::string&) override { return true; }
    TextManager* sceneTexts() override { return nullptr; }
    MyFileObject* sceneSave() override { return nullptr; }
    void startPushRegistration() override {}
};

inline std::string packageText(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELMORA_PACKAGE_DIR) / "textfile" / name);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("{}");
}

class Rig {
public:
    // overrides: script texts by file name ("Day7.txt") in place of the package's; with
    // onlyThese, a file not given reads as "{}" (a fixture story).
    explicit Rig(vt::HarnessOptions o = {}, std::map<std::string, std::string> overrides = {}, bool onlyThese = false)
        : h(std::move(o)), overrides_(std::move(overrides)), onlyThese_(onlyThese) {
        host.layer->name = "main";
        h.stage().addChild(host.layer);
        // A press by path goes only where its target shows, as a person presses.
        h.beforeTap = [this](pf::DisplayObject& target, pf::Point& at) {
            const std::string why = vt::sight::pressUnseen(h.stage(), vt::sight::Frame(h.stage()), target, at, true);
            if (!why.empty()) ADD_FAILURE() << why << "\n" << h.dumpTree();
            return why.empty();
        };
        PopupView::bindClass(h.runtime().library());
        pro = std::make_unique<Pro>(Pro::TextSource{[this](const std::string& n) {
                                                        auto it = overrides_.find(n);
                                                        if (it != overrides_.end()) return it->second;
                                                        return onlyThese_ ? std::string("{}") : packageText(n);
                                                    },
                                                    [] {}});
        pro->setText1();
        pro->setText2();
        fo = std::make_unique<MyFileObjectManager>(data, [this] { ++flushes; }, pro.get());
        fo->_ini();
        sound = std::make_unique<SoundMaster>(h.runtime().mixer(), [] { return 0; });
        sc = std::make_unique<SceneController>(host, nullptr, h.runtime());
        sc->set_fps_ok_per(10);
        sc->set_fps_ok_sec(0.1);
    }
    ~Rig() {
        sc.reset();
        host.layer->removeChildren();
    }

    SceneServices services() {
        SceneServices s;
        s.library = &h.runtime().library();
        s.foManager = fo.get();
        s.pro = pro.get();
        s.sceneController = sc.get();
        s.myClickManager = &clicks;
        s.soundMaster = sound.get();
        s.displayWidth = static_cast<int>(h.stage().displayWidth());
        s.displaynHeight = static_cast<int>(h.stage().displayHeight());
        s.adverts.sinsaCheck = [this] { return adsLoaded; };
        s.adverts.sendForImage = [this](const std::string& t, pf::BitmapDataPtr b) { shares.push_back({t, b != nullptr}); };
        return s;
    }

    // A scene class laid out by the library with the rig's services; every other name a stub.
    template <class T>
    void scene(const std::string& cls) {
        real_[cls] = true;
        pf::Library& lib = h.runtime().library();
        lib.bindClass(cls, [this] { return std::make_shared<T>(services()); });
        sc->registScence<T>(cls, [&lib, cls] { return lib.createAs<T>(cls); });
    }
    void stubs() {
        for (const char* n : SceneNames::all) {
            if (real_.count(n)) continue;
            real_[n] = true;
            std::string cls = n;
            sc->registScence(cls, [this, cls] { return std::make_shared<StubScene>(cls, &log); });
        }
    }

    // Waits out a change until the new scene has started and the curtain is gone.
    bool settle(int frames = 400) {
        return h.stepUntil([&] { return !sc->changing() && sc->started() && !sc->curtain().parent(); }, frames);
    }
    void go(const std::string& cls) {
        stubs();
        sc->toScene(cls);
        EXPECT_TRUE(settle());
    }
    void add(const std::string& cls, bool interAD = true) {
        stubs();
        sc->addScene(cls, interAD);
        EXPECT_TRUE(settle());
    }
    template <class T>
    T* current() const {
        return dynamic_cast<T*>(sc->currentScene());
    }

    std::string path(const std::string& inScene) {
        auto* d = dynamic_cast<pf::DisplayObject*>(sc->currentScene());
        return "main." + (d ? d->name : std::string()) + "." + inScene;
    }
    pf::DisplayObject* find(const std::string& inScene) { return h.stage().find(path(inScene)); }
    // Whether a press at the centre of the object would reach it.
    bool hittable(const std::string& inScene) {
        pf::DisplayObject* t = find(inScene);
        if (!t || !t->stage()) return false;
        const pf::Rect a = t->getBounds(&h.stage());
        return vt::sight::reaches(h.stage(), *t, {a.x + a.width / 2, a.y + a.height / 2});
    }
    bool tap(const std::string& inScene) { return h.tap(path(inScene)); }
    std::string seenText(const std::string& inScene) { return h.seenText(path(inScene)); }
    bool until(const std::function<bool()>& f, int frames = 400) { return h.stepUntil(f, frames); }
    // With VELMORA_SHOTS set, the stage as a PNG in that folder.
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("VELMORA_SHOTS")) {
            EXPECT_TRUE(h.backend().renderToPng(h.stage(), std::filesystem::path(dir) / (name + ".png")));
        }
    }

    vt::Harness h;
    MyClickManager clicks{-0.3};
    Host host;
    nlohmann::json data = nlohmann::json::object();
    int flushes = 0;
    bool adsLoaded = false;
    struct Share {
        std::string text;
        bool picture;
    };
    std::vector<Share> shares;
    std::vector<std::string> log;
    std::unique_ptr<Pro> pro;
    std::unique_ptr<MyFileObjectManager> fo;
    std::unique_ptr<SoundMaster> sound;
    std::unique_ptr<SceneController> sc;

private:
    std::map<std::string, std::string> overrides_;
    bool onlyThese_ = false;
    std::map<std::string, bool> real_;
};

}  // namespace scene_test
