#pragma once
// The test player with what the day and floor tests add: the day files the title would load,
// a scene change by name that waits until the curtain has opened, parts of the current scene
// by path, and pictures saved under build/screens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "story/FloorScene.hpp"
#include "support/player/player.hpp"
#include "system/TextManager.hpp"

namespace vt {

class StoryApp : public Player {
public:
    explicit StoryApp(HarnessOptions o = {}) : Player(std::move(o)) { ready(); }

    void relaunch() {
        Player::relaunch();
        ready();
    }
    // Until the change under way has revealed its scene.
    void settle() { ASSERT_TRUE(h.stepUntil([&] { return !scenes().changing(); }, 600)); }
    // Changes scene and waits until the curtain has opened on it.
    void go(const std::string& scene) {
        scenes().toScene(scene);
        h.step();
        settle();
        h.step(8);
    }
    template <class T>
    T* scene() {
        return dynamic_cast<T*>(scenes().currentScene());
    }
    // A day's floor after its title card and tutorials (chapter state 2, tutorials done).
    FloorScene* openFloor(int day, int event = 1) {
        fo().restartDay(day);
        fo().setStartingChapter(day, 2);
        fo().finishLineTutorial();
        fo().finishFirstLine();
        fo().setDayEvent(event);
        go("FloorScene");
        auto* floor = scene<FloorScene>();
        if (floor) h.step(3);
        return floor;
    }
    std::string sceneName() { return scenes().currentClass(); }
    MyFileObjectManager& fo() { return *main->foManager(); }
    Pro& pro() { return *main->pro(); }
    void so_flush() { main->so()->flush(); }

    // A part of the current scene, and its stage path.
    std::string path(const std::string& inScene) const { return scenePath() + "." + inScene; }
    pf::DisplayObject* part(const std::string& inScene) { return h.stage().find(path(inScene)); }

    // Reads the talk engine's line at `target` once it is typed out and on the screen, then taps.
    void advance(TalkManager& talk, const std::string& target, int maxFrames = 400) {
        advanceTalk(talk, [] { return false; }, target, maxFrames);
    }

    void png(const std::string& name) {
        std::filesystem::path dir = std::filesystem::path(VELMORA_PACKAGE_DIR) / "build" / "screens";
        std::filesystem::create_directories(dir);
        savePng(dir / (name + ".png"));
    }

private:
    // The title's first screen and what it does at its start: the other day files.
    void ready() {
        settle();
        if (!main->pro()->loadedFile) {
            for (int d = 2; d <= 5; ++d) main->textManager()->addFile("Day" + std::to_string(d) + ".txt");
            ASSERT_TRUE(h.stepUntil([&] { return main->textManager()->isAllLoaded(); }, 200));
            main->pro()->setText2();
        }
    }
};

// A copy of the package with one script file changed by `edit`, in a temporary folder the
// caller removes; the placeholder library is the repository's own.
inline std::filesystem::path editedPackage(const std::string& tag, const std::string& file,
                                           const std::function<void(nlohmann::ordered_json&)>& edit) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("velmora-" + tag + "-" + std::to_string(::getpid()));
    fs::create_directories(dir / "textfile");
    const fs::path pkg = VELMORA_PACKAGE_DIR;
    if (!fs::exists(dir / "assets")) fs::create_directory_symlink(pkg / "assets", dir / "assets");
    for (auto& f : fs::directory_iterator(pkg / "textfile"))
        fs::copy_file(f.path(), dir / "textfile" / f.path().filename(), fs::copy_options::overwrite_existing);
    std::ifstream in(pkg / "textfile" / file);
    nlohmann::ordered_json script = nlohmann::ordered_json::parse(in);
    edit(script);
    std::ofstream(dir / "textfile" / file) << script.dump();
    return dir;
}

inline HarnessOptions tallPhone() {
    HarnessOptions o;
    o.device = pf::DeviceProfile::make("android", 1080, 1920);
    return o;
}

}  // namespace vt
