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

constexpr const char* kHiddenAtStart[] = {
    "fadeInOutPop", "noTouchView", "completeAnime", "resultPop", "giveUpAnime", "decideItemView", "recordPop",
    "settingViewAnime", "charaAnime", "selectView", "skipView", "skipButton", "usingItemView", "ronpaAnime",
    "giwakuMeter", "giwakuUpAnime", "giwakuDownAnime", "ikenAnime", "showItemAnime", "charaSelectAnime",
    "vsStart1", "vsStart2", "vsStart3", "vsStart4", "biteAnime", "biteButton", "fastButton", "giveupButton",
    "recordButton"};


}  // namespace

template <class T>
T* GameScene::part(const char* path) const {
    return parts_.get<T>(path);
}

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
    popupView_ = part<PopupView>("popupView");
    if (popupView_) popupView_->_init(this);
    for (const char* n : kHiddenAtStart)
        if (auto* p = find(n)) p->visible = false;
    if (auto* h = part<pf::MovieClip>("startAnime.hitoAnime")) h->gotoAndStop(1);
}

GameScene::~GameScene() { *alive_ = false; }

VSController* GameScene::vsController() const { return kit_ ? kit_->vs.get() : nullptr; }

void GameScene::_start() {
    started_ = true;
    buildControllers();
    buildTalk();
    buildHeader();
    fitDisplay();
    for (const char* n : {"giwakuMeter", "giveupButton", "skipButton", "recordButton"})
        if (auto* p = find(n)) charaSelectController_->visibleMC.push_back(p);
    if (s_.ad_fotter) s_.ad_fotter->_start();
    addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"}, [this](pf::Event& e) { play_loop(e); });
    registerTaps();
    enter();
}

void GameScene::buildControllers() {
    auto* startAnime = part<pf::MovieClip>("startAnime");
    auto* talkAriaAnime = part<pf::MovieClip>("talkAriaAnime");
    auto* backAnime = part<pf::MovieClip>("backAnime");
    hitoAnimeController_ = std::make_unique<AnimationController>(this, part<pf::MovieClip>("startAnime.hitoAnime"));
    startAnimeController_ = std::make_unique<AnimationController>(this, startAnime);
    talkAriaAnimeController_ = std::make_unique<AnimationController>(this, talkAriaAnime);
    backAnimeController_ = std::make_unique<AnimationController>(this, backAnime);
    fadeController_ = std::make_unique<FadeController>(part<pf::MovieClip>("fadeInOutPop"), this);
    kit_ = std::make_unique<MeetingKit>(*this, popupView_, s_);
    kit_->showItem->showDecideItemViewFunc = [this](const std::string& n) { startShowItem(n); };
    kit_->showItem->closeDecideItemViewFunc = [this] { closeShowItem(); };
    giwakuController_ = std::make_unique<GiwakuController>(part<pf::MovieClip>("giwakuMeter"),
                                                           part<pf::MovieClip>("giwakuUpAnime"),
                                                           part<pf::MovieClip>("giwakuDownAnime"), dayCount, s_.library,
                                                           s_.soundMaster);
    if (s_.myClickManager && part<pf::MovieClip>("selectView"))
        selectController_ = std::make_unique<SelectController>(part<pf::MovieClip>("selectView"), talkAriaAnime,
                                                               *s_.myClickManager, s_.soundMaster);
    const PickerServices& ps = kit_->pickers;
    charaSelectController_ = std::make_unique<CharaSelectController>(
        part<pf::MovieClip>("charaSelectAnime"), part<pf::MovieClip>("charaSelectAnime.charaSelectView"), ps);
    ikenController_ = std::make_unique<IkenController>(part<pf::MovieClip>("ikenAnime"), ps);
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
    kaigiResultController_ = std::make_unique<KaigiResultController>(part<pf::MovieClip>("resultPop"), rs);

    skipButtonController_ = std::make_unique<AnimationController>(this, part<pf::MovieClip>("skipButton"));
    skipViewController_ = std::make_unique<SkipViewController>(
        popupView_, part<pf::MovieClip>("skipView"), s_.myClickManager,
        SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    if (auto* rv = parts_.optional<pf::MovieClip>("recordPop.recordView"); rv && s_.makeRecordView) recordView_ = s_.makeRecordView(rv, popupView_, s_);
    settingController_ = makeSettingController(s_, popupView_, part<pf::MovieClip>("settingViewAnime"));
}

void GameScene::buildTalk() {
    auto* talkAriaAnime = part<pf::MovieClip>("talkAriaAnime");
    auto* backAnime = part<pf::MovieClip>("backAnime");
    talkManager_ = std::make_unique<TalkManager>(part<pf::TextField>("talkAriaAnime.talkAria.bodyText"),
                                                 part<pf::TextField>("talkAriaAnime.talkAria.nameText"),
                                                 part<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton"), s_.talk());
    TalkManager& tm = *talkManager_;
    tm.talkAriaAnime = talkAriaAnime;
    tm.backgroundAnime = backAnime;
    tm.usingItemView = part<pf::MovieClip>("usingItemView");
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
    tm.giveupButton = part<pf::DisplayObject>("giveupButton");
    tm.popupView = popupView_;
    tm.skipButtonController = skipButtonController_.get();
    tm.skipViewController = skipViewController_.get();
    kit_->handTo(tm);
}

void GameScene::buildHeader() {
    header_ = parts_.optional<SceneHeader>("headerManager");
    if (header_) {
        header_->_ini(part<pf::MovieClip>("logAnime"), popupView_, s_);
        header_->setSettingController(settingController_.get());
    }
    memberView_ = std::make_unique<MemberView>(this, s_.library, s_.soundMaster);
    if (auto* c = part<pf::MovieClip>("completeAnime"))
        c->addFrameScript(66, [this] {
            if (s_.soundMaster) s_.soundMaster->playSE("don");
        });
}

void GameScene::enter() {
    auto* talkAriaAnime = part<pf::MovieClip>("talkAriaAnime");
    auto* startAnime = part<pf::MovieClip>("startAnime");
    setBackgroundImageInRoom("KaigiBack1");
    if (talkAriaAnime) talkAriaAnime->visible = false;
    memberView_->startShowMemberView(dayCount);
    memberView_->finishFunc = [this] { startShowStartAnimation(); };
    for (const char* band : {"obiR", "obiL"})
        if (auto* b = find(band)) setChildIndex(b, numChildren() - 1);
    if (startAnime) startAnime->visible = false;
    if (auto* n = part<pf::DisplayObject>("noTouchView")) n->visible = true;
    talkManager_->setBadEndNo("1");
}

void GameScene::fitDisplay() {
    const int extra = s_.displaynHeight - s_.stageHeight;
    const int shift = static_cast<int>(std::ceil(extra / 2.0));
    for (const char* n : {"headerManager", "giveupButton", "giwakuMeter", "usingItemView"})
        if (auto* p = find(n)) p->y -= shift;
    for (const char* n : {"talkAriaAnime", "ikenAnime", "skipButton", "recordButton", "skipView", "giwakuUpAnime",
                          "giwakuDownAnime", "charaSelectAnime"})
        if (auto* p = find(n)) p->y += shift;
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
    auto* back = part<pf::MovieClip>("backAnime");
    auto* image = part<pf::DisplayObjectContainer>("backAnime.image");
    if (!back || !image) return pf::trace("GameScene: no background holder");
    image->removeChildren();
    try {
        if (s_.library) image->addChild(s_.library->create(backName));
    } catch (const std::exception& e) {
        pf::trace(std::string("GameScene: ") + e.what());
    }
    back->gotoAndStop("scaleUp");
}

void GameScene::startShowStartAnimation() {
    if (auto* s = part<pf::DisplayObject>("startAnime")) s->visible = true;
    hitoAnimeController_->finishFunc = [this] { finishStartAnime(); };
    hitoAnimeController_->startAnimationWithNumber(2);
    if (s_.soundMaster) s_.soundMaster->playSE("complete");
}

void GameScene::finishStartAnime() {
    startAnimeController_->finishFunc = [this] { finishStartAnimeFade(); };
    startAnimeController_->startAnimationWithNumber(2);
}

void GameScene::finishStartAnimeFade() {
    if (auto* n = part<pf::DisplayObject>("noTouchView")) n->visible = false;
    if (auto* s = part<pf::DisplayObject>("startAnime")) s->visible = false;
    talkAriaAnimeController_->finishFunc = [this] { finishFadeInTalkAria(); };
    talkAriaAnimeController_->startAnimation("startFadeIn");
    talkManager_->setTextObject(start_);
    backAnimeController_->finishFunc = [this] { finishBigBack(); };
    backAnimeController_->startAnimation("scaleUp");
    if (auto* n = part<pf::DisplayObject>("noTouchView")) n->visible = true;
    if (auto* r = part<pf::DisplayObject>("recordButton"); r && recordView_) r->visible = true;
}

void GameScene::onRecordButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (recordView_) recordView_->open(true);
}

void GameScene::finishBigBack() {
    if (auto* n = part<pf::DisplayObject>("noTouchView")) n->visible = false;
    if (auto* t = part<pf::DisplayObject>("talkAriaAnime")) t->visible = true;
    talkManager_->shouldNextTalk();
}

void GameScene::finishFadeInTalkAria() {
    talkManager_->shouldNextTalk();
    if (auto* g = parts_.optional<pf::MovieClip>("giveupButton")) {
        g->gotoAndPlay(2);
        g->visible = true;
    } else if (auto* g2 = part<pf::DisplayObject>("giveupButton")) {
        g2->visible = true;
    }
    if (auto* m = part<pf::DisplayObject>("giwakuMeter")) m->visible = true;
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
    if (auto* g = part<pf::MovieClip>("giveUpAnime"); g && popupView_) {
        popupView_->pushNewView(g);
        giveUpOpen_ = true;
        if (giwakuController_) giwakuController_->setPaused(true);
        if (kit_) kit_->vs->setPaused(true);
    }
}

void GameScene::onContinue() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (popupView_) popupView_->popView();
    giveUpOpen_ = false;
    if (giwakuController_) giwakuController_->setPaused(false);
    if (kit_) kit_->vs->setPaused(false);
}

void GameScene::onGiveUpConfirm() {
    if (leaving_) return;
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
    auto* complete = part<pf::MovieClip>("completeAnime");
    if (popupView_ && complete) {
        popupView_->finishAnimationFunction = guarded(alive_, [this] { finishCompleteAnime(); });
        popupView_->pushNewView(complete);
    }
    if (auto* img = part<pf::MovieClip>("completeAnime.charaImage")) img->gotoAndStop(dayCount);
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
    if (!popupView_ || !complete) finishCompleteAnime();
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
    if (popupView_) {
        popupView_->removeAllView();
        if (auto* r = part<pf::MovieClip>("resultPop")) {
            popupView_->finishAnimationFunction = guarded(alive_, [this] { kaigiResultController_->startShowNumber1(); });
            popupView_->pushNewView(r);
        }
    }
    kaigiResultController_->startShowResultView(rate, giwakuController_->giwakuValue);
}

void GameScene::startShowItem(const std::string& imageName) {
    auto* v = part<pf::MovieClip>("decideItemView");
    if (!v) return;
    v->visible = true;
    v->gotoAndPlay(2);
    if (auto* holder = part<pf::DisplayObjectContainer>("decideItemView.itemAria.image")) {
        holder->removeChildren();
        try {
            if (s_.library) holder->addChild(s_.library->create(imageName));
        } catch (const std::exception& e) {
            pf::trace(std::string("GameScene: ") + e.what());
        }
    }
}

void GameScene::closeShowItem() {
    if (auto* v = part<pf::DisplayObject>("decideItemView")) v->visible = false;
}

void GameScene::play_loop(pf::Event&) {
    std::weak_ptr<bool> alive = alive_;
    const bool held = overlayOpen();
    talkManager_->play_loop();
    if (!alive.lock()) return;
    if (popupView_) popupView_->play_loop();
    hitoAnimeController_->play_loop();
    startAnimeController_->play_loop();
    talkAriaAnimeController_->play_loop();
    if (fadeController_) fadeController_->play_loop();
    if (!alive.lock()) return;
    if (header_) header_->play_loop();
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
    removeEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

void GameScene::_taiki() {
    if (s_.soundMaster) s_.soundMaster->stopBGM();
}

void GameScene::_fukki() {
    if (s_.ad_fotter) s_.ad_fotter->_start();
    if (talkManager_) talkManager_->playLastBGM();
}
