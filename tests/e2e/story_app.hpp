#pragma once
// The whole game on the headless harness for the story screens' playthroughs: boots Main,
// changes scenes, steps talks by tapping what a player would tap, and saves pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/display/stage.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/harness/harness.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/TextManager.hpp"
#include "system/SceneController.hpp"

namespace vt {

class StoryApp {
public:
    explicit StoryApp(HarnessOptions o = {}) : h(std::move(o)) { boot(); }
    ~StoryApp() { shutDown(); }

    void boot() {
        main = std::make_shared<Main>(h.runtime());
        h.stage().addChild(main);
        settle();
        // What the title does at its start: the other day files.
        if (!main->pro()->loadedFile) {
            for (int d = 2; d <= 5; ++d) main->textManager()->addFile("Day" + std::to_string(d) + ".txt");
            ASSERT_TRUE(h.stepUntil([&] { return main->textManager()->isAllLoaded(); }, 200));
            main->pro()->setText2();
        }
    }
    void shutDown() {
        if (!main) return;
        h.stage().removeChild(main.get());
        main.reset();
    }
    // The app ends and launches again on the same storage folder.
    void relaunch() {
        shutDown();
        h.restart();
        boot();
    }
    // Until the change under way has revealed its scene.
    void settle() { ASSERT_TRUE(h.stepUntil([&] { return !main->sceneController()->changing(); }, 600)); }
    // Changes scene and waits until the curtain has opened on it.
    void go(const std::string& scene) {
        main->sceneController()->toScene(scene);
        h.step();
        settle();
        h.step(8);
    }
    template <class T>
    T* scene() const {
        return dynamic_cast<T*>(main->sceneController()->currentScene());
    }
    pf::DisplayObject* sceneObject() const { return dynamic_cast<pf::DisplayObject*>(main->sceneController()->currentScene()); }
    std::string sceneName() const {
        auto* o = sceneObject();
        return o ? o->className : "";
    }
    MyFileObjectManager& fo() { return *main->foManager(); }
    Pro& pro() { return *main->pro(); }
    nlohmann::json& data() { return main->so()->data; }
    void so_flush() { main->so()->flush(); }

    // The stage path of a part of the current scene.
    std::string path(const std::string& inScene) const { return "main." + scenePrefix() + inScene; }
    std::string scenePrefix() const {
        auto* o = sceneObject();
        std::string p;
        for (pf::DisplayObject* at = o; at && at != main.get(); at = at->parent()) p = at->name + "." + p;
        return p;
    }
    pf::DisplayObject* part(const std::string& inScene) { return h.stage().find(path(inScene)); }
    bool tap(const std::string& inScene) { return h.tap(path(inScene)); }

    // Waits until a talk engine's line is typed and taps are taken again, then taps.
    void advance(TalkManager& talk, const std::string& target, int maxFrames = 400) {
        h.stepUntil([&] { return !(talk.textWrite && talk.textWrite->isStart()); }, maxFrames);
        h.step(TalkManager::TAP_DELAY_FRAMES + 1);
        tap(target);
    }

    void png(const std::string& name) {
        std::filesystem::path dir = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens";
        std::filesystem::create_directories(dir);
        h.backend().renderToPng(h.stage(), dir / (name + ".png"));
    }

    Harness h;
    std::shared_ptr<Main> main;
};

inline HarnessOptions tallPhone() {
    HarnessOptions o;
    o.device = pf::DeviceProfile::make("android", 1080, 1920);
    return o;
}

}  // namespace vt
