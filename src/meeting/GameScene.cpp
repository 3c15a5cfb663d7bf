#include "meeting/GameScene.hpp"

#include <cmath>

#include "meeting/GiwakuController.hpp"
#include "meeting/KaigiResultController.hpp"
#include "meeting/MeetingKit.hpp"
#include "meeting/MeetingPickers.hpp"
#include "meeting/MemberView.hpp"
#include "scenario/SceneKit.hpp"
#include "meeting/VSController.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/RecordView.hpp"
#include "scenario/SceneHeader.hpp"
#include "scenario/ScenePopups.hpp"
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

namespace {

// The constructor hides these; a later stage or the controller that owns a part shows it. A name
// the library lacks is skipped.
constexpr const char* kHiddenAtStart[] = {
    "fadeInOutPop", "noTouchView", "completeAnime", "resultPop", "giveUpAnime", "decideItemView", "recordPop",
    "settingViewAnime", "charaAnime", "selectView", "skipView", "skipButton", "usingItemView", "ronpaAnime",
    "giwakuMeter", "giwakuUpAnime", "giwakuDownAnime", "ikenAnime", "showItemAnime", "charaSelectAnime",
    "vsStart1", "vsStart2", "vsStart3", "vsStart4", "biteAnime", "biteButton", "fastButton", "giveupButton",
    "recordButton"};


}  // namespace

GameScene::GameScene(const SceneServices& services) : s_(services) {
    name = SceneNames::GameScene;
    className = SceneNames::GameScene;
    adoptParts(*this, s_.library, "GameSceneParts");
    dayCount = s_.foManager ? s_.foManager->getDayCount() : 1;
    const DayScript day = DayScript::of(s_.pro, dayCount, "GameScene");
    if (!day.hasMeeting()) pf::trace("GameScene: day " + std::to_string(dayCount) + " has no meeting");
    start_ = day.meetingPart("Start");
    selects_ = day.meetingPart("Selects");
    next_ = day.meetingPart("Next");
    item_ = day.meetingPart("Item");
    chara_ = day.meetingPart("Chara");
    // Hidden as they arrive: the scene is on the display, under the curtain, before _start.
    for (const char* n : kHiddenAtStart)
        if (auto* p = parts_.optional<pf::DisplayObject>(n)) p->visible = false;
}

// alive_ is the last member declared and so the first destroyed. Callbacks test whether their weak
// pointer still locks, so they already stop while the other members are being torn down.
GameScene::~GameScene() { *alive_ = false; }

// Null until _start has built the kit.
VSController* GameScene::vsController() const { return kit_ ? kit_->vs.get() : nullptr; }

void GameScene::_start() {
    started_ = true;
    findParts();
    buildControllers();
    buildTalk();
    buildHeader();
    fitDisplay();
    for (pf::DisplayObject* p : {static_cast<pf::DisplayObject*>(p_.giwakuMeter), p_.giveupButton,
                                 static_cast<pf::DisplayObject*>(p_.skipButton), p_.recordButton})
        charaSelectController_->visibleMC.push_back(p);
    if (s_.ad_fotter) s_.ad_fotter->_start();
    addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"}, [this](pf::Event& e) { play_loop(e); });
    registerTaps();
    enter();
}

void GameScene::findParts() {
    p_.popupView = parts_.get<PopupView>("popupView");
    p_.startAnime = parts_.get("startAnime");
    p_.hitoAnime = parts_.get("startAnime.hitoAnime");
    p_.talkAriaAnime = parts_.get("talkAriaAnime");
    p_.bodyText = parts_.get<pf::TextField>("talkAriaAnime.talkAria.bodyText");
    p_.nameText = parts_.get<pf::TextField>("talkAriaAnime.talkAria.nameText");
    p_.tweetButton = parts_.get<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton");
    p_.backAnime = parts_.get("backAnime");
    p_.backImage = parts_.get<pf::DisplayObjectContainer>("backAnime.image");
    p_.fadeInOutPop = parts_.get("fadeInOutPop");
    p_.giwakuMeter = parts_.get("giwakuMeter");
    p_.giwakuUpAnime = parts_.get("giwakuUpAnime");
    p_.giwakuDownAnime = parts_.get("giwakuDownAnime");
    p_.selectView = parts_.get("selectView");
    p_.charaSelectAnime = parts_.get("charaSelectAnime");
    p_.charaSelectView = parts_.get("charaSelectAnime.charaSelectView");
    p_.ikenAnime = parts_.get("ikenAnime");
    p_.resultPop = parts_.get("resultPop");
    p_.skipButton = parts_.get("skipButton");
    p_.skipView = parts_.get("skipView");
    p_.recordView = parts_.optional("recordPop.recordView");
    p_.settingViewAnime = parts_.get("settingViewAnime");
    p_.usingItemView = parts_.get("usingItemView");
    p_.giveupButton = parts_.get<pf::DisplayObject>("giveupButton");
    p_.giveupClip = parts_.optional("giveupButton");
    p_.headerPart = parts_.optional<pf::DisplayObject>("headerManager");
    p_.header = parts_.optional<SceneHeader>("headerManager");
    p_.logAnime = parts_.get("logAnime");
    p_.completeAnime = parts_.get("completeAnime");
    p_.completeChara = parts_.get("completeAnime.charaImage");
    p_.noTouchView = parts_.get<pf::DisplayObject>("noTouchView");
    p_.recordButton = parts_.get<pf::DisplayObject>("recordButton");
    p_.giveUpAnime = parts_.get("giveUpAnime");
    p_.decideItemView = parts_.get("decideItemView");
    p_.decideItemImage = parts_.get<pf::DisplayObjectContainer>("decideItemView.itemAria.image");
    p_.obiL = parts_.optional<pf::DisplayObject>("obiL");
    p_.obiR = parts_.optional<pf::DisplayObject>("obiR");
    p_.hitoAnime->gotoAndStop(1);
}

void GameScene::buildControllers() {
    hitoAnimeController_ = std::make_unique<AnimationController>(this, p_.hitoAnime);
    startAnimeController_ = std::make_unique<AnimationController>(this, p_.startAnime);
    talkAriaAnimeController_ = std::make_unique<AnimationController>(this, p_.talkAriaAnime);
    backAnimeController_ = std::make_unique<AnimationController>(this, p_.backAnime);
    fadeController_ = std::make_unique<FadeController>(p_.fadeInOutPop, this);
    kit_ = std::make_unique<MeetingKit>(*this, p_.popupView, s_);
    kit_->showItem->showDecideItemViewFunc = [this](const std::string& n) { startShowItem(n); };
    kit_->showItem->closeDecideItemViewFunc = [this] { closeShowItem(); };
    giwakuController_ = std::make_unique<GiwakuController>(p_.giwakuMeter, p_.giwakuUpAnime, p_.giwakuDownAnime,
                                                           dayCount, s_.library, s_.soundMaster);
    if (s_.myClickManager)
        selectController_ = std::make_unique<SelectController>(p_.selectView, p_.talkAriaAnime, *s_.myClickManager,
                                                               s_.soundMaster);
    const PickerServices& ps = kit_->pickers;
    charaSelectController_ = std::make_unique<CharaSelectController>(p_.charaSelectAnime, p_.charaSelectView, ps);
    ikenController_ = std::make_unique<IkenController>(p_.ikenAnime, ps);
    KaigiResultController::Services rs;
    rs.clickManager = s_.myClickManager;
    rs.soundMaster = s_.soundMaster;
    rs.foManager = s_.foManager;
    rs.sinsaCheck = s_.adverts.sinsaCheck;
    rs.rectangle = s_.ad_rectan_600;
    if (SceneController* sc = s_.sceneController) rs.toScene = [sc](const std::string& n) { sc->toScene(n); };
    if (s_.adverts.sendForImage) {
        auto send = s_.adverts.sendForImage;
        const pf::Library* lib = s_.library;
        rs.share = [send, lib](const std::string& m) {
            pf::BitmapDataPtr pic;
            try {
                if (lib) pic = lib->bitmapData("SNSImage0");
            } catch (const std::exception& e) {
                pf::trace(std::string("result: ") + e.what());
            }
            send(m, pic);
        };
    }
    rs.marginY = s_.marginY();
    if (s_.pro) rs.shareWords = s_.pro->tweetResultTexts();
    kaigiResultController_ = std::make_unique<KaigiResultController>(p_.resultPop, rs);

    skipButtonController_ = std::make_unique<AnimationController>(this, p_.skipButton);
    skipViewController_ = std::make_unique<SkipViewController>(
        p_.popupView, p_.skipView, s_.myClickManager,
        SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    if (p_.recordView && s_.makeRecordView) recordView_ = s_.makeRecordView(p_.recordView, p_.popupView, s_);
    settingController_ = makeSettingController(s_, p_.popupView, p_.settingViewAnime);
}

void GameScene::buildTalk() {
    talkManager_ = std::make_unique<TalkManager>(p_.bodyText, p_.nameText, p_.tweetButton, s_.talk());
    TalkManager& tm = *talkManager_;
    tm.talkAriaAnime = p_.talkAriaAnime;
    tm.backgroundAnime = p_.backAnime;
    tm.usingItemView = p_.usingItemView;
    tm.backgroundController = backAnimeController_.get();
    tm.fadeController = fadeController_.get();
    tm.giwakuController = giwakuController_.get();
    tm.selectController = selectController_.get();
    tm.charaSelectController = charaSelectController_.get();
    tm.selectObjectArray = selects_;
    tm.nextObjectArray = next_;
    tm.itemTextObjectArray = item_;
    tm.charaSelectTextObject = chara_;
    tm.ikenController = ikenController_.get();
    tm.giveupButton = p_.giveupButton;
    tm.popupView = p_.popupView;
    tm.skipButtonController = skipButtonController_.get();
    tm.skipViewController = skipViewController_.get();
    kit_->handTo(tm);
}

void GameScene::buildHeader() {
    if (p_.header) {
        p_.header->_ini(p_.logAnime, p_.popupView, s_);
        p_.header->setSettingController(settingController_.get());
    }
    memberView_ = std::make_unique<MemberView>(this, s_.library, s_.soundMaster);
    p_.completeAnime->addFrameScript(66, [this] {
        if (s_.soundMaster) s_.soundMaster->playSE("don");
    });
}

void GameScene::enter() {
    setBackgroundImageInRoom("KaigiBack1");
    p_.talkAriaAnime->visible = false;
    memberView_->startShowMemberView(dayCount);
    memberView_->finishFunc = [this] { startShowStartAnimation(); };
    for (pf::DisplayObject* band : {p_.obiR, p_.obiL})
        if (band) setChildIndex(band, numChildren() - 1);
    p_.startAnime->visible = false;
    p_.noTouchView->visible = true;
    talkManager_->setBadEndNo("1");
}

void GameScene::fitDisplay() {
    const int extra = s_.displaynHeight - s_.stageHeight;
    const int shift = static_cast<int>(std::ceil(extra / 2.0));
    using Up = std::initializer_list<pf::DisplayObject*>;
    for (pf::DisplayObject* p : Up{p_.headerPart, p_.giveupButton, p_.giwakuMeter, p_.usingItemView})
        if (p) p->y -= shift;
    for (pf::DisplayObject* p : Up{p_.talkAriaAnime, p_.ikenAnime, p_.skipButton, p_.recordButton, p_.skipView,
                                   p_.giwakuUpAnime, p_.giwakuDownAnime, p_.charaSelectAnime})
        p->y += shift;
}

void GameScene::registerTaps() {
    MyClickManager* cm = s_.myClickManager;
    if (!cm) return pf::trace("GameScene: no click manager; taps are not handled");
    ::registerTaps<GameScene>(cm, parts_, this, alive_,
                              {{"talkAriaAnime.talkAria.talkAriaBackground", &GameScene::onTalkTap, false},
                               {"skipButton", &GameScene::onSkip},
                               {"giveupButton", &GameScene::onGiveup},
                               {"recordButton", &GameScene::onRecordButton},
                               {"giveUpAnime.giveUpView.continueButton", &GameScene::onContinue},
                               {"giveUpAnime.giveUpView.giveUpButton", &GameScene::onGiveUpConfirm}});
}

void GameScene::setBackgroundImageInRoom(const std::string& backName) {
    replacePicture(p_.backImage, s_.library, backName, "GameScene");
    p_.backAnime->gotoAndStop("scaleUp");
}

void GameScene::startShowStartAnimation() {
    p_.startAnime->visible = true;
    hitoAnimeController_->finishFunc = [this] { finishStartAnime(); };
    hitoAnimeController_->startAnimationWithNumber(2);
    if (s_.soundMaster) s_.soundMaster->playSE("complete");
}

void GameScene::finishStartAnime() {
    startAnimeController_->finishFunc = [this] { finishStartAnimeFade(); };
    startAnimeController_->startAnimationWithNumber(2);
}

void GameScene::finishStartAnimeFade() {
    p_.noTouchView->visible = false;
    p_.startAnime->visible = false;
    talkAriaAnimeController_->finishFunc = [this] { finishFadeInTalkAria(); };
    talkAriaAnimeController_->startAnimation("startFadeIn");
    talkManager_->setTextObject(start_);
    backAnimeController_->finishFunc = [this] { finishBigBack(); };
    backAnimeController_->startAnimation("scaleUp");
    p_.noTouchView->visible = true;
    if (recordView_) p_.recordButton->visible = true;
}

void GameScene::onRecordButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (recordView_) recordView_->open(true);
}

void GameScene::finishBigBack() {
    p_.noTouchView->visible = false;
    p_.talkAriaAnime->visible = true;
    talkManager_->shouldNextTalk();
}

void GameScene::finishFadeInTalkAria() {
    talkManager_->shouldNextTalk();
    if (p_.giveupClip) p_.giveupClip->gotoAndPlay(2);
    p_.giveupButton->visible = true;
    p_.giwakuMeter->visible = true;
}

void GameScene::onTalkTap() {
    if (leaving_) return;
    finishTalk(talkManager_->shouldNextTalk());
}

void GameScene::onSkip() {
    if (leaving_) return;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    talkManager_->toggleSkip();
    talkManager_->finishSkipTalkFunc = guarded(alive_, [this](int r) { finishTalk(r); });
}

void GameScene::onGiveup() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (p_.popupView) {
        p_.popupView->pushNewView(p_.giveUpAnime);
        giveUpOpen_ = true;
        if (giwakuController_) giwakuController_->setPaused(true);
        if (kit_) kit_->vs->setPaused(true);
    }
}

void GameScene::onContinue() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (p_.popupView) p_.popupView->popView();
    giveUpOpen_ = false;
    if (giwakuController_) giwakuController_->setPaused(false);
    if (kit_) kit_->vs->setPaused(false);
}

void GameScene::onGiveUpConfirm() {
    if (leaving_) return;
    // Set before the scene change, so a tap or a skip result that still arrives can't save the day
    // as cleared.
    leaving_ = true;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::GameOverScene);
    if (s_.soundMaster) {
        s_.soundMaster->stopSE("timer");
        // Looping effects of the meeting do not follow the player to the give-up screen.
        s_.soundMaster->stopSEAll();
    }
}

bool GameScene::overlayOpen() const { return giveUpOpen_; }

void GameScene::finishTalk(int returnValue) {
    if (returnValue == TALK_TEXT_SHOWN) {
        if (s_.soundMaster) s_.soundMaster->playSE("click");
        return;
    }
    if (returnValue != TALK_END || leaving_) return;
    leaving_ = true;
    MyFileObjectManager* fo = s_.foManager;
    if (p_.popupView) {
        p_.popupView->finishAnimationFunction = guarded(alive_, [this] { finishCompleteAnime(); });
        p_.popupView->pushNewView(p_.completeAnime);
    }
    p_.completeChara->gotoAndStop(dayCount);
    if (s_.soundMaster) s_.soundMaster->playSE("complete");
    if (!fo) return pf::trace("GameScene: no progress store; the clear is not saved");
    fo->setClearChapter(dayCount, true);
    fo->setDayCount(fo->getDayCount() + 1);
    fo->setStartingChapter(dayCount, 1);
    fo->setClearScore(dayCount, giwakuController_->giwakuValue, giwakuController_->getMissCount());
    if (s_.so && readInt(s_.so->data, "review") == 0 && fo->getDayCount() == 2) {
        s_.so->data["review"] = 1;
        s_.so->flush();
    }
    if (dayCount == 5) {
        fo->setHadClear(true);
        if (Pro::checkAllScoreMax(*fo) && fo->getTrueRoot() == 4 && fo->getEnding(1)) {
            fo->setEnding(2);
            fo->setDayCount(7);
        } else {
            if (fo->getFirstClear() == 0) fo->setFirstClear(1);
            fo->setEnding(1);
        }
    }
    if (!p_.popupView) finishCompleteAnime();
}

void GameScene::finishCompleteAnime() {
    if (fadeController_) {
        fadeController_->startFadeInAnime(guarded(alive_, [this](const std::string&) { finishCompleteFadeIn(); }));
    }
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    if (!fadeController_) finishCompleteFadeIn();
}

void GameScene::finishCompleteFadeIn() {
    const int rate = Pro::getSucceedVelue(dayCount, giwakuController_->getMissCount());
    if (p_.popupView) {
        p_.popupView->removeAllView();
        p_.popupView->finishAnimationFunction = guarded(alive_, [this] { kaigiResultController_->startShowNumber1(); });
        p_.popupView->pushNewView(p_.resultPop);
    }
    kaigiResultController_->startShowResultView(rate, giwakuController_->giwakuValue);
}

void GameScene::startShowItem(const std::string& imageName) {
    p_.decideItemView->visible = true;
    p_.decideItemView->gotoAndPlay(2);
    replacePicture(p_.decideItemImage, s_.library, imageName, "GameScene");
}

void GameScene::closeShowItem() {
    p_.decideItemView->visible = false;
}

void GameScene::play_loop(pf::Event&) {
    std::weak_ptr<bool> alive = alive_;
    const bool held = overlayOpen();
    talkManager_->play_loop();
    if (!alive.lock()) return;
    if (p_.popupView) p_.popupView->play_loop();
    hitoAnimeController_->play_loop();
    startAnimeController_->play_loop();
    talkAriaAnimeController_->play_loop();
    if (fadeController_) fadeController_->play_loop();
    if (!alive.lock()) return;
    if (p_.header) p_.header->play_loop();
    if (!held) giwakuController_->play_loop();
    if (kit_->chara) kit_->chara->play_loop();
    // The reply countdown waits while the give-up popup is open.
    if (selectController_ && !held) selectController_->play_loop();
    kit_->showItem->play_loop();
    charaSelectController_->play_loop();
    kit_->vs->play_loop();
    ikenController_->play_loop();
    kit_->ronpa->play_loop();
    kaigiResultController_->play_loop();
    skipButtonController_->play_loop();
    if (!alive.lock()) return;
    if (recordView_) recordView_->play_loop();
    memberView_->play_loop();
}

void GameScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    // The key must equal the one used in _start, or the listener would stay and call into this
    // scene.
    removeEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

void GameScene::_taiki() {
    if (s_.soundMaster) s_.soundMaster->stopBGM();
}

// Counterpart of _taiki, which stopped the music: the engine remembers the last track and plays it
// again. It is null if _start hasn't run yet.
void GameScene::_fukki() {
    if (s_.ad_fotter) s_.ad_fotter->_start();
    if (talkManager_) talkManager_->playLastBGM();
}
