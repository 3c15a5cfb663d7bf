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
// Only the name is used: adding and removing the frame listener both pair it with this, and the
// two keys must match for the removal to work.
const pf::ListenerKey kFrame{nullptr, "StartScene::play_loop"};
}

StartScene::StartScene(const SceneServices& services) : s_(services) {
    name = SceneNames::StartScene;
    className = SceneNames::StartScene;
}

StartScene::~StartScene() = default;

void StartScene::findParts() {
    p_.popupView = parts_.get<PopupView>("popupView");
    p_.header = parts_.get<HeaderManager>("headerManager");
    p_.headerTitle = parts_.get<pf::DisplayObject>("headerManager.titleMC");
    p_.logAnime = parts_.get("logAnime");
    p_.settingViewAnime = parts_.get("settingViewAnime");
    p_.talkAriaAnime = parts_.get("talkAriaAnime");
    p_.talkAriaBackground = parts_.get<pf::DisplayObject>("talkAriaAnime.talkAria.talkAriaBackground");
    auto* talkAria = parts_.get<pf::DisplayObjectContainer>("talkAriaAnime.talkAria");
    p_.bodyText = talkAria->findAs<pf::TextField>("bodyText");
    p_.nameText = talkAria->findAs<pf::TextField>("nameText");
    p_.tweetButton = talkAria->find("tweetButton");
    p_.timeLimitView = parts_.get("timeLimitView");
    p_.timeMC = parts_.get("timeLimitView.timeMC");
    p_.charaAnime = parts_.get("charaAnime");
    p_.skipView = parts_.get("skipView");
    p_.phonePop = parts_.get("phonePop");
    p_.skipButtonAnime = parts_.get("skipButtonAnime");
    p_.backAnime = parts_.get("backAnime");
    p_.backImage = parts_.get<pf::DisplayObjectContainer>("backAnime.image");
    p_.fadeInOutPop = parts_.get("fadeInOutPop");
    p_.usingItemView = parts_.get("usingItemView");
    p_.showItemView = parts_.get("showItemView");
    p_.showItemImage = parts_.optional<pf::DisplayObjectContainer>("showItemView.itemAria.image");
}

// Hidden until used, the day's opening picture, and the parts moved for the display's height.
void StartScene::fitDisplay() {
    p_.timeLimitView->gotoAndStop(1);
    for (pf::DisplayObject* o : std::initializer_list<pf::DisplayObject*>{
             p_.charaAnime, p_.talkAriaAnime, p_.fadeInOutPop, p_.timeLimitView, p_.settingViewAnime, p_.skipButtonAnime,
             p_.showItemView, p_.usingItemView, p_.skipView, p_.phonePop, p_.logAnime})
        o->visible = false;
    p_.showItemView->mouseEnabled = false;
    p_.showItemView->mouseChildren = false;

    Pro* pro = s_.pro;
    day_ = (pro && pro->isPlayingAlbum) ? pro->albumPlayDay : (s_.foManager ? s_.foManager->getDayCount() : 0);

    p_.backImage->removeChildren();
    const std::string cls = "Day" + std::to_string(day_) + "Start1";
    try {
        if (s_.library) {
            auto pic = s_.library->create(cls);
            p_.backImage->addChild(pic);
        }
    } catch (const std::exception& e) {
        pf::trace(std::string("StartScene: ") + e.what() + "; no opening picture");
    }
    p_.backAnime->gotoAndStop("scaleUp");

    const double e = s_.marginY();
    p_.header->y -= e;
    p_.skipButtonAnime->y -= e;
    p_.talkAriaAnime->y += e;
    p_.skipView->y += e;
}

void StartScene::_start() {
    findParts();
    fitDisplay();
    PopupView* popup = p_.popupView;
    popup->_init(this);
    p_.header->_ini(p_.logAnime, popup, s_);
    p_.header->setTitleMC(false);
    setting_ = makeSettingController(s_, popup, p_.settingViewAnime);
    p_.header->settingCon = setting_.get();

    talk_ = std::make_unique<TalkManager>(p_.bodyText, p_.nameText, p_.tweetButton, s_.talk());
    cardAnime_ = std::make_unique<AnimationController>(this, p_.timeLimitView);
    talkAriaAnime_ = std::make_unique<AnimationController>(this, p_.talkAriaAnime);
    if (s_.library) chara_ = std::make_unique<CharacterController>(p_.charaAnime, this, *s_.library);
    skipView_ = std::make_unique<SkipViewController>(
        popup, p_.skipView, s_.myClickManager, SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    phone_ = std::make_unique<StartPhoneController>(p_.phonePop, s_);
    skipButtonAnime_ = std::make_unique<AnimationController>(this, p_.skipButtonAnime);

    backAnime_ = std::make_unique<AnimationController>(this, p_.backAnime);
    fade_ = std::make_unique<FadeController>(p_.fadeInOutPop, this);
    talk_->backgroundController = backAnime_.get();
    talk_->backgroundAnime = p_.backAnime;
    talk_->charaController = chara_.get();
    talk_->fadeController = fade_.get();
    talk_->talkAriaAnime = p_.talkAriaAnime;
    talk_->finishFinalAnimation = [this] { gotoNextScene(); };
    talk_->skipViewController = skipView_.get();
    talk_->showItemViewFunc = [this](const std::string& n) { startShowItem(n); };
    talk_->closeItemViewFunc = [this] { closeShowItem(); };
    talk_->usingItemView = p_.usingItemView;
    talk_->startPhoneController = phone_.get();
    talk_->skipButtonController = skipButtonAnime_.get();
    talk_->popupView = popup;
    // Nothing of the talk runs before the card and the talk area's entry are over.
    talk_->isEnabled = false;

    addEventListener(pf::ev::ENTER_FRAME, {this, kFrame.name}, [this](pf::Event& e) { play_loop(e); });
    registerTaps<StartScene>(s_.myClickManager, parts_, this, alive_,
                             {{"talkAriaAnime.talkAria.talkAriaBackground", &StartScene::onTalkAria, false},
                              {"skipButtonAnime", &StartScene::onSkipButton},
                              {"phonePop", &StartScene::onPhonePop, false}});
    // The list inside stays reachable, so its posts can be dragged.
    if (s_.myClickManager) p_.phonePop->mouseChildren = true;

    if (day_ > Pro::MAX_DAY_COUNT) p_.header->visible = false;
    else if (s_.pro && s_.pro->isPlayingAlbum) p_.headerTitle->visible = false;

    startTimeLimit();

    MyFileObjectManager* fo = s_.foManager;
    bool skipShown = fo && fo->getStartingChapter(day_) != 0;
    if (fo && day_ == 6 && fo->getEnding(1) && fo->getFirstClear() == 2) skipShown = true;
    if (skipShown) skipButtonAnime_->startAnimationWithNumber(2);
    if (s_.ad_fotter) s_.ad_fotter->_start();
}

void StartScene::startTimeLimit() {
    cardAnime_->finishFunc = [this] { finishTimeLimit(); };
    cardAnime_->startAnimationWithNumber(2);
    p_.fadeInOutPop->visible = false;
    p_.timeMC->gotoAndStop(day_);
}

void StartScene::finishTimeLimit() {
    if (s_.soundMaster) s_.soundMaster->stopSEAll();
    p_.timeLimitView->visible = false;
    if (s_.myClickManager) s_.myClickManager->setClickFlg(p_.talkAriaBackground, false);
    talkAriaAnime_->finishFunc = [this] { finishTalkAriaEntry(); };
    talkAriaAnime_->startAnimation("startFadeIn");
}

void StartScene::finishTalkAriaEntry() {
    p_.talkAriaAnime->visible = true;
    if (s_.myClickManager) s_.myClickManager->setClickFlg(p_.talkAriaBackground, true);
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
    p_.header->play_loop();
    p_.popupView->play_loop();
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

// May be reached from the final fade and from onTalkResult(); leaving_ is set before anything
// else, so a second call cannot change the scene again.
void StartScene::gotoNextScene() {
    if (leaving_) return;
    leaving_ = true;
    if (s_.soundMaster) s_.soundMaster->stopSEAll();
    SceneController* sc = s_.sceneController;
    if (!sc) return pf::trace("StartScene: no scene controller to go on with");
    // The order of the tests matters. Day 6 comes first, so it leads to the ending even when a
    // scene is waiting, and the status is set before the ending scene is added. A waiting scene
    // comes next, with the album flag dropped before the return to it. Only then does the day
    // number choose between the title and the floor.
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
    p_.showItemView->visible = true;
    p_.showItemView->gotoAndPlay(2);
    replacePicture(p_.showItemImage, s_.library, imageName, "StartScene");
}

void StartScene::closeShowItem() {
    p_.showItemView->visible = false;
}

// Takes off what _start() registered under this scene: the frame listener by its key and the tap
// handlers by their owner. Without that, frames and taps could still reach a scene that has been
// taken away.
void StartScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    removeEventListener(pf::ev::ENTER_FRAME, {this, kFrame.name});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

void StartScene::_taiki() {
    if (s_.soundMaster) s_.soundMaster->stopBGM();
}

// Counterpart of _taiki(): the talk restarts the music that was stopped there, and the footer ad
// is started again as in _start().
void StartScene::_fukki() {
    if (talk_) talk_->playLastBGM();
    if (s_.ad_fotter) s_.ad_fotter->_start();
}
