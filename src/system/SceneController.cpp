#include "system/SceneController.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/backend/runtime.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "system/AdFacade.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"
#include "system/TextManager.hpp"

namespace {
// Adding and removing the frame listener must use this same key, or the removal would not find it.
const pf::ListenerKey kFrameKey{nullptr, "SceneController::onFrame"};
}  // namespace

SceneController::SceneController(SceneHost& main, AdFacade* adManager, pf::Runtime& runtime)
    : main_(main), runtime_(runtime), adManager_(adManager), curtain_(Loading::make(&runtime.library())) {}

double SceneController::nowMs() const { return runtime_.clock().nowMs(); }
std::int64_t SceneController::nowSec() const { return runtime_.clock().wallMs() / 1000; }

// The frame listener captures this, so it must not outlive the controller.
SceneController::~SceneController() { frame_.removeAllListeners(); }

void SceneController::registScence(const std::string& sceneClass, Factory make,
                                   std::function<bool(const pf::DisplayObject*)> isInstance) {
    // Without a test of its own, a class is recognised by className, which the scene must then set
    // to the registered name.
    if (!isInstance)
        isInstance = [sceneClass](const pf::DisplayObject* o) { return o->className == sceneClass; };
    sceneArr_.push_back({sceneClass, std::move(make), std::move(isInstance)});
}

// With a name registered twice, the first entry wins. The pointer leads into sceneArr_ and is good
// only until the next registration.
const SceneController::SceneClass* SceneController::find(const std::string& name) const {
    for (const auto& c : sceneArr_)
        if (c.name == name) return &c;
    return nullptr;
}

void SceneController::set_fps_ok_per(int per) { fpsOkPer_ = per / 100.0; }
void SceneController::set_fps_ok_sec(double sec) { fpsOkSec_ = sec; }
// The one-time values replace the standing ones for a single change: beginChange() takes them when
// above 0 and reveal() sets them back to 0.
void SceneController::onetime_set_fps_ok_per(int per) { onetimePer_ = per / 100.0; }
void SceneController::onetime_set_fps_ok_sec(double sec) { onetimeSec_ = sec; }

void SceneController::countForInterAd() {
    InterAdFacade* ia = adManager_ ? adManager_->interAd() : nullptr;
    if (ia && interAdDisplay_ && ia->getSceneChangeOn()) ia->interAdCntAdd();
}

// Needs a current scene, and interAdDisplay_ already set for this change, because the advert count
// depends on it.
void SceneController::leaveCurrent() {
    countForInterAd();
    current_.scene->_remove();
    doomed_.push_back({Doom::Leaving, std::move(current_)});
}

void SceneController::toScene(const std::string& sceneClass, bool interAD_display) {
    changeDiv = CHANGE_TO_SCENE;
    interAdDisplay_ = interAD_display;
    // During a change whose target is not built yet there is no scene to leave; the new name
    // simply replaces the old target and the change is not counted again.
    if (current_) leaveCurrent();
    for (auto [w, why] : {std::pair{&taiki1_, Doom::Waiting}, std::pair{&taiki2_, Doom::WaitingWaiting}}) {
        if (!*w) continue;
        w->scene->_remove();
        doomed_.push_back({why, std::move(*w)});
        *w = Slot{};
    }
    current_ = Slot{nullptr, sceneClass};
    beginChange();
}

void SceneController::addScene(const std::string& sceneClass, bool interAD_display) {
    // Tested before anything is touched, so a caller that catches the error still has its scenes
    // as they were.
    if (taiki2_) throw std::logic_error(ERROR_ADD_SCENE);
    if (!current_) {
        // Parking "no scene" would leave an empty waiting level to return to.
        pf::trace("SceneController: addScene(" + sceneClass + ") during a change is ignored");
        return;
    }
    changeDiv = CHANGE_ADD_SCENE;
    interAdDisplay_ = interAD_display;
    countForInterAd();
    // The older waiting scene moves down first, or the current one would overwrite it. With B
    // current and A waiting, adding C leaves B in taiki1_ and A in taiki2_.
    if (taiki1_) taiki2_ = std::move(taiki1_);
    taiki1_ = std::move(current_);
    // The parked scene is told now but stays on the display until destroyLeaving(), since the
    // curtain is still open.
    taiki1_.scene->_taiki();
    current_ = Slot{nullptr, sceneClass};
    beginChange();
}

void SceneController::toTaikiFukki(bool interAD_display) {
    if (!current_ || checking_ || !taiki1_) {
        pf::trace(std::string("SceneController: toTaikiFukki ignored: ") +
                  (!taiki1_ ? "no waiting scene" : "a scene change is under way") + "; the current scene stays");
        return;
    }
    changeDiv = CHANGE_RETURN;
    interAdDisplay_ = interAD_display;
    leaveCurrent();
    // With C current, B and A waiting, B becomes current and A moves up to taiki1_. The last slot
    // is reset explicitly because a moved-from class name need not be empty.
    current_ = std::move(taiki1_);
    taiki1_ = std::move(taiki2_);
    taiki2_ = Slot{};
    beginChange();
}

void SceneController::toTaikiAndTaikiFukki(bool interAD_display) {
    if (!current_ || checking_ || !taiki2_) {
        pf::trace(std::string("SceneController: toTaikiAndTaikiFukki ignored: ") +
                  (!taiki2_ ? "no second waiting scene" : "a scene change is under way") +
                  "; the current scene stays");
        return;
    }
    changeDiv = CHANGE_RETURN;
    interAdDisplay_ = interAD_display;
    leaveCurrent();
    // The scene in between is skipped: with C current, B and A waiting, A returns and both C and B
    // are destroyed at the swap.
    taiki1_.scene->_remove();
    doomed_.push_back({Doom::Marked, std::move(taiki1_)});
    taiki1_ = Slot{};
    current_ = std::move(taiki2_);
    taiki2_ = Slot{};
    beginChange();
}

// Callers set changeDiv, interAdDisplay_ and the slots first. It may run while another change is
// under way: the counters and the curtain start over, the listener is not added twice, and scenes
// already in doomed_ are kept for the new swap.
void SceneController::beginChange() {
    startedFlg_ = false;
    InterAdFacade* ia = adManager_ ? adManager_->interAd() : nullptr;
    if (adManager_ && ia && ia->getSceneChangeOn() && interAdDisplay_) {
        adManager_->_stop_jishaZengamen();
        adManager_->_stop_jishaWall();
        adManager_->_stop_interAdMC();
    }
    frameCnt_ = 0;
    countStart_ = nowMs();
    usePer_ = onetimePer_ > 0 ? onetimePer_ : fpsOkPer_;
    useSec_ = onetimeSec_ > 0 ? onetimeSec_ : fpsOkSec_;
    builtThisChange_ = false;
    if (!checking_) {
        frame_.addEventListener(pf::ev::ENTER_FRAME, kFrameKey, [this](pf::Event&) { onFrame(); });
        checking_ = true;
    }
    // Added anew each time so that the curtain lies above the scenes on the layer.
    main_.sceneLayer().addChild(curtain_);
    curtain_->gotoAndPlay(Loading::FRAME_SHOW);
}

// True while a queued script file is still loading (the curtain is held at `frame`). A file
// that will never load ends the change with a message instead of a curtain closed for good.
bool SceneController::holdForScripts(int frame) {
    TextManager* texts = main_.sceneTexts();
    if (!texts || texts->isAllLoaded()) return false;
    if (texts->hasError()) {
        // The reason on a line of its own: the panel does not wrap.
        std::string why = texts->errorText();
        if (auto at = why.find(": "); at != std::string::npos) why.replace(at, 2, ":\n");
        showLoadFailure("The game data could not be read.\nPlease reinstall the app.\n(" + why + ")");
        return true;
    }
    curtain_->gotoAndStop(frame);
    return true;
}

void SceneController::onFrame() {
    ++frameCnt_;
    if (!builtThisChange_) {
        if (curtain_->currentFrame() < Loading::FRAME_SWAP) return;
        if (holdForScripts(Loading::FRAME_SWAP)) return;
        builtThisChange_ = true;
        destroyLeaving();
        if (!buildTarget()) return;
        main_.sceneLayer().addChild(curtain_);
        curtain_->gotoAndStop(Loading::FRAME_HOLD);
        if (adManager_ && adManager_->_is_disp_interAdMC())
            if (InterAdFacade* ia = adManager_->interAd())
                if (pf::DisplayObject* d = ia->display())
                    if (d->parent() == &main_.sceneLayer()) main_.sceneLayer().addChild(d->self());
    }

    double need = std::floor(main_.sceneFps() * useSec_) * usePer_;
    if (frameCnt_ < need) return;
    if (nowMs() - countStart_ <= 1000.0 * useSec_) {
        if (adManager_ && adManager_->_is_disp_interAdMC()) {
            curtain_->gotoAndStop(Loading::FRAME_HOLD);
            return;
        }
        if (decideInterAd()) {
            curtain_->gotoAndStop(Loading::FRAME_HOLD);
            return;
        }
        if (holdForScripts(Loading::FRAME_HOLD)) return;
        std::string why;
        if (changeDiv != CHANGE_RETURN && !main_.sceneScriptsReady(why)) {
            showLoadFailure(why);
            return;
        }
        reveal();
    } else {
        frameCnt_ = 0;
        countStart_ = nowMs();
    }
}

void SceneController::destroyLeaving() {
    // Leaving scenes first, then the waiting ones in the order they were let go.
    auto rank = [](Doom d) { return d == Doom::Leaving ? 0 : d == Doom::Marked ? 2 : 1; };
    // Taken into a local list, so a _delete() that starts another change adds to doomed_ without
    // disturbing this loop.
    std::vector<Doomed> doomed = std::move(doomed_);
    doomed_.clear();
    std::stable_sort(doomed.begin(), doomed.end(),
                     [&](const Doomed& a, const Doomed& b) { return rank(a.why) < rank(b.why); });
    const bool isReturn = changeDiv == CHANGE_RETURN;
    for (auto& d : doomed) {
        switch (d.why) {
            case Doom::Leaving:
                if (isReturn) pf::trace("前回シーンを削除:" + d.slot.cls);
                break;
            case Doom::Waiting:
                pf::trace("待機シーンを削除:" + d.slot.cls);
                break;
            case Doom::WaitingWaiting:
                pf::trace("待機待機シーンを削除；－" + d.slot.cls);
                break;
            case Doom::Marked:
                if (isReturn) pf::trace("待機シーンを削除:" + d.slot.cls);
                break;
        }
        destroy(d.slot);
    }
    // The scene parked by addScene() only leaves the display here; its slot keeps it alive.
    if (changeDiv == CHANGE_ADD_SCENE && taiki1_) takeOffDisplay(taiki1_.scene.get());
}

void SceneController::destroy(Slot& s) {
    if (!s) return;
    // The local pointer keeps the scene alive through _delete() and the removal, while the slot is
    // already empty for any code that looks at it.
    std::shared_ptr<IFScene> keep = std::move(s.scene);
    s = Slot{};
    // This raw pointer is only compared in _active(); left set, it could match a later scene at
    // the same address.
    if (chudanScene_ == keep.get()) chudanScene_ = nullptr;
    keep->_delete();
    takeOffDisplay(keep.get());
}

// IFScene is not itself a display type, so this is a cast across to the other base; it gives null
// for a scene that is no display object.
pf::DisplayObject* SceneController::displayOf(IFScene* s) { return dynamic_cast<pf::DisplayObject*>(s); }

void SceneController::takeOffDisplay(IFScene* s) {
    pf::DisplayObject* d = displayOf(s);
    if (d && d->parent()) d->parent()->removeChild(d);
}

bool SceneController::buildTarget() {
    if (changeDiv == CHANGE_RETURN) {
        // A returning scene was never destroyed, so it is only put back on the display; reveal()
        // then calls _fukki() instead of _start().
        if (auto d = std::dynamic_pointer_cast<pf::DisplayObject>(current_.scene)) main_.sceneLayer().addChild(d);
        return true;
    }
    const SceneClass* cls = find(current_.cls);
    // An unknown name is noticed only here, after the old scenes are gone; isRegistered() can be
    // asked beforehand.
    if (!cls)
        throw std::logic_error(std::string(ERROR_UNREGISTERED_HEAD) + current_.cls + ERROR_UNREGISTERED_TAIL);
    if (firstBuild_ == 0) {
        std::string why;
        // firstBuild_ stays 0 when this fails, so a later change would try again.
        if (!main_.startGame(why)) {
            showLoadFailure(why);
            return false;
        }
        firstBuild_ = 1;
    }
    current_.scene = cls->make();
    if (!current_.scene)
        throw std::logic_error(std::string(ERROR_UNREGISTERED_HEAD) + current_.cls + ERROR_UNREGISTERED_TAIL);
    if (auto d = std::dynamic_pointer_cast<pf::DisplayObject>(current_.scene)) main_.sceneLayer().addChild(d);
    return true;
}

// Returns true when an advert was started and the curtain must stay shut. The time rule is tried
// first; if it is off, not due or its start fails, the count rule gets its turn.
bool SceneController::decideInterAd() {
    InterAdFacade* ia = adManager_ ? adManager_->interAd() : nullptr;
    if (!ia) return false;
    if (!ia->getSceneChangeOn()) {
        // While adverts at scene changes are off, the time keeps moving along, so the interval is
        // counted from when they are switched on.
        ia->setLastCMTime(nowSec());
        return false;
    }
    if (!interAdDisplay_ || adManager_->_is_disp_interAdMC()) return false;
    if (ia->getDispSec() > 0) {
        std::int64_t e = nowSec() - ia->getLastCMTime();
        // Reloading begins shortly before the advert is due: with 60 seconds set, from 58 on, and
        // it may start from 61.
        if (e + 3 > ia->getDispSec()) ia->ad_reload();
        if (e > ia->getDispSec() && adManager_->_start_interAdMC()) return true;
    }
    if (ia->getKirikaeCntMax() > 0) {
        // Likewise one change ahead: with a maximum of 5, reloading begins at a count of 4 and the
        // advert may start at 5.
        if (ia->getKirikaeCntNow() + 1 >= ia->getKirikaeCntMax()) ia->ad_reload();
        if (ia->getKirikaeCntNow() >= ia->getKirikaeCntMax() && adManager_->_start_interAdMC()) return true;
    }
    return false;
}

void SceneController::reveal() {
    curtain_->play();
    // The change is closed completely before the scene is called, because _start() or _fukki() may
    // begin the next one; clearing these afterwards would cancel it.
    frame_.removeEventListener(pf::ev::ENTER_FRAME, kFrameKey);
    checking_ = false;
    startedFlg_ = true;
    onetimePer_ = 0;
    onetimeSec_ = 0;
    if (!current_) return;
    if (changeDiv == CHANGE_RETURN)
        current_.scene->_fukki();
    else
        current_.scene->_start();
}

// Ends the change without starting a scene. The panel is built once, so a later failure shows it
// again with its first text.
void SceneController::showLoadFailure(const std::string& why) {
    frame_.removeEventListener(pf::ev::ENTER_FRAME, kFrameKey);
    checking_ = false;
    if (!loadFailed_) pf::trace("SceneController: the game cannot start: " + why);
    loadFailed_ = true;
    curtain_->gotoAndStop(Loading::FRAME_HOLD);
    if (!failurePanel_) {
        auto panel = std::make_shared<pf::Placeholder>();
        panel->name = "loadError";
        panel->fillRect({-1000, -1500, 2640, 3960}, 0x000000);
        panel->caption = why;
        panel->captionColor = 0xFFFFFF;
        failurePanel_ = panel;
    }
    // Taken off and added again so that it ends up above the curtain.
    if (auto* p = failurePanel_->parent()) p->removeChild(failurePanel_.get());
    main_.sceneLayer().addChild(failurePanel_);
}

IFScene* SceneController::getParentScene(const pf::DisplayObject* obj) const {
    // Uses the class name, not the current scene pointer, which is still null while the factory
    // runs. The search begins at the parent, so obj itself is not tested.
    const SceneClass* cls = find(current_.cls);
    if (!cls || !obj) return nullptr;
    for (const pf::DisplayObject* at = obj->parent(); at; at = at->parent())
        if (cls->isInstance(at)) return dynamic_cast<IFScene*>(const_cast<pf::DisplayObject*>(at));
    return nullptr;
}

void SceneController::push_display() {
    if (runtime_.device().manufacturer.find("Android") != std::string::npos) return;
    MyFileObject* so = main_.sceneSave();
    // Registers once per save: a missing or damaged flag reads as 0 and leads to a registration,
    // and the flag is then written to the save at once.
    if (!so || readInt(so->data, "pushFlg") != 0) return;
    main_.startPushRegistration();
    so->data["pushFlg"] = 1;
    so->flush();
    if (adManager_) adManager_->setZengamenCnt(adManager_->getZengamenCnt() + 1);
    ++pushCnt;
}

void SceneController::_chudan() {
    if (!startedFlg_ || !current_) return;
    // Noted before the call, so the scene still gets its _active() even if _chudan() throws.
    // Exceptions are traced and go no further.
    chudanScene_ = current_.scene.get();
    try {
        current_.scene->_chudan();
    } catch (const std::exception& e) {
        pf::trace(std::string("SceneController: _chudan of ") + current_.cls + " failed: " + e.what());
    } catch (...) {
        pf::trace("SceneController: _chudan of " + current_.cls + " failed");
    }
}

void SceneController::_active() {
    // Only the scene that was suspended is resumed; one that became current in the meantime had no
    // _chudan() to match.
    if (!startedFlg_ || !current_ || current_.scene.get() != chudanScene_) return;
    try {
        current_.scene->_active();
    } catch (const std::exception& e) {
        pf::trace(std::string("SceneController: _active of ") + current_.cls + " failed: " + e.what());
    } catch (...) {
        pf::trace("SceneController: _active of " + current_.cls + " failed");
    }
}
