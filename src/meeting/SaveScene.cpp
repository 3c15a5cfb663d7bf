#include "meeting/SaveScene.hpp"

#include "scenario/SceneKit.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

SaveScene::SaveScene(const SceneServices& services) : s_(services) {
    name = SceneNames::SaveScene;
    className = SceneNames::SaveScene;
    adoptParts(*this, s_.library, "SaveSceneParts");
    // Their first state as they arrive: the scene is on the display, under the curtain, before _start.
    if (auto* b = parts_.get<pf::DisplayObject>("startButton")) b->visible = false;
    const double lower = s_.marginY();
    for (const char* n : {"ad", "adBack", "charas"})
        if (auto* p = parts_.get<pf::DisplayObject>(n)) p->y += lower * 2 / 3;
    if (auto* b = parts_.get<pf::DisplayObject>("startButton")) b->y += lower / 2;
}

SaveScene::~SaveScene() = default;

void SaveScene::findParts() {
    startButton_ = parts_.get<pf::DisplayObject>("startButton");
    meter_ = parts_.get("meter");
    saveMC_ = parts_.get("saveMC");
    titleMC_ = parts_.get("titleMC");
    adBack_ = parts_.get<pf::DisplayObject>("adBack");
    ad_ = parts_.get<pf::DisplayObject>("ad");
    interText_ = parts_.get<pf::TextField>("charaTalk.interText");
}

void SaveScene::_start() {
    findParts();
    addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"}, [this](pf::Event& e) { play_loop(e); });
    registerTaps<SaveScene>(s_.myClickManager, parts_, this, alive_, {{"startButton", &SaveScene::onStart}});
    meterController_ = std::make_unique<AnimationController>(this, meter_);
    meterController_->finishFunc = [this] { finishMeter(); };
    meterController_->startAnimationWithNumber(2);
    saveMC_->gotoAndPlay(1);
    const bool ads = s_.adverts.sinsaCheck && s_.adverts.sinsaCheck();
    adBack_->visible = ads;
    if (ads) {
        if (s_.ad_fotter) s_.ad_fotter->_start();
        if (s_.ad_rectan_540) s_.ad_rectan_540->_start(ad_);
    }
    if (s_.pro && s_.foManager) {
        const auto& save = s_.pro->saveObject;
        const int d = s_.foManager->getDayCount();
        std::string line;
        if (save.is_array() && d >= 0 && static_cast<std::size_t>(d) < save.size())
            line = ScriptValue::text(save[static_cast<std::size_t>(d)]).value_or("");
        else
            pf::trace("SaveScene: no save line for day " + std::to_string(d));
        interText_->setText(line);
    }
}

void SaveScene::finishMeter() {
    startButton_->visible = true;
    titleMC_->gotoAndStop(2);
    saveMC_->gotoAndStop(15);
    if (s_.soundMaster) s_.soundMaster->playSE("save");
}

void SaveScene::onStart() {
    if (!startButton_->visible) return;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::GameScene, false);
}

void SaveScene::play_loop(pf::Event&) {
    if (meterController_) meterController_->play_loop();
}

void SaveScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    removeEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}
