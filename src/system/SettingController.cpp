#include "system/SettingController.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

SettingController::SettingController(PopupView* popup, pf::MovieClip* settingViewAnime, Services services)
    : popupView_(popup), view_(settingViewAnime), s_(std::move(services)) {
    // The listeners keep only a weak reference to alive_, so one that fires after the controller
    // is destroyed fails the lock and never touches this.
    std::weak_ptr<bool> alive = alive_;
    auto on = [this, alive](const char* name, void (SettingController::*fn)()) {
        pf::DisplayObject* o = part(name);
        if (!o || !s_.clickManager) return;
        s_.clickManager->addEventListener(o, [this, alive, fn](pf::Event&) {
            if (alive.lock()) (this->*fn)();
        });
    };
    on("closeButton", &SettingController::onCloseButton);
    on("soundButton", &SettingController::onSoundButton);
    on("reviewButton", &SettingController::onReviewButton);
    on("titleButton", &SettingController::onTitleButton);
}

SettingController::~SettingController() = default;

pf::DisplayObject* SettingController::part(const char* name) const {
    pf::DisplayObject* o = view_ ? view_->find(std::string("settingView.") + name) : nullptr;
    if (!o) pf::trace(std::string("SettingController: the layout has no settingView.") + name);
    return o;
}

int SettingController::soundNg() const { return s_.saveData ? readInt(*s_.saveData, "soundNg") : 0; }

void SettingController::takeTaps(bool on) {
    if (!view_) return;
    view_->mouseEnabled = on;
    view_->mouseChildren = on;
}

void SettingController::showSoundState() {
    // Frame 1 of the button shows sound on, frame 2 shows it muted.
    if (auto* b = dynamic_cast<pf::MovieClip*>(part("soundButton"))) b->gotoAndStop(soundNg() == 0 ? 1 : 2);
}

void SettingController::startShowSettingView() {
    if (!popupView_ || !view_) return;
    popupView_->pushNewView(view_);
    std::weak_ptr<bool> alive = alive_;
    popupView_->finishAnimationFunction = [this, alive] {
        if (alive.lock()) takeTaps(true);
    };
    takeTaps(false);
    showSoundState();
    const bool ads = s_.sinsaCheck && s_.sinsaCheck();
    pf::DisplayObject* button = part("reviewButton");
    pf::DisplayObject* back = part("reviewBack");
    if (ads) {
        if (button) button->visible = true;
        if (back) back->visible = true;
        if (pf::DisplayObject* detail = part("reviewDetail")) detail->visible = true;
    } else {
        if (button) button->visible = false;
        if (back) back->visible = false;
        // Its sentence asks for a tap on the button: without the button it would point at nothing.
        if (pf::DisplayObject* detail = part("reviewDetail")) detail->visible = false;
    }
}

void SettingController::onSoundButton() {
    SoundMaster* sm = s_.soundMaster;
    // The new state is the opposite of the saved one: soundNg 0 makes mute true, so both volumes
    // go off and 1 is stored; the next tap reads 1 and reverses it.
    const bool mute = soundNg() == 0;
    if (sm) {
        if (mute) {
            sm->volOffBGM();
            sm->volOffSE();
        } else {
            sm->volOnBGM();
            sm->volOnSE();
        }
    }
    if (s_.saveData) (*s_.saveData)["soundNg"] = mute ? 1 : 0;
    // Written now: a switch the player made must not wait for some later save.
    if (s_.flush) s_.flush();
    // Reads soundNg again, so it has to follow the write above.
    showSoundState();
}

void SettingController::onTitleButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::TitleScene);
}

void SettingController::onReviewButton() {
    if (s_.review) s_.review();
    else pf::trace("SettingController: no review page to open");
}

void SettingController::onCloseButton() {
    // Blocked before the pop, so a second tap on the closing view cannot pop once more.
    takeTaps(false);
    if (popupView_) popupView_->popView();
}
