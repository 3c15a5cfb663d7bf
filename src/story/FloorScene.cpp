#include "story/FloorScene.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/ScenePopups.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextIDs.hpp"
#include "story/HeaderManager.hpp"
#include "story/MapScroll.hpp"
#include "story/PhoneController.hpp"
#include "story/RecordViewController.hpp"
#include "story/ReviewRequest.hpp"
#include "story/StartKaigiController.hpp"
#include "system/AdFacade.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {
// The name under which the frame listener is added in _start and removed in _remove; both must use
// the same one.
const char* kFrame = "FloorScene::play_loop";
}

FloorScene::FloorScene(const SceneServices& services) : s_(services) {
    name = SceneNames::FloorScene;
    className = SceneNames::FloorScene;
}

FloorScene::~FloorScene() = default;

void FloorScene::findParts() {
    map_ = findAs<MapScroll>("mapScroll");
    if (!map_) pf::trace("FloorScene: no map mapScroll");
    popup_ = parts_.get<PopupView>("popupView");
    header_ = parts_.get<HeaderManager>("headerManager");
    p_.mapScroll = parts_.get<pf::DisplayObjectContainer>("mapScroll");
    p_.logAnime = parts_.get("logAnime");
    p_.talkAriaAnime = parts_.get("talkAriaAnime");
    p_.bodyText = parts_.get<pf::TextField>("talkAriaAnime.talkAria.bodyText");
    p_.nameText = parts_.get<pf::TextField>("talkAriaAnime.talkAria.nameText");
    p_.tweetButton = parts_.optional<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton");
    p_.talkAriaBackground = parts_.get("talkAriaAnime.talkAria.talkAriaBackground");
    p_.fadeInOutPop = parts_.get("fadeInOutPop");
    p_.startKaigiAnime = parts_.get("startKaigiAnime");
    p_.selectView = parts_.get("selectView");
    p_.phoneAnime = parts_.get("phoneAnime");
    p_.phoneView = parts_.optional("phoneAnime.phoneView");
    p_.settingViewAnime = parts_.get("settingViewAnime");
    p_.recordView = parts_.optional("recordPop.recordView");
    p_.startTitleView = parts_.get("startTitleView");
    p_.footerMC = parts_.get("footerMC");
    p_.finishButton = parts_.get("footerMC.finishButton");
    p_.recordButton = parts_.get<pf::DisplayObject>("footerMC.recordButton");
    p_.phoneButton = parts_.get<pf::DisplayObject>("footerMC.phoneButton");
    p_.phoneNewMark = parts_.get<pf::DisplayObject>("footerMC.phoneButton.newMark");
    p_.phoneIcon = parts_.get("footerMC.phoneButton.phone");
    p_.footerLog = parts_.get<pf::DisplayObject>("footerLog");
    p_.footerLogText1 = parts_.get<pf::TextField>("footerLog.footerLogText1");
    p_.footerLogText2 = parts_.get<pf::TextField>("footerLog.footerLogText2");
}

void FloorScene::fitDisplay() {
    if (s_.adManager) {
        if (InterAdFacade* ia = s_.adManager->interAd()) {
            ia->setSceneChangeOn(true);
            ia->setHouchiOn(true);
            ia->setChudanFukkiOn(true);
        }
    }
    if (map_) {
        map_->setup(s_);
        map_->visible = true;
    }
    for (const char* n : {"talkAriaAnime", "footerLog", "fadeInOutPop", "settingViewAnime", "noTouchView",
                          "startTitleView", "startKaigiAnime", "recordPop", "phoneAnime", "selectView", "logAnime"})
        if (auto* o = parts_.get<pf::DisplayObject>(n)) o->visible = false;
    dayCount = s_.foManager ? s_.foManager->getDayCount() : 0;
    const double shift = s_.marginY();
    header_->y -= shift;
    for (pf::DisplayObject* o : {static_cast<pf::DisplayObject*>(p_.talkAriaAnime), static_cast<pf::DisplayObject*>(p_.footerMC),
                                 p_.footerLog, static_cast<pf::DisplayObject*>(p_.phoneAnime)})
        o->y += shift;
    // The footer's two frames: all buttons, or the phone button alone.
    pf::MovieClip* footer = p_.footerMC;
    auto setButtons = [finish = p_.finishButton, record = p_.recordButton](bool on) {
        finish->mouseEnabled = on;
        record->mouseEnabled = on;
    };
    footer->addFrameScript(1, [setButtons, footer] {
        footer->stop();
        setButtons(true);
    });
    if (footer->totalFrames() >= 2) footer->addFrameScript(2, [setButtons] { setButtons(false); });
}

void FloorScene::_start() {
    findParts();
    fitDisplay();
    buildHeader();
    buildPopups();
    buildMap();
    buildTalk();
    buildControllers();
    if (s_.ad_fotter) s_.ad_fotter->_start();
    addEventListener(pf::ev::ENTER_FRAME, {this, kFrame}, [this](pf::Event& e) { play_loop(e); });
    registerTaps();
    showFloor();
    enter();
    startAllItemTutorial();
}

void FloorScene::buildHeader() {
    popup_->_init(this);
    header_->_ini(p_.logAnime, popup_, s_);
    header_->setTitleMC(true);
}

void FloorScene::buildMap() {
    if (map_) {
        map_->_ini();
        map_->onRoomFunction = [this] { startTalkManager(); };
    }
}

void FloorScene::buildTalk() {
    talk_ = std::make_unique<TalkManager>(p_.bodyText, p_.nameText, p_.tweetButton, s_.talk());
    fade_ = std::make_unique<FadeController>(p_.fadeInOutPop, this);
    talk_->fadeController = fade_.get();
    talk_->talkAriaAnime = p_.talkAriaAnime;
    talk_->popupView = popup_;
}

void FloorScene::buildControllers() {
    startKaigi_ = std::make_unique<StartKaigiController>(p_.startKaigiAnime, popup_, s_);
    if (s_.myClickManager) {
        select_ = std::make_unique<SelectController>(p_.selectView, p_.talkAriaBackground, *s_.myClickManager,
                                                     s_.soundMaster);
    }
    if (p_.phoneView) {
        phone_ = std::make_unique<PhoneController>(p_.phoneView, popup_, s_);
        phone_->selectCon = select_.get();
        phone_->parentTalkManager = talk_.get();
        phone_->parentTalkResultFunc = [this](int r) { onTalkResult(r); };
    }
}

void FloorScene::registerTaps() {
    ::registerTaps<FloorScene>(s_.myClickManager, parts_, this, alive_,
                               {{"talkAriaAnime.talkAria.talkAriaBackground", &FloorScene::onTalkAria, false},
                               {"footerMC.finishButton", &FloorScene::onFinishButton},
                               {"footerMC.recordButton", &FloorScene::onRecordButton},
                               {"footerMC.phoneButton", &FloorScene::onPhoneButton}});
    if (MyClickManager* clicks = s_.myClickManager) {
        for (const char* b : {"footerMC.finishButton", "footerMC.recordButton", "footerMC.phoneButton"})
            if (auto* c = parts_.optional<pf::DisplayObjectContainer>(b)) c->mouseChildren = false;
        if (dayCount == 5) {
            clicks->setClickFlg(p_.phoneButton, false);
            clicks->setDefaultMeido(p_.phoneButton, -0.5);
        }
    }
}

void FloorScene::showFloor() {
    if (map_) map_->initScroll();
    if (dayCount == 0) p_.finishButton->gotoAndPlay(1);
    setPhoneStatus();
    setMemberIcon();
    setFooterLog();
    if (dayCount == 1 || dayCount == 3) talk_->increaseLineEvent("1");
    else if (s_.foManager) s_.foManager->finishFirstLine();
}

void FloorScene::enter() {
    if (s_.foManager && s_.foManager->getStartingChapter(dayCount) < 2) {
        s_.foManager->setStartingChapter(dayCount, 2);
        titleCardShown_ = true;
        pf::MovieClip* card = p_.startTitleView;
        popup_->pushNewView(card);
        popup_->finishAnimationFunction = [this] { finishStartTitleViewAnime(); };
        if (auto* c = card->findAs<pf::MovieClip>("charaImage")) c->gotoAndStop(dayCount);
        if (auto* c = card->findAs<pf::MovieClip>("chapterTitle")) c->gotoAndStop(dayCount);
        if (s_.soundMaster) s_.soundMaster->playSE("limit");
    } else {
        finishStartTitleViewAnime();
    }
    if (map_) map_->noEnterTextFunc = [this] { startNoEnterRoomText(); };
    if (s_.soundMaster) s_.soundMaster->playBGM("floor");
}

void FloorScene::startAllItemTutorial() {
    // All-items tutorial. Not over the title card: the chat tutorial after the card would
    // take its talk away (a day whose only item is held from the start).
    if (dayCount == 1 && !titleCardShown_ && s_.foManager && s_.foManager->getAllItemTutorial() && haveAllItem()) {
        if (const Json* t = dayKey("Tutorial2")) {
            talk_->setTextObject(t);
            showTalkAria();
            onTalkResult(talk_->shouldNextTalk());
            s_.foManager->finishAllItemTutorial();
            if (auto f = makeOverlay("Focus2")) {
                f->alpha = 0.3;
                f->y = s_.marginY();
                focus2 = addChild(f);
            }
            popup_->pushNewView(p_.talkAriaAnime, false);
            p_.talkAriaAnime->gotoAndPlay("moveUpTalkAria");
            isTutorial2 = true;
            if (popup_) popup_->alpha = 0;
        }
    }
}

void FloorScene::buildPopups() {
    if (p_.recordView) record_ = std::make_unique<RecordViewController>(p_.recordView, popup_, s_);
    else pf::trace("FloorScene: no record view recordPop.recordView");
    setting_ = makeSettingController(s_, popup_, p_.settingViewAnime);
    header_->settingCon = setting_.get();
    ReviewRequest::Services rs;
    rs.library = s_.library;
    rs.clickManager = s_.myClickManager;
    if (s_.so) {
        rs.saveData = &s_.so->data;
        rs.flush = [so = s_.so] { so->flush(); };
    }
    rs.sinsaCheck = s_.adverts.sinsaCheck;
    rs.review = s_.review;
    review_ = std::make_unique<ReviewRequest>(this, popup_, std::move(rs));
}

// Items count from 1 and index 0 is not checked: a day with four entries needs items 1, 2 and 3. A
// day outside the list, or one that is not an array, gives false, while a day with nothing past
// index 0 gives true.
bool FloorScene::haveAllItem() {
    if (!s_.pro || !s_.foManager) return false;
    const Json& detail = s_.pro->itemDetail;
    if (!detail.is_array() || static_cast<std::size_t>(dayCount) >= detail.size()) return false;
    const Json& day = detail[static_cast<std::size_t>(dayCount)];
    if (!day.is_array()) return false;
    for (int i = 1; i < static_cast<int>(day.size()); ++i)
        if (s_.foManager->getItemInAll(dayCount, i) == 0) return false;
    return true;
}

// Finds a key in the current day's script. A missing key and a script that is not an object end
// alike, in a trace line and null. The result points into the script and is no copy.
const Json* FloorScene::dayKey(const char* key) const {
    if (!s_.pro) return nullptr;
    const Json& script = s_.pro->dayScript(dayCount);
    auto it = script.is_object() ? script.find(key) : script.end();
    if (it == script.end()) {
        pf::trace(std::string("FloorScene: day ") + std::to_string(dayCount) + " has no " + key);
        return nullptr;
    }
    return &*it;
}

// Turns an unknown class into a trace line and null, so a missing overlay drops the effect and
// lets the scene go on. Callers test the result before placing it.
pf::DisplayObjectPtr FloorScene::makeOverlay(const char* cls) {
    if (!s_.library) return nullptr;
    try {
        return s_.library->create(cls);
    } catch (const std::exception& e) {
        pf::trace(std::string("FloorScene: ") + e.what());
        return nullptr;
    }
}

// Takes the member itself by reference and clears it, because the removed object may be gone
// afterwards. Calling it again, or before an overlay exists, does nothing.
void FloorScene::removeOverlay(pf::DisplayObject*& o) {
    if (o && o->parent()) o->parent()->removeChild(o);
    o = nullptr;
}

void FloorScene::setNoTouch(bool noTouch) {
    for (pf::DisplayObjectContainer* o : {p_.mapScroll, static_cast<pf::DisplayObjectContainer*>(p_.footerMC)}) {
        o->mouseEnabled = !noTouch;
        o->mouseChildren = !noTouch;
    }
}

void FloorScene::showTalkAria() {
    p_.talkAriaAnime->visible = true;
}

void FloorScene::pushTalkAria() {
    popup_->pushNewView(p_.talkAriaAnime, false);
}

void FloorScene::finishStartTitleViewAnime() {
    if (s_.soundMaster) s_.soundMaster->stopSE("limit");
    if (popup_) popup_->popView();
    if (phone_ && phone_->isNewMessage()) {
        p_.phoneNewMark->visible = true;
        p_.phoneIcon->gotoAndPlay(1);
    }
    if (dayCount == 2 || dayCount == 4) {
        if (review_ && review_->isDue(dayCount)) {
            showReviewPop();
            return;
        }
    }
    if (dayCount == 5 && s_.foManager && s_.foManager->getDayEvent() == 1) {
        if (s_.pro) {
            s_.pro->roomNo = 15;
            s_.pro->charaBitInRoom = s_.pro->charaInRoom(5, 15, 1);
        }
        showTalkAria();
        pushTalkAria();
        talk_->setTextObject(dayKey("Tutorial"));
        onTalkResult(talk_->shouldNextTalk());
        return;
    }
    if (s_.foManager && s_.foManager->isFirstLine()) {
        if (auto f = makeOverlay("Focus")) {
            f->y = s_.marginY();
            phoneFocus = addChild(f);
        }
        popup_->pushNewView(p_.footerMC);
        p_.footerMC->gotoAndStop(2);
        isFirstLine = true;
    }
    if (dayCount == 1 && s_.foManager && s_.foManager->getLineTutorial()) {
        pushTalkAria();
        talk_->setTextObject(dayKey("Tutorial"));
        onTalkResult(talk_->shouldNextTalk());
    }
}

void FloorScene::showReviewPop() {
    if (review_) review_->showReviewPop(dayCount);
}

void FloorScene::play_loop(pf::Event&) {
    std::weak_ptr<pf::DisplayObject> alive = weak_from_this();
    if (map_) map_->play_loop();
    if (talk_) talk_->play_loop();
    if (alive.expired()) return;
    if (header_) header_->play_loop();
    if (popup_) popup_->play_loop();
    if (alive.expired()) return;
    if (startKaigi_) startKaigi_->play_loop();
    if (record_) record_->play_loop();
    if (phone_) phone_->play_loop();
}

void FloorScene::onTalkAria() {
    const int result = talk_->shouldNextTalk();
    onTalkResult(result);
    // The click answers a tap; a step the scene takes by itself stays silent.
    if (result != TALK_END && result != TALK_NEXT_EVENT && result != TALK_TEXT_COMPLETED && s_.soundMaster)
        s_.soundMaster->playSE("click");
    // The all-items focus goes at the first tap.
    if (isTutorial2) {
        isTutorial2 = false;
        removeOverlay(focus2);
        if (popup_) popup_->alpha = 1;
    }
}

void FloorScene::onTalkResult(int result) {
    if (result == TALK_END || result == TALK_NEXT_EVENT) {
        p_.talkAriaAnime->visible = false;
        setNoTouch(false);
        if (popup_) popup_->popView(false);
    }
}

void FloorScene::onFinishButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (!startKaigi_) return;
    // Must run before isItemList, which asks about the list gathered here. With items the meeting
    // view opens; with none the "NoItem" talk runs with map and footer locked.
    startKaigi_->setItemList();
    if (startKaigi_->isItemList()) {
        if (popup_) {
            popup_->pushNewView(startKaigi_->startKaigiAnime);
            popup_->finishAnimationFunction = [this] {
                if (startKaigi_) startKaigi_->finishShowView();
            };
        }
        startKaigi_->startShowView();
        return;
    }
    talk_->setTextObject(dayKey("NoItem"));
    showTalkAria();
    setNoTouch(true);
    onTalkResult(talk_->shouldNextTalk());
}

void FloorScene::onRecordButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (record_) record_->open();
}

void FloorScene::onPhoneButton() {
    if (s_.foManager && s_.foManager->isFirstLine()) {
        pf::MovieClip* footer = p_.footerMC;
        if (!popup_->viewQueue.empty() && popup_->viewQueue.back().get() == footer) popup_->popView();
        footer->gotoAndStop(1);
        footer->visible = true;
        removeOverlay(phoneFocus);
    }
    if (s_.foManager && s_.foManager->getLineTutorial()) s_.foManager->finishLineTutorial();
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (!phone_) return;
    phone_->finishCloseView = [this] { setFloorInfo(); };
    popup_->pushNewView(p_.phoneAnime);
    phone_->setLineTextObject();
    phone_->setCellInfo();
}

// The refresh happens at each close of the chat, but the talk below only after the first one:
// isFirstLine is cleared before the talk starts, so it runs once.
void FloorScene::setFloorInfo() {
    setPhoneStatus();
    setFooterLog();
    if (!isFirstLine) return;
    isFirstLine = false;
    showTalkAria();
    pushTalkAria();
    // Goes on with whatever the chat handed over; with nothing handed over the step ends
    // at once and the talk area goes away again.
    onTalkResult(talk_->shouldNextTalk());
}

void FloorScene::startNoEnterRoomText() {
    const int event = s_.foManager ? s_.foManager->getDayEvent() : 1;
    const Json* list = nullptr;
    if (event == 7 || event == 8) {
        const Json* noEnter = dayKey("NoEnter");
        // Event 7 uses the first "NoEnter" entry and event 8 the second; other events take the
        // "StaffRoom" talk. If the entry is missing, list stays null and no talk starts.
        const std::size_t i = event == 7 ? 0 : 1;
        if (noEnter && noEnter->is_array() && noEnter->size() > i) list = &(*noEnter)[i];
        else pf::trace("FloorScene: day " + std::to_string(dayCount) + " has no closed-room talk " + std::to_string(i));
    } else {
        list = dayKey("StaffRoom");
    }
    if (!list) return;
    talk_->setTextObject(list);
    showTalkAria();
    onTalkResult(talk_->shouldNextTalk());
}

// Installed as the map's room callback. The talk comes from the "Floor" entry of ObjectDayCount0,
// and when that is missing the call ends quietly with touch still on.
void FloorScene::startTalkManager() {
    if (!s_.pro) return;
    const Json& op = s_.pro->ObjectDayCount0;
    auto it = op.is_object() ? op.find("Floor") : op.end();
    if (it == op.end()) return;
    talk_->setTextObject(&*it);
    showTalkAria();
    setNoTouch(true);
    onTalkResult(talk_->shouldNextTalk());
}

void FloorScene::setFooterLog() {
    const int event = s_.foManager ? s_.foManager->getDayEvent() : 1;
    const std::string text = DayScript::of(s_.pro, dayCount, "FloorScene").eventText(event);
    pf::DisplayObject* log = p_.footerLog;
    if (text.empty()) {
        log->visible = false;
        return;
    }
    for (pf::TextField* t : {p_.footerLogText1, p_.footerLogText2}) t->setText(text);
    log->visible = true;
    log->mouseEnabled = false;
    if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(log)) c->mouseChildren = false;
}

// The icons and room buttons are the map's own parts, in the area it scrolls.
void FloorScene::setMemberIcon() {
    if (!map_ || !map_->mapAria) return;
    pf::MovieClip* area = map_->mapAria;
    for (int i = 1; i <= MapScroll::ICON_COUNT; ++i)
        if (auto* icon = area->find("icon" + std::to_string(i))) {
            icon->visible = false;
            icon->mouseEnabled = false;
        }
    const Json* rooms = dayKey("CharaInRoom");
    if (!rooms || !rooms->is_array()) return;
    const DayScript day = DayScript::of(s_.pro, dayCount, "FloorScene");
    const int event = s_.foManager ? s_.foManager->getDayEvent() : 1;
    for (int i = 0; i < MapScroll::ROOM_COUNT && static_cast<std::size_t>(i) < rooms->size(); ++i) {
        const int bits = day.membersInRoom(i, event);
        if (bits <= 0) continue;
        auto* button = area->find("roomButton" + std::to_string(i));
        if (!button) continue;
        int counter = 0;
        for (int n = 0; n < 8; ++n) {
            if (!(bits & (1 << n))) continue;
            // Only seven members have an icon; a ninth character shows none.
            auto* icon = n < MapScroll::ICON_COUNT ? area->find("icon" + std::to_string(n + 1)) : nullptr;
            if (icon) {
                icon->visible = true;
                icon->x = button->x + 40 * counter;
                icon->y = button->y - 30;
            }
            ++counter;
        }
    }
}

void FloorScene::setPhoneStatus() {
    const bool mark = phone_ && (phone_->isNewMessage() || phone_->isUnreadMessage());
    p_.phoneNewMark->visible = mark;
    if (mark) p_.phoneIcon->gotoAndPlay(1);
    else p_.phoneIcon->gotoAndStop(1);
    setMemberIcon();
}

void FloorScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    // The owner and name have to match those given in _start. The click handlers need no names
    // here, as they are removed together by their owner.
    removeEventListener(pf::ev::ENTER_FRAME, {this, kFrame});
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

void FloorScene::_taiki() {
    if (s_.soundMaster) s_.soundMaster->stopBGM();
}

// Counterpart of _taiki: the music stopped there starts again from here, along with the footer
// advert. The listeners are untouched by both, so nothing has to be registered again.
void FloorScene::_fukki() {
    if (s_.ad_fotter) s_.ad_fotter->_start();
    if (s_.soundMaster) s_.soundMaster->playBGM("floor");
}
