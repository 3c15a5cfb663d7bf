#include "story/RoomScene.hpp"

#include <cmath>
#include <optional>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/BackgroundCharacterController.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/ScenePopups.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "story/HeaderManager.hpp"
#include "story/NextStoryViewController.hpp"
#include "story/RecordViewController.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "story/PhoneController.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {
const Json& emptyObject() {
    static const Json e = Json::object();
    return e;
}
bool isEndResult(int r) { return r == TALK_END || r >= TALK_GET_ITEM; }
// A placeholder hotspot is a captioned box: it shows the object the story names there.
void captionSpot(pf::DisplayObjectContainer& spot, const std::string& name) {
    for (int i = 0; i < spot.numChildren(); ++i)
        if (auto* box = dynamic_cast<pf::Placeholder*>(spot.getChildAt(i))) {
            box->caption = name;
            return;
        }
}
}  // namespace
using ScriptValue::element;
using ScriptValue::member;

// Only stores the services and prepares the part lookup. The clips, controllers and listeners are
// set up in _start, so the other methods must not run before it.
RoomScene::RoomScene(const SceneServices& services) : s_(services), parts_(this, "RoomScene") {
    name = "RoomScene";
}

// Defaulted here rather than inline because destroying a unique_ptr needs the complete controller
// type, which the includes above supply.
RoomScene::~RoomScene() = default;

// --- construction -----------------------------------------------------------------------

void RoomScene::_start() {
    if (started_) return;
    started_ = true;
    // Construction: the layout's parts exist once the library has filled the scene.
    const bool layoutMissing = !parts_.optional("backAnime") || !parts_.optional("talkAriaAnime");
    findParts();
    buildPopups();
    fitDisplay();
    const bool entryMissing = readRoomScript();
    buildControllers();
    handTalkPresenters();
    buildPhone();
    furnishRoom();
    registerTaps();
    enter(entryMissing, layoutMissing);
}

void RoomScene::findParts() {
    backAnime_ = parts_.get("backAnime");
    talkAriaAnime_ = parts_.get("talkAriaAnime");
    titleAnime_ = parts_.get("titleAnime");
    titleText_ = parts_.get<pf::TextField>("titleAnime.titleForRoom.titleText");
    footer_ = parts_.get<pf::DisplayObjectContainer>("footer");
    showItemView_ = parts_.get("showItemView");
    usingItemView_ = parts_.get("usingItemView");
    noTouchView_ = parts_.get("noTouchView");
    skipButton_ = parts_.get("skipButton");
    popupView_ = parts_.get<PopupView>("popupView");
    headerMC_ = parts_.get<HeaderManager>("headerMC");
    getItem_.findParts(parts_);
    showItemImage_ = parts_.get<pf::DisplayObjectContainer>("showItemView.itemAria.image");
    backImage_ = parts_.get<pf::DisplayObjectContainer>("backAnime.image");
    goFloorButton_ = parts_.get<pf::DisplayObject>("footer.goFloorButton");
    phoneButton_ = parts_.get<pf::DisplayObjectContainer>("footer.phoneButton");
    phoneNewMark_ = phoneButton_->getChildByName("newMark");
    phoneIcon_ = dynamic_cast<pf::MovieClip*>(phoneButton_->getChildByName("phone"));
    footerBack_ = parts_.get<pf::DisplayObject>("footer.back");
    footerRecordButton_ = parts_.get<pf::DisplayObject>("footer.recordButton");
    logAnime_ = parts_.get("logAnime");
    recordView_ = parts_.optional("recordPop.recordView");
    settingViewAnime_ = parts_.optional("settingViewAnime");
    bodyText_ = parts_.get<pf::TextField>("talkAriaAnime.talkAria.bodyText");
    nameText_ = parts_.get<pf::TextField>("talkAriaAnime.talkAria.nameText");
    tweetButton_ = parts_.optional<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton");
    fadeInOutPop_ = parts_.get("fadeInOutPop");
    charaAnime_ = parts_.get("charaAnime");
    selectView_ = parts_.get("selectView");
    skipView_ = parts_.get("skipView");
    nextStoryAnime_ = parts_.get("nextStoryAnime");
    emptyRoomAnime_ = parts_.get("emptyRoomAnime");
    phoneAnime_ = parts_.optional("phoneAnime");
    phoneView_ = phoneAnime_ ? phoneAnime_->findAs<pf::MovieClip>("phoneView") : nullptr;
}

void RoomScene::buildPopups() {
    Pro* pro = s_.pro;
    MyFileObjectManager* fo = s_.foManager;

    headerMC_->_ini(logAnime_, popupView_, s_);
    if (recordView_) record_ = std::make_unique<RecordViewController>(recordView_, popupView_, s_);
    setting_ = makeSettingController(s_, popupView_, settingViewAnime_);
    headerMC_->settingCon = setting_.get();
    roomNo = pro ? pro->roomNo : 0;
    dayCount = fo ? fo->getDayCount() : 0;
}

void RoomScene::fitDisplay() {
    for (const char* p : {"talkAriaAnime", "noTouchView", "showItemView", "getItemView", "popupView", "selectView",
                          "charaAnime", "nextStoryAnime", "emptyRoomAnime", "logAnime", "skipButton", "skipView"})
        parts_.get<pf::DisplayObject>(p)->visible = false;
    for (const char* p : {"settingViewAnime", "recordPop", "phoneAnime", "fadeInOutPop"})
        if (auto* o = parts_.optional<pf::DisplayObject>(p)) o->visible = false;
    footerBack_->mouseEnabled = false;
    usingItemView_->mouseEnabled = false;
    usingItemView_->mouseChildren = false;
    if (dayCount == 0) {
        phoneButton_->visible = false;
        footerRecordButton_->visible = false;
        headerMC_->visible = false;
    }
    popupView_->_init(this);
    const int shift = s_.marginY();
    headerMC_->y -= shift;
    titleAnime_->y -= shift;
    // The get-item popup keeps its place, between the raised header and the lowered footer:
    // moved down too, its plate would leave the top of the room's name peeking out above it.
    talkAriaAnime_->y += shift;
    footer_->y += shift;
    skipButton_->y += shift;
    if (phoneAnime_) phoneAnime_->y += shift;
    // The room's popups may start any rectangle: have their pages ready (or fresh) by then.
    for (AdUnitFacade* unit : {s_.ad_rectan_360, s_.ad_rectan_420, s_.ad_rectan_450, s_.ad_rectan_540, s_.ad_rectan_600})
        if (unit) unit->_reload_sec_over();
}

bool RoomScene::readRoomScript() {
    Pro* pro = s_.pro;
    roomTextObject = DayScript::of(pro, dayCount, "RoomScene").room(roomNo);
    const bool entryMissing = !roomTextObject;
    if (entryMissing) roomTextObject = &emptyObject();
    return entryMissing;
}

void RoomScene::buildControllers() {
    talk_ = std::make_unique<TalkManager>(bodyText_, nameText_, tweetButton_, s_.talk());
    backController_ = std::make_unique<AnimationController>(this, backAnime_);
    fadeController_ = std::make_unique<FadeController>(fadeInOutPop_, this);
    if (s_.library) charaController_ = std::make_unique<CharacterController>(charaAnime_, this, *s_.library);
    if (s_.myClickManager)
        selectController_ = std::make_unique<SelectController>(selectView_, talkAriaAnime_,
                                                               *s_.myClickManager, s_.soundMaster);
    skipButtonController_ = std::make_unique<AnimationController>(this, skipButton_);
    skipViewController_ = std::make_unique<SkipViewController>(
        popupView_, skipView_, s_.myClickManager,
        SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    NextStoryViewController::Services ns{s_.myClickManager, s_.soundMaster, s_.adverts.sinsaCheck, s_.marginY(),
                                         s_.ad_rectan_420};
    nextStoryView_ = std::make_unique<NextStoryViewController>(nextStoryAnime_, popupView_, ns);
    emptyRoomView_ = std::make_unique<NextStoryViewController>(emptyRoomAnime_, popupView_, ns);
}

void RoomScene::handTalkPresenters() {
    TalkManager& t = *talk_;
    t.talkAriaAnime = talkAriaAnime_;
    t.backgroundAnime = backAnime_;
    t.showItemViewFunc = guarded(alive_, [this](const std::string& c) { startShowItem(c); });
    t.closeItemViewFunc = guarded(alive_, [this] { closeShowItem(); });
    t.titleAnime = titleAnime_;
    t.backgroundController = backController_.get();
    t.charaController = charaController_.get();
    t.selectController = selectController_.get();
    t.selectObjectArray = member(roomTextObject, "Selects");
    t.finishFinalAnimation = guarded(alive_, [this] { finishFinalAnimation(); });
    t.fadeController = fadeController_.get();
    t.usingItemView = usingItemView_;
    t.skipButtonController = skipButtonController_.get();
    t.skipViewController = skipViewController_.get();
    t.popupView = popupView_;
    t.startPhoneFunc = guarded(alive_, [this](int n) { startShowPhone(n); });
    t.interceptFunc = guarded(alive_, [this](const std::string& item) { startShowGetItem(item); });
}

void RoomScene::buildPhone() {
    if (phoneView_) {
        phone_ = std::make_unique<PhoneController>(phoneView_, popupView_, s_);
        phone_->parentTalkManager = talk_.get();
        phone_->selectCon = selectController_.get();
        // The scene ticks the shared choice view; a second tick would halve a timed choice.
        phone_->tickSelectCon = false;
        // A hand-over that closes the phone steps the room's talk; the room acts on it.
        phone_->parentTalkResultFunc = guarded(alive_, [this](int r) { finishTalk(r); });
    }
}

void RoomScene::furnishRoom() {
    setBackgroundImageInRoom();
    frameListener_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event& e) { play_loop(e); });
    setItemInRoom();
    setCharaInRoom();
    setPhoneStatus();
}

void RoomScene::registerTaps() {
    ::registerTaps<RoomScene>(s_.myClickManager, parts_, this, alive_,
                              {{"footer.goFloorButton", &RoomScene::onGoFloorButton},
                              {"footer.recordButton", &RoomScene::onRecordButton},
                              {"footer.phoneButton", &RoomScene::onPhoneButton},
                              {"talkAriaAnime.talkAria.talkAriaBackground", &RoomScene::onTextAria, false},
                              {"getItemView.closeButton", &RoomScene::onCloseButtonForGetItem},
                              {"getItemView.tweetButton", &RoomScene::onTweetButtonForItem},
                              {"skipButton", &RoomScene::onSkipButton}});
    MyClickManager* cm = s_.myClickManager;
    if (dayCount == 5 && cm) {
        cm->setClickFlg(phoneButton_, false);
        cm->setDefaultMeido(phoneButton_, -0.5);
    }
    if (pf::MovieClip* layer = itemLayer()) {
        for (int i = 1; i < 10; ++i) {
            auto* spot = dynamic_cast<pf::DisplayObjectContainer*>(layer->getChildByName("item" + std::to_string(i)));
            if (!spot) break;
            spot->mouseChildren = false;
            if (const std::string n = s_.pro ? s_.pro->spotName(dayCount, roomNo, i) : ""; !n.empty()) captionSpot(*spot, n);
            register_(spot, [this, i] { onItem(i); }, false);
            if (cm) cm->setKey(spot, i);
            noTouchMC.push_back(spot);
        }
    }
    if (auto* charas = picture_ ? dynamic_cast<pf::DisplayObjectContainer*>(picture_->getChildByName("charas")) : nullptr)
        register_(charas, [this] { onChara(); }, false);
    noTouchMC.push_back(footer_);
}

void RoomScene::enter(bool entryMissing, bool layoutMissing) {
    MyFileObjectManager* fo = s_.foManager;
    setTitleText();

    const Json* start = member(roomTextObject, "Start");
    if (start && talk_->checkAssignTalkObject(start)) {
        noTouchView_->visible = false;
        if (backgroundCharacterController_) backgroundCharacterController_->visibleCharacter(false);
        startTalkAriaAnimation("startFadeIn");
    }
    if (s_.soundMaster) {
        s_.soundMaster->playBGM("room");
        if (dayCount == 4 && roomNo == 8 && fo && (fo->getDayEvent() == 16 || fo->getDayEvent() == 17))
            s_.soundMaster->playBGM("kakuzail");
    }
    headerMC_->setTitleMC(true);
    if (s_.ad_fotter && s_.adverts.sinsaCheck && s_.adverts.sinsaCheck()) s_.ad_fotter->_start();
    // A room the day's script or the layout does not know cannot be played: back where the
    // player came from.
    if (layoutMissing) pf::trace("RoomScene: the room's layout is missing; leaving the room");
    if ((entryMissing || layoutMissing) && s_.sceneController)
        s_.sceneController->toScene(dayCount == 0 ? SceneNames::TitleScene : SceneNames::FloorScene);
}

void RoomScene::playSE(const char* n) {
    if (s_.soundMaster) s_.soundMaster->playSE(n);
}

// Null when there is no picture, when the picture has no itemList, or when that child is not a
// MovieClip. Callers treat each case as a room without items.
pf::MovieClip* RoomScene::itemLayer() const {
    return picture_ ? dynamic_cast<pf::MovieClip*>(picture_->getChildByName("itemList")) : nullptr;
}

const Json* RoomScene::entryList(const char* key) const { return member(roomTextObject, key); }

// --- frame --------------------------------------------------------------------------------

void RoomScene::play_loop(pf::Event&) {
    // A frame event that still arrives after _remove must not drive the controllers of a scene
    // that has been left.
    if (removed_) return;
    headerMC_->play_loop();
    talk_->play_loop();
    // This is the one tick per frame for the choice view, which the phone shares. The other tested
    // members are optional or created later; those ticked without a test are set in _start.
    if (selectController_) selectController_->play_loop();
    popupView_->play_loop();
    if (phone_) phone_->play_loop();
    if (record_) record_->play_loop();
    if (tempAnimation_) tempAnimation_->play_loop();
    if (backgroundCharacterController_) backgroundCharacterController_->play_loop();
    if (charaController_) charaController_->play_loop();
    fadeController_->play_loop();
    skipButtonController_->play_loop();
    backController_->play_loop();
    nextStoryView_->play_loop();
    emptyRoomView_->play_loop();
    // The end of the talk area's animation is found by polling, since no callback is set for it.
    // Until then talk_ stays disabled, as startTalkAriaAnimation left it.
    if (isAnimationTalkAria && !talkAriaAnime_->isPlaying()) {
        isAnimationTalkAria = false;
        talk_->isEnabled = true;
        noTouchView_->visible = false;
        if (autoTalk) {
            // Cleared before the step below, so a step that starts another fade-in can set it
            // again without having it wiped here.
            autoTalk = false;
            backAnime_->gotoAndPlay("scaleUp");
            stepAndActOnEnd();
        }
    }
}

void RoomScene::stepAndActOnEnd() {
    const int r = talk_->shouldNextTalk();
    // The first line after a zoom-in plays without the click; an end reached here is not lost.
    if (isEndResult(r)) finishTalk(r);
}

// --- taps -----------------------------------------------------------------------------------

void RoomScene::onTextAria() {
    titleAnime_->visible = false;
    finishTalk(talk_->shouldNextTalk());
}

void RoomScene::onGoFloorButton() {
    playSE("walk");
    if (dayCount == 0 && hotspotsUnread) {
        // No hotspot to finish the tutorial with: its closing talk, then on to day 1.
        talk_->setTextObject(element(entryList("Chara"), 0));
        talk_->lastMultiEventNo = 0;
        finishTutorial |= 7;
        startScaleUp();
        return;
    }
    if (dayCount == 0) {
        const Json* back = s_.pro ? member(&s_.pro->ObjectDayCount0, "Back") : nullptr;
        talk_->setTextObject(back);
        talk_->lastMultiEventNo = 0;
        startScaleUp();
        return;
    }
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::FloorScene);
}

void RoomScene::onRecordButton() {
    playSE("click");
    if (!record_) return pf::trace("RoomScene: this room has no record view");
    record_->open();
}

void RoomScene::onPhoneButton() {
    playSE("click");
    if (!phone_) return pf::trace("RoomScene: this room has no phone");
    popupView_->pushNewView(phoneAnime_, true);
    phone_->setLineTextObject();
    phone_->setCellInfo();
    phone_->finishCloseView = guarded(alive_, [this] { setPhoneStatus(); });
}

void RoomScene::onItem(int key) {
    playSE("decision");
    // Remembered until saveGettingItem, which files the found item under this hotspot's slot.
    selectItemNo = key;
    if (backgroundCharacterController_) backgroundCharacterController_->startFadeOutAnimation();
    const Json* lists = entryList("Item");
    // While characters are in the room, each hotspot uses list 0 instead of its own. Tapping
    // hotspot 3 in an empty room plays Item[3]; with someone there it plays Item[0].
    const Json* list = element(lists, isChara ? 0 : key);
    if (!list) pf::trace("RoomScene: room " + std::to_string(roomNo) + " has no talk for hotspot " + std::to_string(key));
    talk_->setTextObject(list);
    // Clears the part number of an earlier talk, which storyText would otherwise append to the
    // next story title.
    talk_->lastMultiEventNo = 0;
    startScaleUp();
    // Only the tutorial's two hotspots count toward it: other numbers would collide with the
    // bit that marks the closing talk.
    if (dayCount == 0 && (key == 1 || key == 2)) finishTutorial |= key;
}

void RoomScene::onChara() {
    playSE("decision");
    // Hands over the whole Chara list, whereas the tutorial's closing talk in startScaleDown picks
    // only its first element.
    talk_->setTextObject(entryList("Chara"));
    talk_->lastMultiEventNo = 0;
    startScaleUp();
    if (backgroundCharacterController_) backgroundCharacterController_->startFadeOutAnimation();
}

void RoomScene::onSkipButton() {
    playSE("click");
    talk_->toggleSkip();
    talk_->finishSkipTalkFunc = guarded(alive_, [this](int code) { finishTalk(code); });
}

void RoomScene::onTweetButtonForItem() {
    if (!s_.adverts.sendForImage) return;
    pf::BitmapDataPtr picture;
    if (s_.library && s_.library->has("SNSImage0")) picture = s_.library->bitmapData("SNSImage0");
    s_.adverts.sendForImage(getItem_.title->text() + ":" + getItem_.detail->text(), picture);
}

// --- zoom -------------------------------------------------------------------------------------

void RoomScene::startScaleUp() {
    backController_->finishFunc = guarded(alive_, [this] { finishBigBack(); });
    backController_->startAnimation("scaleUp");
    noTouchView_->visible = true;
    for (auto* o : noTouchMC) o->visible = false;
    backAnime_->mouseEnabled = false;
    backAnime_->mouseChildren = false;
    if (roomNo == 6 && picture_)
        if (auto* oba = dynamic_cast<pf::MovieClip*>(picture_->getChildByName("oba"))) oba->gotoAndPlay("FadeOutOba");
    titleAnime_->visible = false;
}

void RoomScene::finishBigBack() {
    noTouchView_->visible = false;
    talkAriaAnime_->visible = true;
    stepAndActOnEnd();
}

// Plays an animation of the talk area with the talk locked; play_loop unlocks it when the clip
// stops. Only the startFadeIn label also asks for the zoom and first line to follow on their own.
void RoomScene::startTalkAriaAnimation(const std::string& label) {
    talkAriaAnime_->visible = true;
    talkAriaAnime_->gotoAndPlay(label);
    talk_->isEnabled = false;
    isAnimationTalkAria = true;
    if (label == "startFadeIn") autoTalk = true;
    for (auto* o : noTouchMC) o->visible = false;
}

void RoomScene::startScaleDown() {
    skipButton_->visible = false;
    if (dayCount == 0 && finishTutorial == 3) {
        showItemView_->visible = false;
        talkAriaAnime_->visible = true;
        talk_->setTextObject(element(entryList("Chara"), 0));
        finishTutorial |= 4;
        stepAndActOnEnd();
        return;
    }
    if (talk_->isReload) {
        talk_->isReload = false;
        if (s_.sceneController) s_.sceneController->toScene(SceneNames::RoomScene, false);
        return;
    }
    if (talk_->isExitRoom) {
        talk_->isExitRoom = false;
        if (s_.sceneController) s_.sceneController->toScene(SceneNames::FloorScene);
        return;
    }
    talkAriaAnime_->visible = false;
    backController_->finishFunc = guarded(alive_, [this] { finishSmallBack(); });
    backController_->startAnimation("scaleDown");
    noTouchView_->visible = true;
    showItemView_->visible = false;
    if (charaController_) charaController_->finishTalk();
    if (backgroundCharacterController_) backgroundCharacterController_->startFadeInAnimation();
    if (roomNo == 6 && picture_)
        if (auto* oba = dynamic_cast<pf::MovieClip*>(picture_->getChildByName("oba"))) oba->gotoAndPlay("FadeInOba");
    backAnime_->mouseEnabled = true;
    backAnime_->mouseChildren = true;
    titleAnime_->visible = true;
}

void RoomScene::finishSmallBack() {
    noTouchView_->visible = false;
    // The order matters: this shows every hotspot, also those already emptied, and setItemInRoom
    // then hides the found ones again.
    for (auto* o : noTouchMC) o->visible = true;
    setItemInRoom();
}

// --- results ---------------------------------------------------------------------------------

void RoomScene::finishTalk(int code) {
    MyFileObjectManager* fo = s_.foManager;
    switch (code) {
        case TALK_TEXT_SHOWN:
            playSE("click");
            break;
        case TALK_END:
            // An item shown mid-talk with no item left for the end is still saved.
            if (!gettingItemArray.empty()) saveGettingItem();
            if (finishTutorial & 4) {
                if (fo) {
                    fo->setDayCount(1);
                    fo->setOP(2);
                }
                if (s_.sceneController) s_.sceneController->toScene(SceneNames::StartScene);
            }
            startScaleDown();
            break;
        case TALK_GET_ITEM:
            startShowGetItem(talk_->gettingItemNo);
            saveGettingItem();
            break;
        case TALK_NEXT_EVENT: {
            talkAriaAnime_->visible = false;
            nextStoryView_->startShowAnimation(storyText());
            nextStoryView_->finishCloseFunc = guarded(alive_, [this] { startScaleDown(); });
            break;
        }
        case TALK_EMPTY_ROOM: {
            talkAriaAnime_->visible = false;
            emptyRoomView_->startShowAnimation();
            emptyRoomView_->finishCloseFunc = guarded(alive_, [this] { reloadRoom(); });
            break;
        }
        case TALK_TRUE_ITEM:
            startShowGetItem(talk_->gettingItemNo);
            setGettingTrueItem();
            break;
        default:
            break;
    }
    if (s_.so) s_.so->flush();
}

std::string RoomScene::storyText() {
    MyFileObjectManager* fo = s_.foManager;
    int event = fo ? fo->getDayEvent() : 0;
    if (fo && fo->getMultiEvent() > 0) ++event;
    std::string text = DayScript::of(s_.pro, dayCount, "RoomScene").eventText(event);
    if (talk_->lastMultiEventNo > 0) {
        const int part = talk_->lastMultiEventNo;
        text += (s_.pro ? s_.pro->sonoText() : std::string(Pro::sono)) + std::to_string(part == 8 ? 3 : part);
        talk_->lastMultiEventNo = 0;
    }
    return text;
}

// --- items -------------------------------------------------------------------------------------

RoomScene::ItemRef RoomScene::itemOf(const std::string& itemString) const {
    ItemRef ref;
    auto args = ScriptValue::splitArgs(itemString);
    if (args.empty()) return ref;
    auto n = ScriptValue::leadingInt(args[0]);
    if (!n) return ref;
    ref.n = *n;
    if (args.size() > 1) {
        ref.versioned = true;
        ref.v = ScriptValue::toInt(ScriptValue::leadingInt(args[1]));
    }
    const Json* days = s_.pro ? &s_.pro->itemDetail : nullptr;
    const Json* rec = element(element(days, dayCount), ref.n);
    if (ref.versioned) rec = element(rec, ref.v);
    if (rec && rec->is_object() && !rec->empty()) ref.record = rec;
    return ref;
}

void RoomScene::startShowGetItem(const std::string& itemString) {
    ItemRef item = itemOf(itemString);
    showItemView_->visible = false;
    talkAriaAnime_->visible = false;
    if (!item.record) {
        // An item string that names no item of the day shows nothing and saves nothing; the
        // talk goes on (mid-talk) or the room zooms out.
        pf::trace("RoomScene: no item \"" + itemString + "\" on day " + std::to_string(dayCount));
        if (talk_->isInterceptItem) {
            // Mid-talk: the talk area comes back and the next tap goes on.
            talk_->isInterceptItem = false;
            talkAriaAnime_->visible = true;
        } else {
            startScaleDown();
        }
        return;
    }
    popupView_->finishAnimationFunction = guarded(alive_, [this] { finishShowGetItem(); });
    getItemSinsa_ = getItem_.open(*popupView_, item.record, s_);
    gettingItemArray.push_back(itemString);
}

void RoomScene::finishShowGetItem() { getItem_.opened(s_, getItemSinsa_); }

void RoomScene::onCloseButtonForGetItem() {
    getItem_.close(*popupView_, s_);
    if (talk_->isInterceptItem) {
        talkAriaAnime_->visible = true;
        talk_->isInterceptItem = false;
        stepAndActOnEnd();
        return;
    }
    popupView_->finishAnimationFunction = guarded(alive_, [this] { finishCloseGetItem(); });
}

void RoomScene::finishCloseGetItem() {
    getItem_.view->visible = false;
    startScaleDown();
}

// Writes the queued items to the save, then empties the queue. Items found through one hotspot
// share its slot number, and without a save service the queue is dropped unsaved.
void RoomScene::saveGettingItem() {
    if (gettingItemArray.empty()) return;
    MyFileObjectManager* fo = s_.foManager;
    for (const std::string& s : gettingItemArray) {
        ItemRef item = itemOf(s);
        if (!item.record || !fo) continue;
        // The value combines flags that setItemInRoom reads back: 1 for found, 2 when the record
        // has a Hidden text, plus 8 for a versioned item. A versioned item with Hidden text gives
        // 10, in which bit 2 is set, so its picture is removed along with the hotspot; 9 removes
        // the hotspot only.
        int value = ScriptValue::text(*item.record, "Hidden").value_or("").empty() ? 1 : 2;
        if (item.versioned) value += 8;
        fo->setItem(dayCount, roomNo, selectItemNo, item.n, value);
        fo->setItemVersion(dayCount, item.n, item.versioned ? item.v : 0);
    }
    gettingItemArray.clear();
    // Back to 0, a slot that setItemInRoom does not look at, so an item from a talk not started by
    // a hotspot cannot hide one of them.
    selectItemNo = 0;
    setItemInRoom();
}

void RoomScene::setGettingTrueItem() {
    if (!gettingItemArray.empty()) {
        if (s_.foManager)
            s_.foManager->setTrueItem(ScriptValue::toInt(ScriptValue::leadingInt(gettingItemArray.front())) - 10);
        gettingItemArray.clear();
    }
    setItemInRoom();
}

void RoomScene::startShowItem(const std::string& className) {
    showItemView_->visible = true;
    showItemView_->gotoAndPlay(2);
    replacePicture(showItemImage_, s_.library, className, "RoomScene");
}

void RoomScene::closeShowItem() { showItemView_->visible = false; }

void RoomScene::finishFinalAnimation() {
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::StartScene);
}

void RoomScene::startShowPhone(int chatNo) {
    if (!phone_) return pf::trace("RoomScene: no phone for chat " + std::to_string(chatNo) + " here; the talk goes on");
    popupView_->popView(false);
    popupView_->pushNewView(phoneAnime_, true);
    phone_->setEnableBack(false);
    phone_->setLineTextObjectWithNumber(chatNo);
    talkAriaAnime_->visible = false;
    MyFileObjectManager* fo = s_.foManager;
    const int event = fo ? fo->getDayEvent() : 0;
    const bool hidePreview = (dayCount == 3 && event == 6) || (dayCount == 4 && event == 10);
    // The chat list's first cell: the phone's own part, filled in by the phone.
    if (auto* cell = phone_->phoneView->findAs<pf::DisplayObjectContainer>("cell1")) {
        for (const char* n : {"lastText", "newMessage"})
            if (auto* o = cell->getChildByName(n)) o->visible = !hidePreview;
    }
    if (dayCount == 5 && event == 1) {
        popupView_->finishAnimationFunction = guarded(alive_, [this] { startClose2PhoneView(); });
        goFloorButton_->visible = true;
        return;
    }
    // When the player closes this phone, the room's talk goes on from the command that
    // opened it (with whatever a chat handed over); without this the talk area would stay
    // hidden with nothing left to tap.
    phone_->finishCloseView = guarded(alive_, [this] {
        setPhoneStatus();
        talkAriaAnime_->visible = true;
        finishTalk(talk_->shouldNextTalk());
    });
}

void RoomScene::startClose2PhoneView() {
    playSE("bookTouch");
    auto finish = guarded(alive_, [this] { finishClose2PhoneView(); });
    if (talk_->getSkip()) {
        talk_->cancelSkip();
        popupView_->popView(false);
        tempAnimation_ = std::make_unique<AnimationController>(this, phoneAnime_);
        tempAnimation_->finishFunc = finish;
        tempAnimation_->startAnimation("closePhone2");
        talk_->startSkip();
        talk_->finishSkipTalkFunc = guarded(alive_, [this](int code) { finishTalk(code); });
        return;
    }
    phoneAnime_->gotoAndStop("closePhone2");
    popupView_->popView(true);
    popupView_->finishAnimationFunction = finish;
}

void RoomScene::finishClose2PhoneView() {
    phoneAnime_->visible = false;
    // The phone hid the talk area; the talk goes on with a line the player must be able to
    // see and tap, as after a phone the player closes.
    talkAriaAnime_->visible = true;
    talk_->isEnabled = true;
    talk_->shouldNextTalk();
    // Dropped after this frame's tick: the call may come from inside it.
    if (tempAnimation_) tempAnimation_->finishFunc = nullptr;
}

// --- room state --------------------------------------------------------------------------------

void RoomScene::setTitleText() {
    // A room number outside the name table gives an empty title instead of reading past the array.
    const std::string text = roomNo >= 0 && roomNo < static_cast<int>(Pro::roomNameArray.size())
                                 ? std::string(Pro::roomNameArray[static_cast<std::size_t>(roomNo)])
                                 : "";
    titleText_->setText(text);
}

void RoomScene::setPhoneStatus() {
    const bool mark = phone_ && (phone_->isNewMessage() || phone_->isUnreadMessage());
    if (phoneNewMark_) phoneNewMark_->visible = mark;
    if (phoneIcon_) {
        if (mark) phoneIcon_->gotoAndPlay(1);
        else phoneIcon_->gotoAndStop(1);
    }
}

void RoomScene::setItemInRoom() {
    pf::MovieClip* layer = itemLayer();
    if (!layer) return;
    MyFileObjectManager* fo = s_.foManager;
    const int event = fo ? fo->getDayEvent() : 0;
    const Json* table = s_.pro ? &s_.pro->itemInRoom : nullptr;
    const Json* byEvent = element(element(table, dayCount), roomNo);
    const Json* v = member(byEvent, std::to_string(event).c_str());
    const std::optional<int> read = v ? ScriptValue::integer(*v) : std::nullopt;
    // A damaged table must not leave the room without a way on: traced, and the floor
    // button then leaves (day 0 through the tutorial's closing talk).
    const bool unread = !read && table;
    if (unread && !hotspotsUnread)
        pf::trace("RoomScene: ItemList.txt Room[" + std::to_string(dayCount) + "][" + std::to_string(roomNo) +
                  "] gives no hotspot frame for story event " + std::to_string(event) + "; the room shows none");
    hotspotsUnread = unread;
    const int frame = read.value_or(0);
    if (dayCount == 5 && roomNo == 12 && fo && fo->getTrueRoot() > 1) {
        layer->gotoAndStop(fo->getTrueRoot() + 3);
    } else if (frame == 0) {
        layer->visible = false;
        return;
    } else {
        layer->gotoAndStop(frame);
    }
    for (int slot = 1; slot <= 7; ++slot) {
        const int value = fo ? fo->getItem(dayCount, roomNo, slot) : 0;
        if (value <= 0) continue;
        if (auto* spot = layer->getChildByName("item" + std::to_string(slot))) spot->visible = false;
        if (value & 2)
            if (auto* im = layer->getChildByName("itemImage" + std::to_string(slot))) im->visible = false;
    }
    if (dayCount == 0 && (finishTutorial & 2))
        if (auto* spot = layer->getChildByName("item2")) spot->visible = false;
}

// Zero bits mean nobody is in the room. Besides showing or hiding the figures, this sets isChara,
// which decides the list onItem plays.
void RoomScene::setCharaInRoom() {
    auto* charas = picture_ ? picture_->getChildByName("charas") : nullptr;
    const int bits = s_.pro ? s_.pro->charaBitInRoom : 0;
    if (bits == 0) {
        if (charas) charas->visible = false;
        isChara = false;
        return;
    }
    if (charas) charas->visible = true;
    isChara = true;
    if (backgroundCharacterController_) backgroundCharacterController_->setBackgroundCharacter(bits);
}

void RoomScene::setBackgroundImageInRoom() {
    MyFileObjectManager* fo = s_.foManager;
    const int event = fo ? fo->getDayEvent() : 0;
    std::string cls = "RoomBack" + std::to_string(roomNo);
    if (roomNo == 1) cls = (dayCount == 2 && event == 7) ? "RoomBack1" : "RoomBack4";
    // The room's picture is made here, for this room: its hotspots, members and sub-image are
    // found in it, not in the layout.
    backImage_->removeChildren();
    if (s_.library && s_.library->has(cls)) picture_ = std::dynamic_pointer_cast<pf::DisplayObjectContainer>(s_.library->create(cls));
    if (!picture_) {
        pf::trace("RoomScene: no room picture \"" + cls + "\"");
        picture_ = std::make_shared<pf::Sprite>();
    }
    // Its instance name is its class, so a path names the room it shows.
    picture_->name = cls;
    backImage_->addChild(picture_);
    backAnime_->gotoAndStop("scaleUp");
    backgroundCharacterController_.reset();
    if (auto* charas = dynamic_cast<pf::MovieClip*>(picture_->getChildByName("charas")))
        backgroundCharacterController_ = std::make_unique<BackgroundCharacterController>(charas, s_.library);
    talk_->backgroundCharacterController = backgroundCharacterController_.get();
    if (dayCount == 4) {
        std::string sub;
        if (roomNo == 0 || roomNo == 18) sub = "Subback" + std::to_string(roomNo) + "_2";
        else if (roomNo >= 10 && roomNo <= 17) sub = "Subback10_2";
        if (!sub.empty() && s_.library && s_.library->has(sub)) {
            // It takes the old one's place: the bottom of what the picture holds, which in a
            // placeholder picture lies above the plate the library draws for the class itself.
            int at = 0;
            auto fresh = s_.library->create(sub);
            if (auto* old = picture_->getChildByName("subImage")) {
                at = picture_->getChildIndex(old);
                fresh->x = old->x;
                fresh->y = old->y;
                picture_->removeChild(old);
            }
            fresh->name = "subImage";
            picture_->addChildAt(fresh, at);
        }
    }
}

void RoomScene::reloadRoom() {
    MyFileObjectManager* fo = s_.foManager;
    // Must be worked out before the scene change: the new room scene takes its characters from
    // this value in setCharaInRoom, and the day event may have moved on during the talk.
    if (s_.pro) s_.pro->charaBitInRoom = s_.pro->charaInRoom(dayCount, roomNo, fo ? fo->getDayEvent() : 0);
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::RoomScene);
}

// --- life cycle --------------------------------------------------------------------------------

void RoomScene::_remove() {
    removed_ = true;
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) {
        s_.soundMaster->stopBGM();
        s_.soundMaster->stopSEAll();
    }
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

// Stops only the music; the frame listener, the talk and the popups stay as they are, and _fukki
// starts the music again.
void RoomScene::_taiki() {
    if (s_.soundMaster) s_.soundMaster->stopBGM();
}

void RoomScene::_fukki() {
    if (s_.soundMaster) s_.soundMaster->playBGM("room");
    if (s_.ad_fotter) s_.ad_fotter->_start();
}
