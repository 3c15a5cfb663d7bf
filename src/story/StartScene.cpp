#include "story/StartScene.hpp"

#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/ScenePopups.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextIDs.hpp"
#include "story/HeaderManager.hpp"
#include "story/StartPhoneController.hpp"
#include "story/TalkScroll.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {
const pf::ListenerKey kFrame{nullptr, "StartScene::play_loop"};
}

StartScene::StartScene(const SceneServices& services) : s_(services) {
    name = SceneNames::StartScene;
    className = SceneNames::StartScene;
}

StartScene::~StartScene() = default;

pf::MovieClip* StartScene::clip(const char* path) const { return parts_.get(path); }

void StartScene::construct() {
    if (constructed_) return;
    constructed_ = true;
    if (auto* card = clip("timeLimitView")) card->gotoAndStop(1);
    for (const char* n : {"charaAnime", "talkAriaAnime", "fadeInOutPop", "timeLimitView", "settingViewAnime",
                          "skipButtonAnime", "showItemView", "usingItemView", "skipView", "phonePop",
                          "logAnime"})
        if (auto* o = parts_.get<pf::DisplayObject>(n)) o->visible = false;
    if (auto* item = parts_.get<pf::DisplayObject>("showItemView")) {
        item->mouseEnabled = false;
        if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(item)) c->mouseChildren = false;
    }

    Pro* pro = s_.pro;
    day_ = (pro && pro->isPlayingAlbum) ? pro->albumPlayDay : (s_.foManager ? s_.foManager->getDayCount() : 0);

    if (auto* image = parts_.get<pf::DisplayObjectContainer>("backAnime.image")) {
        image->removeChildren();
        const std::string cls = "Day" + std::to_string(day_) + "Start1";
        try {
            if (s_.library) {
                auto pic = s_.library->create(cls);
                imageMC_ = dynamic_cast<pf::MovieClip*>(pic.get());
                image->addChild(pic);
            }
        } catch (const std::exception& e) {
            pf::trace(std::string("StartScene: ") + e.what() + "; no opening picture");
        }
    }
    if (auto* back = clip("backAnime")) back->gotoAndStop("scaleUp");

    const double e = s_.marginY();
    for (const char* n : {"headerManager", "skipButtonAnime"})
        if (auto* o = parts_.get<pf::DisplayObject>(n)) o->y -= e;
    for (const char* n : {"talkAriaAnime", "skipView"})
        if (auto* o = parts_.get<pf::DisplayObject>(n)) o->y += e;
}

void StartScene::_start() {
    construct();
    auto* popup = parts_.get<PopupView>("popupView");
    if (popup) popup->_init(this);
    if (auto* header = parts_.get<HeaderManager>("headerManager")) {
        header->_ini(clip("logAnime"), popup, s_);
        header->setTitleMC(false);
        setting_ = makeSettingController(s_, popup, clip("settingViewAnime"));
        header->settingCon = setting_.get();
    }

    auto* talkAria = parts_.get<pf::DisplayObjectContainer>("talkAriaAnime.talkAria");
    talk_ = std::make_unique<TalkManager>(talkAria ? talkAria->findAs<pf::TextField>("bodyText") : nullptr,
                                          talkAria ? talkAria->findAs<pf::TextField>("nameText") : nullptr,
                                          talkAria ? talkAria->find("tweetButton") : nullptr, s_.talk());
    cardAnime_ = std::make_unique<AnimationController>(this, clip("timeLimitView"));
    talkAriaAnime_ = std::make_unique<AnimationController>(this, clip("talkAriaAnime"));
    if (auto* chara = clip("charaAnime"); chara && s_.library) chara_ = std::make_unique<CharacterController>(chara, this, *s_.library);
    if (auto* sv = clip("skipView"))
        skipView_ = std::make_unique<SkipViewController>(
            popup, sv, s_.myClickManager, SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    if (auto* pp = clip("phonePop")) phone_ = std::make_unique<StartPhoneController>(pp, s_);
    skipButtonAnime_ = std::make_unique<AnimationController>(this, clip("skipButtonAnime"));

    backAnime_ = std::make_unique<AnimationController>(this, clip("backAnime"));
    if (auto* fp = clip("fadeInOutPop")) fade_ = std::make_unique<FadeController>(fp, this);
    talk_->backgroundController = backAnime_.get();
    talk_->backgroundAnime = clip("backAnime");
    talk_->charaController = chara_.get();
    talk_->fadeController = fade_.get();
    talk_->talkAriaAnime = clip("talkAriaAnime");
    talk_->finishFinalAnimation = [this] { gotoNextScene(); };
    talk_->skipViewController = skipView_.get();
    talk_->showItemViewFunc = [this](const std::string& n) { startShowItem(n); };
    talk_->closeItemViewFunc = [this] { closeShowItem(); };
    talk_->usingItemView = clip("usingItemView");
    talk_->startPhoneController = phone_.get();
    talk_->skipButtonController = skipButtonAnime_.get();
    talk_->popupView = popup;
    // Nothing of the talk runs before the card and the talk area's entry are over.
    talk_->isEnabled = false;

    // Found once: the frame handler drives them without a lookup by name.
    header_ = parts_.get<HeaderManager>("headerManager");
    popup_ = parts_.get<PopupView>("popupView");
    addEventListener(pf::ev::ENTER_FRAME, {this, kFrame.name}, [this](pf::Event& e) { play_loop(e); });
    registerTaps<StartScene>(s_.myClickManager, parts_, this, alive_,
                             {{"talkAriaAnime.talkAria.talkAriaBackground", &StartScene::onTalkAria, false},
                              {"skipButtonAnime", &StartScene::onSkipButton},
                              {"phonePop", &StartScene::onPhonePop, false}});
    // The list inside stays reachable, so its posts can be dragged.
    if (s_.myClickManager) clip("phonePop")->mouseChildren = true;

    if (day_ > Pro::MAX_DAY_COUNT) {
        if (auto* h = parts_.get<pf::DisplayObject>("headerManager")) h->visible = false;
    } else if (s_.pro && s_.pro->isPlayingAlbum) {
        if (auto* t = parts_.get<pf::DisplayObject>("headerManager.titleMC")) t->visible = false;
    }

    startTimeLimit();

    MyFileObjectManager* fo = s_.foManager;
    bool skipShown = fo && fo->getStartingChapter(day_) != 0;
    if (fo && day_ == 6 && fo->getEnding(1) && fo->getFirstClear() == 2) skipShown = true;
    if (skipShown && skipButtonAnime_->clip()) skipButtonAnime_->startAnimationWithNumber(2);
    if (s_.ad_fotter) s_.ad_fotter->_start();
}

void StartScene::startTimeLimit() {
    cardAnime_->finishFunc = [this] { finishTimeLimit(); };
    cardAnime_->startAnimationWithNumber(2);
    if (auto* f = parts_.get<pf::DisplayObject>("fadeInOutPop")) f->visible = false;
    if (auto* t = parts_.get<pf::MovieClip>("timeLimitView.timeMC")) t->gotoAndStop(day_);
}

void StartScene::finishTimeLimit() {
    if (s_.soundMaster) s_.soundMaster->stopSEAll();
    if (auto* card = parts_.get<pf::DisplayObject>("timeLimitView")) card->visible = false;
    auto* bg = parts_.get<pf::DisplayObject>("talkAriaAnime.talkAria.talkAriaBackground");
    if (bg && s_.myClickManager) s_.myClickManager->setClickFlg(bg, false);
    talkAriaAnime_->finishFunc = [this] { finishTalkAriaEntry(); };
    talkAriaAnime_->startAnimation("startFadeIn");
}

void StartScene::finishTalkAriaEntry() {
    if (auto* ta = parts_.get<pf::DisplayObject>("talkAriaAnime")) ta->visible = true;
    auto* bg = parts_.get<pf::DisplayObject>("talkAriaAnime.talkAria.talkAriaBackground");
    if (bg && s_.myClickManager) s_.myClickManager->setClickFlg(bg, true);
    const Json* start = nullptr;
    if (s_.pro) {
        const auto& script = s_.pro->dayScript(day_);
        auto it = script.is_object() ? script.find(std::string(TextIDs::START)) : script.end();
        if (it != script.end()) start = &*it;
    }
    if (!start) pf::trace("StartScene: day " + std::to_string(day_) + " has no Start talk");
    handedOver_ = true;
    talk_->isEnabled = true;
    talk_->setTextObject(start);
    onTalkResult(talk_->shouldNextTalk());
}

void StartScene::play_loop(pf::Event&) {
    std::weak_ptr<pf::DisplayObject> alive = weak_from_this();
    cardAnime_->play_loop();
    if (talk_) talk_->play_loop();
    if (chara_) chara_->play_loop();
    talkAriaAnime_->play_loop();
    if (header_) header_->play_loop();
    if (popup_) popup_->play_loop();
    if (phone_) phone_->play_loop();
    skipButtonAnime_->play_loop();
}

void StartScene::onTalkAria() {
    if (!handedOver_ || leaving_) return;
    onTap(talk_->shouldNextTalk());
}

void StartScene::onPhonePop() {
    if (!handedOver_ || leaving_) return;
    // A drag of the posts is not a tap on the phone.
    if (phone_ && phone_->talkView() && phone_->talkView()->isMove()) return;
    onTap(talk_->shouldNextTalk());
}

// The click answers a tap; a step the scene takes by itself stays silent.
void StartScene::onTap(int result) {
    if (result == TALK_TEXT_SHOWN && s_.soundMaster) s_.soundMaster->playSE("click");
    onTalkResult(result);
}

void StartScene::onTalkResult(int result) {
    if (result == TALK_END) {
        // An opening that ends without its final fade still goes where the fade would lead:
        // never to the title, which would also drop an album's waiting scene.
        pf::trace("StartScene: the opening talk ended without a final fade");
        gotoNextScene();
    }
}

void StartScene::onSkipButton() {
    if (talk_) talk_->toggleSkip();
}

void StartScene::gotoNextScene() {
    if (leaving_) return;
    leaving_ = true;
    if (s_.soundMaster) s_.soundMaster->stopSEAll();
    SceneController* sc = s_.sceneController;
    if (!sc) return pf::trace("StartScene: no scene controller to go on with");
    if (day_ == 6) {
        if (s_.pro) s_.pro->endingStatus = EndingStatus::NORMALEND;
        sc->addScene(SceneNames::ENDScene, false);
    } else if (sc->getTaikiScene()) {
        if (s_.pro) s_.pro->isPlayingAlbum = false;
        sc->toTaikiFukki();
    } else if (day_ > Pro::MAX_DAY_COUNT) {
        sc->toScene(SceneNames::TitleScene);
    } else {
        sc->toScene(SceneNames::FloorScene);
    }
}

void StartScene::startShowItem(const std::string& imageName) {
    auto* view = clip("showItemView");
    if (!view) return;
    view->visible = true;
    view->gotoAndPlay(2);
    if (auto* image = view->findAs<pf::DisplayObjectContainer>("itemAria.image")) {
        image->removeChildren();
        try {
            if (s_.library) image->addChild(s_.library->create(imageName));
        } catch (const std::exception& e) {
            pf::trace(std::string("StartScene: ") + e.what());
        }
    }
}

void StartScene::closeShowItem() {
    if (auto* view = parts_.get<pf::DisplayObject>("showItemView")) view->visible = false;
}

void StartScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    removeEventListener(pf::ev::ENTER_FRAME, {this, kFrame.name});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

void StartScene::_taiki() {
    if (s_.soundMaster) s_.soundMaster->stopBGM();
}

void StartScene::_fukki() {
    if (talk_) talk_->playLastBGM();
    if (s_.ad_fotter) s_.ad_fotter->_start();
}
