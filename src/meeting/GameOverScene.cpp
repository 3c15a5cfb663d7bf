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
    // Their first state as they arrive: the scene is on the display, under the curtain, before _start.
    if (auto* a = parts_.get("gameoverAnime")) a->gotoAndStop(1);
    if (auto* b = parts_.get<pf::DisplayObject>("retyrButton")) {
        b->visible = false;
        b->y += s_.marginY() * 2.0 / 3.0;
    }
}

GameOverScene::~GameOverScene() = default;

void GameOverScene::findParts() {
    gameoverAnime_ = parts_.get("gameoverAnime");
    adBack_ = parts_.get<pf::DisplayObject>("gameoverAnime.adBack");
    ad_ = parts_.get<pf::DisplayObject>("gameoverAnime.ad");
    charaTalkText_ = parts_.get<pf::TextField>("gameoverAnime.charaTalkAnime.charaTalk.charaTalkText");
    retryButton_ = parts_.get<pf::DisplayObject>("retyrButton");
}

void GameOverScene::_start() {
    findParts();
    if (s_.ad_fotter && s_.adverts.sinsaCheck && s_.adverts.sinsaCheck()) s_.ad_fotter->_start();
    if (s_.soundMaster) s_.soundMaster->playBGM("gameover");
    addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"}, [this](pf::Event& e) { play_loop(e); });
    registerTaps<GameOverScene>(s_.myClickManager, parts_, this, alive_, {{"retyrButton", &GameOverScene::onRetry}});
    animeController_ = std::make_unique<AnimationController>(this, gameoverAnime_);
    animeController_->finishFunc = [this] { finishFirstPart(); };
    animeController_->startAnimationWithNumber(2);
    ads_ = s_.adverts.sinsaCheck && s_.adverts.sinsaCheck();
    adBack_->visible = ads_;
    if (s_.pro) {
        const auto& g = s_.pro->gameoverObject;
        charaTalkText_->setText(g.is_array() && g.size() > 1 ? ScriptValue::text(g[1]).value_or("") : "");
    }
}

void GameOverScene::finishFirstPart() {
    animeController_->finishFunc = [this] { retryButton_->visible = true; };
    if (ads_ && s_.ad_rectan_600) s_.ad_rectan_600->_start(ad_);
    animeController_->startAnimationWithNumber(gameoverAnime_->currentFrame() + 1);
}

void GameOverScene::onRetry() {
    if (!retryButton_->visible) return;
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
