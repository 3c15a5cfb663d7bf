#include "meeting/TrueEndScene.hpp"

#include <cmath>

#include "meeting/MeetingKit.hpp"
#include "meeting/VSController.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {
const Json* kaigiPart(const Pro* pro, const char* key) {
    return DayScript::of(pro, 7, "TrueEndScene").meetingPart(key);
}
}  // namespace

TrueEndScene::TrueEndScene(const SceneServices& services) : s_(services), parts_(this, "TrueEndScene") {
    name = "TrueEndScene";
}

TrueEndScene::~TrueEndScene() = default;

void TrueEndScene::findParts() {
    p_.talkAriaAnime = parts_.get("talkAriaAnime");
    p_.bodyText = parts_.get<pf::TextField>("talkAriaAnime.talkAria.bodyText");
    p_.nameText = parts_.get<pf::TextField>("talkAriaAnime.talkAria.nameText");
    p_.tweetButton = parts_.optional<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton");
    p_.backAnime = parts_.get("backAnime");
    p_.backImage = parts_.get<pf::DisplayObjectContainer>("backAnime.image");
    p_.timeLimitView = parts_.get("timeLimitView");
    p_.timeMC = parts_.optional("timeLimitView.timeMC");
    p_.showItemView = parts_.get("showItemView");
    p_.showItemImage = parts_.get<pf::DisplayObjectContainer>("showItemView.itemAria.image");
    p_.showItemBack1 = parts_.get<pf::DisplayObject>("showItemView.itemAria.back1");
    p_.showItemBack2 = parts_.get<pf::DisplayObject>("showItemView.itemAria.back2");
    getItem_.findParts(parts_);
    p_.skipButton = parts_.get("skipButton");
    p_.skipView = parts_.get("skipView");
    p_.fadeInOutPop = parts_.get("fadeInOutPop");
    p_.selectView = parts_.get("selectView");
    p_.usingItemView = parts_.get("usingItemView");
    p_.header = parts_.optional<pf::DisplayObject>("headerManager");
    p_.obiR = parts_.optional<pf::DisplayObject>("obiR");
    p_.obiL = parts_.optional<pf::DisplayObject>("obiL");
    p_.popupView = parts_.get<PopupView>("popupView");
    p_.timeLimitView->stop();
    for (const char* p : {"fadeInOutPop", "popupView", "noTouchView", "charaAnime", "showItemAnime", "showItemView",
                          "skipButton", "biteButton", "selectView", "usingItemView", "biteAnime", "getItemView", "vsStart1",
                          "vsStart2", "vsStart3", "vsStart4", "ronpaAnime", "skipView", "fastButton", "timeLimitView"})
        parts_.get<pf::DisplayObject>(p)->visible = false;
}

void TrueEndScene::_start() {
    findParts();
    talkAriaCon_ = std::make_unique<AnimationController>(this, p_.talkAriaAnime);
    backCon_ = std::make_unique<AnimationController>(this, p_.backAnime);
    fade_ = std::make_unique<FadeController>(p_.fadeInOutPop, this);
    if (s_.myClickManager)
        select_ = std::make_unique<SelectController>(p_.selectView, p_.talkAriaAnime, *s_.myClickManager, s_.soundMaster);
    // One picture view serves the talk's picture command and the presented evidence.
    kit_ = std::make_unique<MeetingKit>(*this, p_.popupView, s_);
    kit_->showItem->showDecideItemViewFunc = guarded(alive_, [this](const std::string& n) { startShowItem(n); });
    kit_->showItem->closeDecideItemViewFunc = guarded(alive_, [this] { closeShowItem(); });
    skipButtonCon_ = std::make_unique<AnimationController>(this, p_.skipButton);
    p_.popupView->_init(this);
    skipView_ = std::make_unique<SkipViewController>(p_.popupView, p_.skipView, s_.myClickManager,
                                                     SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    timeLimitCon_ = std::make_unique<AnimationController>(this, p_.timeLimitView);
    talk_ = std::make_unique<TalkManager>(p_.bodyText, p_.nameText, p_.tweetButton, s_.talk());
    talk_->talkAriaAnime = p_.talkAriaAnime;
    talk_->backgroundAnime = p_.backAnime;
    talk_->usingItemView = p_.usingItemView;
    talk_->backgroundController = backCon_.get();
    talk_->fadeController = fade_.get();
    talk_->selectController = select_.get();
    talk_->selectObjectArray = kaigiPart(s_.pro, "Selects");
    talk_->nextObjectArray = kaigiPart(s_.pro, "Next");
    talk_->itemTextObjectArray = kaigiPart(s_.pro, "Item");
    talk_->charaSelectTextObject = kaigiPart(s_.pro, "Chara");
    talk_->popupView = p_.popupView;
    talk_->skipButtonController = skipButtonCon_.get();
    talk_->skipViewController = skipView_.get();
    talk_->timeLimitController = timeLimitCon_.get();
    talk_->showItemViewFunc = guarded(alive_, [this](const std::string& n) { startShowItem(n); });
    talk_->closeItemViewFunc = guarded(alive_, [this] { closeShowItem(); });
    talk_->interceptFunc = guarded(alive_, [this](const std::string& n) { startShowGetItem(n); });
    talk_->finishFinalAnimation = guarded(alive_, [this] { finishEnding(); });
    kit_->handTo(*talk_);

    // A taller display: the talk area and the popups go down into the lower margin, the used
    // item (and a header, where the layout has one) up into the upper.
    const double shift = s_.marginY();
    for (pf::MovieClip* p : {p_.talkAriaAnime, p_.skipButton, p_.skipView, getItem_.view}) p->y += shift;
    p_.usingItemView->y -= shift;
    if (p_.header) p_.header->y -= shift;

    if (s_.ad_fotter) s_.ad_fotter->_start();
    frameListener_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event& e) { play_loop(e); });
    registerTaps<TrueEndScene>(s_.myClickManager, parts_, this, alive_,
                               {{"talkAriaAnime.talkAria.talkAriaBackground", &TrueEndScene::onTalkAria, false},
                                {"skipButton", &TrueEndScene::onSkipButton},
                                {"getItemView.closeButton", &TrueEndScene::onItemCloseButton},
                                {"getItemView.tweetButton", &TrueEndScene::onItemTweetButton}});

    setBackgroundImageInRoom("KaigiBack7");
    if (s_.foManager) s_.foManager->setItemVersion(7, 1, 2);
    if (s_.so) s_.so->flush();
    for (pf::DisplayObject* o : {p_.obiR, p_.obiL})
        if (o) addChild(o->self());

    p_.talkAriaAnime->visible = false;
    const Json* start = kaigiPart(s_.pro, "Start");
    if (!start) pf::trace("TrueEndScene: day 7 has no Kaigi Start");
    talk_->setTextObject(start);
    startTimeLimitAnime();
}

void TrueEndScene::startTimeLimitAnime() {
    timeLimitCon_->finishFunc = guarded(alive_, [this] {
        if (s_.soundMaster) s_.soundMaster->stopSEAll();
        p_.timeLimitView->visible = false;
        talkAriaCon_->finishFunc = guarded(alive_, [this] {
            p_.talkAriaAnime->visible = true;
            stepDropped();
        });
        talkAriaCon_->startAnimation("startFadeIn");
    });
    timeLimitCon_->startAnimationWithNumber(2);
    p_.fadeInOutPop->visible = false;
    if (p_.timeMC) p_.timeMC->gotoAndStop(6);
}

// A step made outside a tap: its result is not acted on.
void TrueEndScene::stepDropped() {
    if (talk_) talk_->shouldNextTalk();
}

void TrueEndScene::play_loop(pf::Event&) {
    if (timeLimitCon_) timeLimitCon_->play_loop();
    if (talk_) talk_->play_loop();
    if (p_.popupView) p_.popupView->play_loop();
    if (talkAriaCon_) talkAriaCon_->play_loop();
    if (fade_) fade_->play_loop();
    if (kit_ && kit_->chara) kit_->chara->play_loop();
    if (select_) select_->play_loop();
    if (kit_) {
        kit_->showItem->play_loop();
        kit_->vs->play_loop();
        kit_->ronpa->play_loop();
    }
    if (skipButtonCon_) skipButtonCon_->play_loop();
    if (backCon_) backCon_->play_loop();
}

void TrueEndScene::onTalkAria() {
    if (talk_) finishTalk(talk_->shouldNextTalk());
}

void TrueEndScene::onSkipButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    talk_->toggleSkip();
    talk_->finishSkipTalkFunc = guarded(alive_, [this](int r) { finishTalk(r); });
}

// Acts on the result of a talk step. TALK_TEXT_SHOWN gives the click sound and TALK_END leaves the
// scene; other results need nothing here, since the talk itself carries on.
void TrueEndScene::finishTalk(int returnValue) {
    if (returnValue == TALK_TEXT_SHOWN) {
        if (s_.soundMaster) s_.soundMaster->playSE("click");
        return;
    }
    if (returnValue != TALK_END) return;
    SceneController* sc = s_.sceneController;
    if (!sc) return;
    // A replay ends back in the scene the album was opened from, which a change to the title
    // would destroy.
    if (s_.pro && s_.pro->isPlayingAlbum && sc->getTaikiScene()) {
        // Cleared before the change of scene, so the scene that comes back no longer sees a replay
        // in progress.
        s_.pro->isPlayingAlbum = false;
        sc->toTaikiFukki();
        return;
    }
    sc->toScene(SceneNames::TitleScene);
}

void TrueEndScene::startShowGetItem(const std::string& gettingItem) {
    const auto args = ScriptValue::splitArgs(gettingItem);
    const int n = args.empty() ? 0 : ScriptValue::toInt(ScriptValue::leadingInt(args[0]));
    const bool versioned = args.size() > 1;
    const int v = versioned ? ScriptValue::toInt(ScriptValue::leadingInt(args[1])) : 0;
    p_.showItemView->visible = false;
    p_.talkAriaAnime->visible = false;
    const Json* record = nullptr;
    if (s_.pro) {
        const Json& detail = s_.pro->itemDetail;
        if (detail.is_array() && detail.size() > 7 && detail[7].is_array() && n >= 0 && n < static_cast<int>(detail[7].size())) {
            record = &detail[7][static_cast<std::size_t>(n)];
            if (versioned) record = record->is_array() && v >= 0 && v < static_cast<int>(record->size()) ? &(*record)[static_cast<std::size_t>(v)] : nullptr;
        }
    }
    if (!record || !record->is_object()) pf::trace("TrueEndScene: day 7 has no item " + gettingItem);
    sinsaCheck = getItem_.open(*p_.popupView, record, s_);
    // With no advert to show, the picture stands a second time in the advert's place.
    if (!sinsaCheck) replacePicture(getItem_.image2, s_.library, getItem_.picture, "TrueEndScene");
    p_.popupView->finishAnimationFunction = guarded(alive_, [this] { getItem_.opened(s_, sinsaCheck); });
}

void TrueEndScene::onItemCloseButton() {
    getItem_.close(*p_.popupView, s_);
    p_.talkAriaAnime->visible = true;
    stepDropped();
    talk_->isInterceptItem = false;
}

void TrueEndScene::startShowItem(const std::string& imageName) {
    p_.showItemView->visible = true;
    p_.showItemView->gotoAndPlay(2);
    replacePicture(p_.showItemImage, s_.library, imageName, "TrueEndScene");
    const bool backs = imageName != "ItemB6_4";
    p_.showItemBack1->visible = backs;
    p_.showItemBack2->visible = backs;
}

void TrueEndScene::closeShowItem() { p_.showItemView->visible = false; }

void TrueEndScene::setBackgroundImageInRoom(const std::string& backName) {
    p_.backAnime->gotoAndStop(1);
    replacePicture(p_.backImage, s_.library, backName, "TrueEndScene");
}

void TrueEndScene::finishEnding() {
    // Set before the ending scene is added, so the status is already in place when that scene
    // comes up.
    if (s_.pro) s_.pro->endingStatus = EndingStatus::TRUEEND;
    if (s_.sceneController) s_.sceneController->addScene(SceneNames::ENDScene, false);
}

// Back from a bad end shown on top: its music again, and the talk goes on by one step.
void TrueEndScene::_fukki() {
    if (s_.ad_fotter) s_.ad_fotter->_start();
    // The interruption may have left other music or none, so the talk's last music is started
    // again before the talk goes on.
    if (talk_) talk_->playLastBGM();
    stepDropped();
}

void TrueEndScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    // An id of 0 means that no listener is registered, so a _remove without a _start, or a second
    // one, skips this.
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}
