#pragma once
// Plays the whole game as a person does, headless: boots the application object on the
// harness, taps targets by instance path through the display tree's hit testing (press and
// release at a point of the target that a press reaches: backdrops, touch blockers, invisible
// and disabled objects are honoured), waits for a scene to start, advances a talk as a reader
// would (once typing and the tap delay are over) and saves a PNG of any frame.
// Header-only; the test program links the whole game.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/backend/headless_backend.hpp"
#include "platform/io/storage.hpp"
#include "platform/render/software_renderer.hpp"
#include "scenario/TalkManager.hpp"
#include "server/local_app_server.hpp"
#include "scenario/TextWrite.hpp"
#include "support/harness/harness.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/SceneController.hpp"

namespace vt {

class Player {
public:
    explicit Player(HarnessOptions options = {}, MainOptions app = {}) : h(std::move(options)), options(std::move(app)) {
        launch();
    }
    ~Player() { quit(); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The app object joins the stage as the runner adds it.
    void launch() {
        main = std::make_shared<Main>(h.runtime(), options);
        h.stage().addChild(main);
    }
    // The app ends (its writes done) and launches again on the same storage folder.
    void relaunch() {
        quit();
        h.restart();
        launch();
    }
    void quit() {
        if (!main) return;
        h.runtime().storage().waitForWrites();
        h.stage().removeChild(main.get());
        main.reset();
    }

    SceneController& scenes() { return *main->sceneController(); }
    nlohmann::json& save() { return main->so()->data; }

    // Steps until the named scene is current, its change is over (its _start has run) and
    // the curtain has opened.
    // With `closeInterstitials`, an interstitial that comes with the change is closed by its
    // button on the way, as a player does.
    bool waitForScene(const std::string& cls, int maxFrames = 600) {
        bool ok = h.stepUntil(
            [&] {
                if (closeInterstitials && hittable(kInterstitialClose)) h.tap(kInterstitialClose);
                return scenes().currentClass() == cls && !scenes().changing() && scenes().started() &&
                       !scenes().curtain().parent();
            },
            maxFrames);
        if (!ok) ADD_FAILURE() << "scene " << cls << " never started; current " << scenes().currentClass();
        return ok;
    }
    // A scene change that may bring the interstitial first (adverts up, two minutes since the
    // last one): its close button, then the scene. `atAdvert` sees the interstitial up.
    bool arriveAt(const std::string& cls, const std::function<void()>& atAdvert = [] {}) {
        const std::string close = "main.interAdMC.close_btn";
        h.stepUntil([&] { return hittable(close) || (scenes().currentClass() == cls && scenes().started()); }, 600);
        if (hittable(close)) atAdvert();
        if (hittable(close) && !h.tap(close)) return false;
        return waitForScene(cls);
    }
    // The current scene's path below the stage ("main.<name>").
    std::string scenePath() const {
        auto* d = dynamic_cast<pf::DisplayObject*>(main->sceneController()->currentScene());
        return d ? "main." + d->name : "main";
    }
    // Taps a target below the current scene ("talkAriaAnime.talkAria.talkAriaBackground").
    bool tap(const std::string& pathInScene) { return h.tap(scenePath() + "." + pathInScene); }
    // Waits until the object at the path can be hit by a press, then taps it.
    bool tapWhenReady(const std::string& pathInScene, int maxFrames = 400) {
        const std::string full = scenePath() + "." + pathInScene;
        for (int i = 0; i < maxFrames; ++i) {
            if (hittable(full)) return h.tap(full);
            h.step();
        }
        return h.tap(full);  // fails with the harness's explanation
    }
    // Waits until a talk engine takes a tap as a reader's (typing done, tap delay over,
    // nothing waited for, its talk area shown and reachable), then taps the talk area.
    // False without a tap when `stop` holds first, the scene left, or it never got ready.
    bool advanceTalk(TalkManager& talk, const std::function<bool()>& stop = [] { return false; },
                     const std::string& talkArea = "talkAriaAnime.talkAria.talkAriaBackground", int maxFrames = 600) {
        // The engine belongs to the current scene: once that leaves, it is gone.
        IFScene* scene = scenes().currentScene();
        const std::string full = scenePath() + "." + talkArea;
        auto gone = [&] { return scenes().currentScene() != scene || scenes().changing(); };
        auto ready = [&] { return talk.isEnabled && talk.textWrite && !talk.textWrite->isStart() && hittable(full); };
        int settled = 0;
        for (int i = 0; i < maxFrames; ++i) {
            if (gone() || stop()) return false;
            // Ready for a few frames in a row: the tap delay after a line is over.
            settled = ready() ? settled + 1 : 0;
            if (settled > TalkManager::TAP_DELAY_FRAMES) return h.tap(full);
            h.step();
        }
        return false;
    }
    // Reads a talk to its end: taps as a reader until `done` holds.
    bool readUntil(TalkManager& talk, const std::function<bool()>& done, int maxTaps = 120) {
        for (int i = 0; i < maxTaps; ++i) {
            if (done()) return true;
            if (!advanceTalk(talk, done)) return done();
        }
        return done();
    }
    // Saves the present frame as a PNG at the simulated screen's resolution.
    bool savePng(const std::filesystem::path& file) {
        const pf::DeviceProfile& d = h.runtime().device();
        return pf::savePng(h.stage(), file, d.screenWidth, d.screenHeight);
    }

    // The primary save file as decoded from disk (its data object).
    nlohmann::json savedOnDisk() {
        h.runtime().storage().waitForWrites();
        auto bytes = h.readStorageFile("vexa_prim");
        nlohmann::json v;
        if (!bytes || pf::decodeValue(*bytes, v) != pf::DecodeStatus::Ok) return nlohmann::json();
        if (v.contains("data") && v["data"].is_object() && !v.contains("op")) return v["data"];
        return v;
    }

    // Drags inside the visible area `dragPath` (below the current scene; a scroll mask) by up to `maxDrags`
    // strokes of `stroke` design pixels (negative: content moves up, showing what is below)
    // until the target below the scene can be hit; then taps it, as a player scrolls a list.
    bool scrollToAndTap(const std::string& dragPath, const std::string& target, double stroke = -150, int maxDrags = 12) {
        const std::string full = scenePath() + "." + target;
        for (int i = 0; i <= maxDrags; ++i) {
            if (hittable(full)) return tap(target);
            pf::DisplayObject* area = h.stage().find(scenePath() + "." + dragPath);
            if (!area) break;
            pf::Rect display{-h.stage().designOffsetX(), -h.stage().designOffsetY(), h.stage().displayWidth(),
                             h.stage().displayHeight()};
            pf::Rect shown = area->getBounds(&h.stage()).intersected(display);
            const double x = shown.x + shown.width / 2;
            const double from = stroke < 0 ? shown.y + shown.height * 0.8 : shown.y + shown.height * 0.2;
            h.drag({x, from}, {x, from + stroke}, 12);
            h.step(90);  // the coast after the stroke (a press while it coasts only stops it)
        }
        return tap(target);  // fails with the harness's explanation
    }

    bool hittable(const std::string& fullPath) {
        pf::DisplayObject* t = h.stage().find(fullPath);
        if (!t) return false;
        // Only what shows on the display can be pressed (parked adverts wait far off it).
        pf::Rect display{-h.stage().designOffsetX(), -h.stage().designOffsetY(), h.stage().displayWidth(),
                         h.stage().displayHeight()};
        pf::Rect a = t->getBounds(&h.stage()).intersected(display);
        if (a.empty()) return false;
        for (int n : {1, 4, 8}) {
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    double x = a.x + a.width * (i + 0.5) / n, y = a.y + a.height * (j + 0.5) / n;
                    if (Harness::underWebView({x, y})) continue;
                    pf::DisplayObject* got = h.stage().hitTestPoint(x, y);
                    auto* c = dynamic_cast<pf::DisplayObjectContainer*>(t);
                    if (got == t || (got && c && c->contains(got))) return true;
                }
            }
        }
        return false;
    }

    static constexpr const char* kInterstitialClose = "main.interAdMC.close_btn";
    bool closeInterstitials = false;

    Harness h;
    MainOptions options;
    std::shared_ptr<Main> main;
};

// The player against the game's own local app server on a free loopback port: adverts load
// and show as on a phone (the footer banner over the bottom of the screen, rectangles in the
// popups). Every tick waits until the transfers under way have come back, so the same taps
// meet the same adverts on every run.
struct AppServerHolder {
    AppServerHolder() : server(appserver::startLocalAppServer(0)) {}
    std::unique_ptr<appserver::LocalAppServer> server;
};

class AdvertPlayer : private AppServerHolder, public Player {
public:
    explicit AdvertPlayer(HarnessOptions o = {}) : Player(std::move(o), hosts(*AppServerHolder::server)) {
        h.afterTick = [this] { settleTransfers(); };
    }
    ~AdvertPlayer() {
        h.afterTick = nullptr;
        quit();
        server().stop();
    }
    appserver::LocalAppServer& server() { return *AppServerHolder::server; }

    // The title's own-app advert, when it shows, closed by its button as a player does.
    bool closeOwnAppAdvert() {
        const std::string close = "main.jishaZengamen.haikei.close_btn";
        return !hittable(close) || h.tap(close);
    }

    void settleTransfers() {
        pf::Runtime& rt = h.runtime();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((rt.net().activeTransfers() > 0 || rt.queue().pending() > 0) && std::chrono::steady_clock::now() < end) {
            if (rt.net().activeTransfers() == 0) rt.queue().drain();
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    static MainOptions hosts(appserver::LocalAppServer& s) {
        MainOptions mo;
        mo.domain = mo.push_domain = s.host();
        return mo;
    }
};

}  // namespace vt
