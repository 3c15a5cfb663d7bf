#pragma once
// Plays the whole game as a person does, headless: boots the application object on the
// harness, taps targets by instance path through the display tree's hit testing (press and
// release at a point of the target that a press reaches: backdrops, touch blockers, invisible
// and disabled objects are honoured), waits for a scene to start, advances a talk as a reader
// would (once typing and the tap delay are over) and saves a PNG of any frame.
// It sees as a person does: a line is read only once it shows on the display, a target is
// pressed only where it is drawn, and at every such moment the frame is checked for what a
// reader would trip over (support/player/sight.hpp).
// Header-only; the test program links the whole game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/backend/headless_backend.hpp"
#include "platform/io/storage.hpp"
#include "platform/render/software_renderer.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "server/local_app_server.hpp"
#include "scenario/TextWrite.hpp"
#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"
#include "system/Main.hpp"
#include "system/MyClick.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/SceneController.hpp"

namespace vt {

class Player {
public:
    explicit Player(HarnessOptions options = {}, MainOptions app = {}) : h(std::move(options)), options(std::move(app)) {
        h.beforeTap = [this](pf::DisplayObject& target, pf::Point& at) { return sees(target, at); };
        h.afterLook = [this](const sight::Frame& frame) { checkReader(frame); };
        launch();
    }
    virtual ~Player() { quit(); }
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
        bool refused = false;  // a press the player could not make ends the wait (said once)
        bool ok = h.stepUntil(
            [&] {
                if (closeInterstitials && hittable(kInterstitialClose) && !h.tap(kInterstitialClose)) refused = true;
                return refused || (scenes().currentClass() == cls && !scenes().changing() && scenes().started() &&
                                   !scenes().curtain().parent());
            },
            maxFrames);
        if (refused) return false;
        if (!ok) ADD_FAILURE() << "scene " << cls << " never started; current " << scenes().currentClass();
        return ok;
    }
    // A scene change that may bring the interstitial first (adverts up, two minutes since the
    // last one): its close button, then the scene. `atAdvert` sees the interstitial up.
    bool arriveAt(const std::string& cls, const std::function<void()>& atAdvert = {}) {
        h.stepUntil([&] { return hittable(kInterstitialClose) || (scenes().currentClass() == cls && scenes().started()); }, 600);
        if (hittable(kInterstitialClose) && atAdvert) atAdvert();
        if (hittable(kInterstitialClose) && !h.tap(kInterstitialClose)) return false;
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
    // nothing waited for, its talk area shown and reachable, its line on the screen), then
    // taps the talk area. False without a tap when `stop` holds first, the scene left, or it
    // never got ready; a line that never shows fails the test with the line and why.
    bool advanceTalk(TalkManager& talk, const std::function<bool()>& stop = [] { return false; },
                     const std::string& talkArea = "talkAriaAnime.talkAria.talkAriaBackground", int maxFrames = 600) {
        if (!awaitLine(talk, stop, talkArea, maxFrames)) return false;
        looked_ = true;  // the tap's own look would see the same frame
        const bool tapped = tap(talkArea);
        looked_ = false;
        return tapped;
    }
    // Waits, as `advanceTalk` does, until the talk's line is a reader's to read and shows,
    // without tapping; the frame is checked for the reader then.
    bool awaitLine(TalkManager& talk, const std::function<bool()>& stop = [] { return false; },
                   const std::string& talkArea = "talkAriaAnime.talkAria.talkAriaBackground", int maxFrames = 600) {
        // The engine belongs to the current scene: once that leaves, it is gone.
        IFScene* scene = scenes().currentScene();
        const std::string full = scenePath() + "." + talkArea;
        auto gone = [&] { return scenes().currentScene() != scene || scenes().changing(); };
        auto ready = [&] { return talk.isEnabled && talk.textWrite && !talk.textWrite->isStart() && hittable(full); };
        int settled = 0;
        std::string why;
        for (int i = 0; i < maxFrames; ++i) {
            if (gone() || stop()) break;  // a line that was ready but never shown is said below
            // Ready for a few frames in a row: the tap delay after a line is over.
            settled = ready() ? settled + 1 : 0;
            if (settled > TalkManager::TAP_DELAY_FRAMES) {
                sight::Frame frame(h.stage());
                why = lineUnseen(frame, talk);
                if (why.empty()) {
                    checkReader(frame);
                    return true;
                }
            }
            h.step();
        }
        if (!why.empty()) ADD_FAILURE() << why << "\n" << h.dumpTree() << shotOfFault();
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
    // Goes to a room of day 1 (or its floor, with room -1) at a story event, the floor's
    // tutorials and first chat done, and waits until it has started.
    bool toDayOne(int event, int room) {
        MyFileObjectManager& fo = *main->foManager();
        fo.setDayCount(1);
        fo.setStartingChapter(1, 2);
        fo.finishLineTutorial();
        fo.finishFirstLine();
        fo.setDayEvent(event);
        if (room < 0) {
            scenes().toScene("FloorScene");
            return waitForScene("FloorScene");
        }
        main->pro()->roomNo = room;
        scenes().toScene("RoomScene");
        return waitForScene("RoomScene");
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

    // Drags the list at `dragPath` (below the current scene) by up to `maxDrags` strokes of
    // `stroke` design pixels (negative: content moves up, showing what is below) until the
    // target below the scene can be hit; then taps it, as a player scrolls a list.
    bool scrollToAndTap(const std::string& dragPath, const std::string& target, double stroke = -150, int maxDrags = 12) {
        const std::string full = scenePath() + "." + target;
        for (int i = 0; i <= maxDrags; ++i) {
            if (hittable(full)) return tap(target);
            if (!dragBy(dragPath, {0, stroke}, 12)) return false;
            h.step(90);  // the coast after the stroke (a press while it coasts only stops it)
        }
        return tap(target);  // fails with the harness's explanation
    }

    // Whether a press can reach the object and a person would see it there: not faded below
    // half on the way up to the stage (the whole look waits for the tap itself).
    bool hittable(const std::string& fullPath) { return hittable(h.stage().find(fullPath)); }
    bool hittable(pf::DisplayObject* t) {
        if (!t) return false;
        if (sight::alphaUp(t) < 0.5 && !sight::meantTransparent(*t)) return false;
        // Only what shows on the display can be pressed (parked adverts wait far off it).
        pf::Rect display{-h.stage().designOffsetX(), -h.stage().designOffsetY(), h.stage().displayWidth(),
                         h.stage().displayHeight()};
        pf::Rect a = t->getBounds(&h.stage()).intersected(display);
        if (a.empty()) return false;
        for (int n : {1, 4, 8}) {
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    if (sight::reaches(h.stage(), *t, {a.x + a.width * (i + 0.5) / n, a.y + a.height * (j + 0.5) / n})) return true;
                }
            }
        }
        return false;
    }

    static constexpr const char* kInterstitialClose = "main.interAdMC.close_btn";
    bool closeInterstitials = false;

    // Why the talk's line (and its speaker) does not show, or "" when a reader sees it.
    std::string lineUnseen(const sight::Frame& frame, const TalkManager& talk) {
        return lineUnseen(frame, talk.bodyField(), talk.nameField());
    }
    // The same for a line's body and speaker fields; `shown` tells whether either holds text.
    static std::string lineUnseen(const sight::Frame& frame, const pf::TextField* body, const pf::TextField* name,
                                  bool* shown = nullptr) {
        for (const pf::TextField* field : {body, name}) {
            if (!field || field->text().empty()) continue;
            if (shown) *shown = true;
            std::string why = sight::unseen(frame, field);
            if (!why.empty())
                return "the line \"" + field->text() + "\" is not on the screen: \"" + sight::pathOf(field) + "\": " + why;
        }
        return "";
    }

    // The talk area a tap on `target` reads: its backdrop's parent, or the area inside a talk
    // clip that is tapped whole (the phone's talk).
    static pf::DisplayObjectContainer* talkAreaOf(pf::DisplayObject& target) {
        if (target.name == "talkAriaBackground") return target.parent();
        auto* clip = dynamic_cast<pf::DisplayObjectContainer*>(&target);
        auto* area = clip ? dynamic_cast<pf::DisplayObjectContainer*>(clip->getChildByName("talkAria")) : nullptr;
        return area && area->getChildByName("bodyText") ? area : nullptr;
    }

    // Before every press by path: a talk area's line must show, any other target where it is
    // pressed (the finger may go for another part of it that shows); then the frame is checked
    // for the reader.
    bool sees(pf::DisplayObject& target, pf::Point& at) { return looks(&target, at, true); }

    // Why a press on `target` at `at` would not be a reader's, or "" when it is; with
    // `mayMove`, `at` may move to a part of the target that shows.
    std::string pressUnseen(const sight::Frame& frame, pf::DisplayObject& target, pf::Point& at, bool mayMove) {
        std::string why;
        // A talk area with a line is pressed for that line, which must be seen; one without a
        // line (or anything else) must itself be seen where the finger goes.
        bool line = false;
        if (pf::DisplayObjectContainer* area = talkAreaOf(target))
            why = lineUnseen(frame, dynamic_cast<pf::TextField*>(area->getChildByName("bodyText")),
                             dynamic_cast<pf::TextField*>(area->getChildByName("nameText")), &line);
        if (!line) {
            why = questionUnseen(frame, target);
            if (why.empty()) why = sight::pressUnseen(h.stage(), frame, target, at, mayMove);
        }
        return why;
    }

    // Presses and releases at a stage point, as a finger that goes for what shows there: what
    // hit testing finds at the point must show there (a web view over it takes the press).
    bool tapAt(pf::Point at) {
        pf::DisplayObject* got = sight::underWebView(at) ? nullptr : h.stage().hitTestPoint(at.x, at.y);
        if (!looks(got, at, false)) return false;
        h.tapAt(at.x, at.y);
        return true;
    }
    // Drags the object below the current scene by `by`, from a point of it that a press reaches
    // and where it shows (Harness::dragBy).
    bool dragBy(const std::string& pathInScene, pf::Point by, int steps = 10, int hold = 0) {
        return h.dragBy(scenePath() + "." + pathInScene, by, steps, hold);
    }

    // The text of a field below the current scene as a reader reads it (Harness::seenText);
    // the frame is checked for the reader then.
    std::string seenText(const std::string& pathInScene) { return h.seenText(scenePath() + "." + pathInScene); }

    // How many faults the player has reported (each goes through `shotOfFault`): a step that
    // sees one come gives up instead of reporting it again.
    int faultsReported() const { return faultsReported_; }
    // With VELMORA_SHOTS naming a folder, the frame of a fault lands there for a person to
    // look at; the note says where.
    std::string shotOfFault() {
        ++faultsReported_;
        const char* dir = std::getenv("VELMORA_SHOTS");
        if (!dir) return "";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("fault_") + (info ? info->name() : "test") + "_" + std::to_string(++faultShots_) + ".png";
        std::replace(name.begin(), name.end(), '/', '_');
        const std::filesystem::path file = std::filesystem::path(dir) / name;
        savePng(file);
        return "\n(frame saved as " + file.string() + ")";
    }

    // The look before a press: `target` (null: a web view, or nothing, at `at`) must show
    // where it is pressed, else the test fails with why; then the frame is checked for the reader.
    bool looks(pf::DisplayObject* target, pf::Point& at, bool mayMove) {
        if (looked_) return true;
        sight::Frame frame(h.stage());
        std::string why;
        if (target && target != &h.stage()) why = pressUnseen(frame, *target, at, mayMove);
        else if (!target && sight::underWebView(at)) why = webViewUnseen(frame, at);
        else why = "tap: nothing that takes a press is at " + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y));
        if (!why.empty()) {
            ADD_FAILURE() << why << "\n" << h.dumpTree() << shotOfFault();
            return false;
        }
        // A popup still fading in is pressed as soon as it shows; it is read once it stands.
        if (!target || sight::alphaUp(target) >= 1) checkReader(frame);
        return true;
    }
    // A press that a web view takes: the web view's page must be drawn at the point (the
    // views are drawn over the whole stage).
    static std::string webViewUnseen(const sight::Frame& frame, pf::Point at) {
        for (int i = 0; i < static_cast<int>(frame.items().size()); ++i)
            if (frame.items()[i].webView && frame.coverage(i, at) > 0) return "";
        return "tap: the web view there draws nothing at the point";
    }

    // An answer is chosen with its question in sight: for a press in a choice view, the talk
    // line and speaker of the talk area that asks it: the phone's while the phone is up and
    // talking, else the scene's.
    std::string questionUnseen(const sight::Frame& frame, const pf::DisplayObject& target) {
        const pf::DisplayObject* scene = nullptr;
        bool choice = false;
        for (const pf::DisplayObject* o = &target; o && o->parent(); o = o->parent()) {
            choice = choice || o->name == "selectView" || o->name == "ikenAnime";
            if (o->parent() == main.get()) scene = o;
        }
        auto* root = dynamic_cast<const pf::DisplayObjectContainer*>(scene);
        if (!choice || !root) return "";
        const pf::DisplayObject* phone = root->find("phoneAnime");
        const pf::DisplayObject* area = phone && phone->visible ? root->find("phoneAnime.phoneView.talkAnime") : nullptr;
        if (!area || !area->visible) area = root->find("talkAriaAnime");
        if (!area || !area->visible) return "";
        for (const char* part : {"talkAria.bodyText", "talkAria.nameText"}) {
            auto* field = dynamic_cast<const pf::TextField*>(static_cast<const pf::DisplayObjectContainer*>(area)->find(part));
            if (!field || field->text().empty()) continue;
            const std::string why = sight::unseen(frame, field);
            if (!why.empty())
                return "the question \"" + field->text() + "\" is not on the screen while \"" + sight::pathOf(&target) +
                       "\" is chosen: \"" + sight::pathOf(field) + "\": " + why;
        }
        return "";
    }

    // The frame's contrast, overlap and cut-off faults, each reported once a player.
    void checkReader(const sight::Frame& frame) {
        auto greyed = [this](const pf::DisplayObject* o) {
            for (; o && main; o = o->parent())
                if (const MyClick* c = main->myClickManager()->recordOf(o)) return !c->clickFlg && c->defMeido < 0;
            return false;
        };
        std::vector<sight::Fault> faults = sight::readerFaults(frame, greyed);
        for (sight::Fault& f : smallControls(frame)) faults.push_back(std::move(f));
        for (const sight::Fault& f : faults) {
            const std::string scene = main && main->sceneController() ? scenes().currentClass() : "";
            if (reported_.insert(f.kind + " " + scene + " " + f.path).second)
                ADD_FAILURE() << f.kind << ": " << scene << ": \"" << f.path << "\": " << f.text << shotOfFault();
        }
    }

    // A finger needs about 44 x 44 design px: every control a press reaches now (registered,
    // enabled, seen), smaller than that on either side; and its caption is read at the size
    // of the game's smaller button captions, 18 px or more.
    static constexpr double kFingerPx = 44;
    static constexpr double kCaptionPx = 18;
    std::vector<sight::Fault> smallControls(const sight::Frame& frame) {
        std::vector<sight::Fault> out;
        if (!main || !main->myClickManager()) return out;
        for (const auto& rec : main->myClickManager()->myClickArr) {
            std::shared_ptr<pf::DisplayObject> o = rec ? rec->obj.lock() : nullptr;
            if (!o || !rec->clickFlg || !(rec->func1Flg || rec->func2Flg) || !hittable(o.get())) continue;
            if (!sight::meantTransparent(*o) && !sight::unseen(frame, o.get()).empty()) continue;
            const pf::Rect b = o->getBounds(&h.stage());
            char fig[96];
            // Its caption (on the control, or on a plate of its size right inside it) is not in
            // small print. A picture set in a slot's holder is art: its stand-in words are no caption.
            for (const sight::Drawn& d : frame.items()) {
                if (d.kind != sight::Drawn::Kind::Caption || d.size >= kCaptionPx) continue;
                const bool plate = d.owner->parent() == o.get() && std::abs(d.frame.x - b.x) < 1 && std::abs(d.frame.y - b.y) < 1 &&
                                   std::abs(d.frame.width - b.width) < 1 && std::abs(d.frame.height - b.height) < 1;
                if (d.owner != o.get() && !plate) continue;
                std::snprintf(fig, sizeof fig, "\"%s\" at %.1f px (a button's caption needs %.0f)", d.text.c_str(), d.size, kCaptionPx);
                out.push_back({"small print", sight::pathOf(o.get()), fig});
                break;
            }
            if (b.width >= kFingerPx && b.height >= kFingerPx) continue;
            std::snprintf(fig, sizeof fig, "%.0f x %.0f px (a finger needs %.0f x %.0f)", b.width, b.height, kFingerPx, kFingerPx);
            out.push_back({"too small", sight::pathOf(o.get()), fig});
        }
        return out;
    }

    Harness h;
    MainOptions options;
    std::shared_ptr<Main> main;

private:
    std::set<std::string> reported_;
    bool looked_ = false;
    int faultsReported_ = 0;
    int faultShots_ = 0;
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
