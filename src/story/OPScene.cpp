#include "story/OPScene.hpp"

#include "platform/core/trace.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

OPScene::OPScene(const SceneServices& services) : s_(services), parts_(this, "OPScene") {
    name = "OPScene";
}

OPScene::~OPScene() = default;

// The parts, and their place on this display: all under the curtain, before the first frame.
void OPScene::findParts() {
    talkAriaAnime_ = parts_.get("talkAriaAnime");
    backAnime_ = parts_.get("backAnime");
    skipButton_ = parts_.get("skipButton");
    popupView_ = parts_.get<PopupView>("popupView");
    fadePop_ = parts_.get("fadePop");
    skipViewPart_ = parts_.get("skipView");
    bodyText_ = parts_.get<pf::TextField>("talkAriaAnime.talkAria.bodyText");
    nameText_ = parts_.get<pf::TextField>("talkAriaAnime.talkAria.nameText");
    tweetButton_ = parts_.optional<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton");
    talkAriaBackground_ = parts_.optional<pf::DisplayObject>("talkAriaAnime.talkAria.talkAriaBackground");
    for (const char* p : {"fadePop", "noTouchView", "skipView"}) parts_.get<pf::DisplayObject>(p)->visible = false;
    talkAriaAnime_->y += s_.marginY();
}

void OPScene::_start() {
    findParts();
    popupView_->_init(this);
    skipView_ = std::make_unique<SkipViewController>(popupView_, skipViewPart_, s_.myClickManager,
                                                     SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    talk_ = std::make_unique<TalkManager>(bodyText_, nameText_, tweetButton_, s_.talk());
    const Json* op = nullptr;
    if (s_.pro) {
        auto it = s_.pro->ObjectDayCount0.find("OP");
        if (it != s_.pro->ObjectDayCount0.end()) op = &*it;
    }
    if (!op) pf::trace("OPScene: the opening script has no OP talk");
    talk_->setTextObject(op);
    fade_ = std::make_unique<FadeController>(fadePop_, this);
    backController_ = std::make_unique<AnimationController>(this, backAnime_);
    talk_->fadeController = fade_.get();
    talk_->backgroundAnime = backAnime_;
    talk_->backgroundController = backController_.get();
    talk_->talkAriaAnime = talkAriaAnime_;
    talk_->popupView = popupView_;
    talk_->finishFinalAnimation = guarded(alive_, [this] { finishOP(); });
    talk_->skipViewController = skipView_.get();
    // Added over a waiting scene, the opening is the album's replay.
    if (s_.sceneController && s_.sceneController->getTaikiScene()) talk_->keepsTalkLog = false;

    frameListener_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event& e) { play_loop(e); });
    registerTaps<OPScene>(s_.myClickManager, parts_, this, alive_,
                          {{"talkAriaAnime.talkAria.talkAriaBackground", &OPScene::onTalkAria, false},
                           {"skipButton", &OPScene::onSkipButton}});
    if ((s_.so ? readInt(s_.so->data, "op") : 0) == 0) skipButton_->visible = false;

    talkAriaAnime_->visible = true;
    talkAriaAnime_->gotoAndPlay("startFadeIn");
    talk_->isEnabled = false;
    isAnimationTalkAria = true;
    autoTalk = true;
    if (s_.ad_fotter) s_.ad_fotter->_start();
    // A talk with nothing to play, or no talk area to play it in, ends the opening at once:
    // the player is never left waiting.
    const bool noTalkArea = !talkAriaBackground_;
    if (noTalkArea) pf::trace("OPScene: the layout has no talk area; the opening ends");
    if (!op || !op->is_array() || op->empty() || noTalkArea) finishOP();
}

void OPScene::play_loop(pf::Event&) {
    // Passes once per start, because the flag drops in the same frame in which the clip is first
    // seen stopped.
    if (isAnimationTalkAria && !talkAriaAnime_->isPlaying()) {
        isAnimationTalkAria = false;
        talk_->isEnabled = true;
        if (autoTalk) {
            autoTalk = false;
            if (talk_->shouldNextTalk() == TALK_END) finishOP();
        }
    }
    if (talk_) talk_->play_loop();
    // The skip popup opens and closes on the popup stack, which needs its frames too.
    if (popupView_) popupView_->play_loop();
    if (backController_) backController_->play_loop();
}

void OPScene::onTalkAria() {
    const int r = talk_->shouldNextTalk();
    // The click sound belongs to taps that showed text or found the talk waiting; a tap that ends
    // the talk makes none here.
    if (r == TALK_END) finishOP();
    else if ((r == TALK_TEXT_SHOWN || r == TALK_WAITING) && s_.soundMaster) s_.soundMaster->playSE("click");
}

void OPScene::onSkipButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    talk_->toggleSkip();
    talk_->finishSkipTalkFunc = guarded(alive_, [this](int) { finishOP(); });
}

void OPScene::finishOP() {
    if (finished_) return;
    finished_ = true;
    SceneController* sc = s_.sceneController;
    // A replay only returns to the waiting scene and must leave the day count and room as they
    // are, so this exit comes before the writes below.
    if (sc && sc->getTaikiScene()) {
        sc->toTaikiFukki();
        return;
    }
    // Day 0, room 0 and empty character bits are written before toScene, so the room scene can
    // find them when it is set up.
    if (s_.foManager) s_.foManager->setDayCount(0);
    if (s_.pro) {
        s_.pro->roomNo = 0;
        s_.pro->charaBitInRoom = 0;
    }
    if (sc) sc->toScene(SceneNames::RoomScene);
}

void OPScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    // Without this the stage's frames would go on calling play_loop after the removal. The handle
    // goes back to 0, so a second _remove does not pass it on again.
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}
