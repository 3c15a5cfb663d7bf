#pragma once
// A story scene on the headless runtime without the application object: the package's
// placeholder library, a game-data holder over fixture scripts, a real progress store over
// plain save data (flushes counted), the click manager and a scene controller on a fake host
// with the other scenes as placeholders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/TextWrite.hpp"
#include "story/HeaderManager.hpp"
#include "support/harness/harness.hpp"
#include "support/scenes/scene_rig.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SoundMaster.hpp"

namespace story_test {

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

class Rig {
public:
    // files: script texts by name ("Day1.txt"); missing files read as "{}".
    explicit Rig(std::map<std::string, std::string> files, vt::HarnessOptions o = {})
        : h(std::move(o)), files_(std::move(files)) {
        layer().name = "main";
        h.stage().addChild(host.layer);
        pf::Library& lib = h.runtime().library();
        PopupView::bindClass(lib);
        HeaderManager::bindClasses(lib);
        pro = std::make_unique<Pro>(Pro::TextSource{[this](const std::string& n) {
                                                        auto it = files_.find(n);
                                                        return it == files_.end() ? std::string("{}") : it->second;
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

    pf::DisplayObjectContainer& layer() { return *host.layer; }

    SceneServices services() {
        SceneServices s;
        s.runtime = &h.runtime();
        s.library = &h.runtime().library();
        s.foManager = fo.get();
        s.pro = pro.get();
        s.sceneController = sc.get();
        s.myClickManager = &clicks;
        s.soundMaster = sound.get();
        s.displayWidth = static_cast<int>(h.stage().displayWidth());
        s.displaynHeight = static_cast<int>(h.stage().displayHeight());
        s.talk.foManager = fo.get();
        s.talk.pro = pro.get();
        s.talk.soundMaster = sound.get();
        s.talk.library = s.library;
        s.talk.clickManager = &clicks;
        s.talk.toScene = [this](const std::string& n) { sc->toScene(n); };
        return s;
    }

    // A scene class built by the library (its layout) with the rig's services.
    template <class T>
    void scene(const std::string& cls) {
        registered_[cls] = true;
        pf::Library& lib = h.runtime().library();
        lib.bindClass(cls, [this] { return std::make_shared<T>(services()); });
        sc->registScence<T>(cls, [&lib, cls] { return lib.createAs<T>(cls); });
    }
    void placeholder(const std::string& cls) {
        registered_[cls] = true;
        sc->registScence(cls, [this, cls] { return std::make_shared<scene_test::StubScene>(cls, &standIns_); });
    }

    // Changes to the scene and steps until its _start ran and the curtain opened.
    template <class T>
    T* open(const std::string& cls) {
        for (const char* n : {"TitleScene", "OPScene", "RoomScene", "FloorScene", "StartScene", "TrueEndScene"})
            if (!registered_.count(n)) placeholder(n);
        sc->toScene(cls);
        EXPECT_TRUE(h.stepUntil([&] { return !sc->changing() && sc->started() && !sc->curtain().parent(); }, 400));
        return dynamic_cast<T*>(sc->currentScene());
    }

    std::string path(const std::string& inScene) {
        auto* d = dynamic_cast<pf::DisplayObject*>(sc->currentScene());
        return "main." + (d ? d->name : std::string()) + "." + inScene;
    }
    bool hittable(const std::string& inScene) {
        pf::DisplayObject* t = h.stage().find(path(inScene));
        if (!t || !t->stage()) return false;
        pf::Rect a = t->getBounds(&h.stage());
        pf::DisplayObject* got = h.stage().hitTestPoint(a.x + a.width / 2, a.y + a.height / 2);
        auto* c = dynamic_cast<pf::DisplayObjectContainer*>(t);
        return got == t || (got && c && c->contains(got));
    }
    bool tap(const std::string& inScene) { return h.tap(path(inScene)); }
    // Steps until the predicate holds.
    bool until(const std::function<bool()>& f, int frames = 200) { return h.stepUntil(f, frames); }
    // Taps the talk area as a reader until `done` holds.
    bool read(TalkManager& talk, const std::function<bool()>& done, int taps = 40) {
        const std::string area = "talkAriaAnime.talkAria.talkAriaBackground";
        for (int i = 0; i < taps && !done(); ++i) {
            int settled = 0;
            bool tapped = false;
            for (int f = 0; f < 300 && !done(); ++f) {
                settled = (talk.isEnabled && talk.textWrite && !talk.textWrite->isStart() && hittable(area)) ? settled + 1 : 0;
                if (settled > TalkManager::TAP_DELAY_FRAMES) {
                    tap(area);
                    tapped = true;
                    break;
                }
                h.step();
            }
            if (!tapped) break;
        }
        return done();
    }

    vt::Harness h;
    // Before the host: the scenes on its layer reach it while they go.
    MyClickManager clicks{-0.3};
    Host host;
    nlohmann::json data = nlohmann::json::object();
    int flushes = 0;
    std::unique_ptr<Pro> pro;
    std::unique_ptr<MyFileObjectManager> fo;
    std::unique_ptr<SoundMaster> sound;
    std::unique_ptr<SceneController> sc;

private:
    std::map<std::string, std::string> files_;
    std::map<std::string, bool> registered_;
    // What the stand-ins for scenes a test does not build were asked to do.
    std::vector<std::string> standIns_;
};

}  // namespace story_test
