#include "meeting/GameOverScene.hpp"

#include "scenario/SceneKit.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/Pro.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

GameOverScene::GameOverScene(const SceneServices& services) : s_(services) {
    name = SceneNames::GameOverScene;
    className = SceneNames::GameOverScene;
    adoptParts(*this, s_.library, "GameOverSceneParts");
    if (auto* a = parts_.get("gameoverAnime")) a->gotoAndStop(1);
    if (auto* b = parts_.get<pf::DisplayObject>("retyrButton")) {
        b->visible = false;
        b->y += s_.marginY() * 2.0 / 3.0;
    }
}

GameOverScene::~GameOverScene() = default;

void GameOverScene::_start() {
    if (s_.ad_fotter && s_.adverts.sinsaCheck && s_.adverts.sinsaCheck()) s_.ad_fotter->_start();
    if (s_.soundMaster) s_.soundMaster->playBGM("gameover");
    addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"}, [this](pf::Event& e) { play_loop(e); });
    registerTaps<GameOverScene>(s_.myClickManager, parts_, this, alive_, {{"retyrButton", &GameOverScene::onRetry}});
    animeController_ = std::make_unique<AnimationController>(this, parts_.get("gameoverAnime"));
    animeController_->finishFunc = [this] { finishFirstPart(); };
    animeController_->startAnimationWithNumber(2);
    ads_ = s_.adverts.sinsaCheck && s_.adverts.sinsaCheck();
    if (auto* b = parts_.get<pf::DisplayObject>("gameoverAnime.adBack")) b->visible = ads_;
    if (auto* t = parts_.get<pf::TextField>("gameoverAnime.charaTalkAnime.charaTalk.charaTalkText"); t && s_.pro) {
        const auto& g = s_.pro->gameoverObject;
        t->setText(g.is_array() && g.size() > 1 ? ScriptValue::text(g[1]).value_or("") : "");
    }
}

void GameOverScene::finishFirstPart() {
    auto* a = parts_.get("gameoverAnime");
    if (!a) return;
    animeController_->finishFunc = [this] {
        if (auto* b = parts_.get<pf::DisplayObject>("retyrButton")) b->visible = true;
    };
    if (ads_ && s_.ad_rectan_600) s_.ad_rectan_600->_start(parts_.get<pf::DisplayObject>("gameoverAnime.ad"));
    animeController_->startAnimationWithNumber(a->currentFrame() + 1);
}

void GameOverScene::onRetry() {
    if (auto* b = parts_.get<pf::DisplayObject>("retyrButton"); !b || !b->visible) return;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::FloorScene);
}

void GameOverScene::play_loop(pf::Event&) {
    if (animeController_) animeController_->play_loop();
}

void GameOverScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) {
        s_.soundMaster->stopBGM();
        s_.soundMaster->stopSEAll();
    }
    removeEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}
