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
    addEventListener(pf::ev::ADDED_TO_STAGE, {this, "TrueEndScene::build"}, [this](pf::Event&) { build(); });
}

TrueEndScene::~TrueEndScene() = default;

void TrueEndScene::build() {
    if (built_) return;
    built_ = true;
    talkAriaAnime_ = parts_.get("talkAriaAnime");
    backAnime_ = parts_.get("backAnime");
    timeLimitView_ = parts_.get("timeLimitView");
    showItemView_ = parts_.get("showItemView");
    getItemView_ = parts_.get("getItemView");
    skipButton_ = parts_.get("skipButton");
    popupView_ = parts_.get<PopupView>("popupView");
    timeLimitView_->stop();
    for (const char* p : {"fadeInOutPop", "popupView", "noTouchView", "charaAnime", "showItemAnime", "showItemView",
                          "skipButton", "biteButton", "selectView", "usingItemView", "biteAnime", "getItemView", "vsStart1",
                          "vsStart2", "vsStart3", "vsStart4", "ronpaAnime", "skipView", "fastButton", "timeLimitView"})
        parts_.get<pf::DisplayObject>(p)->visible = false;
}

void TrueEndScene::_start() {
    build();
    talkAriaCon_ = std::make_unique<AnimationController>(this, talkAriaAnime_);
    backCon_ = std::make_unique<AnimationController>(this, backAnime_);
    fade_ = std::make_unique<FadeController>(parts_.get("fadeInOutPop"), this);
    if (s_.myClickManager)
        select_ = std::make_unique<SelectController>(parts_.get("selectView"), talkAriaAnime_, *s_.myClickManager, s_.soundMaster);
    // One picture view serves the talk's picture command and the presented evidence.
    kit_ = std::make_unique<MeetingKit>(*this, popupView_, s_);
    kit_->showItem->showDecideItemViewFunc = guarded(alive_, [this](const std::string& n) { startShowItem(n); });
    kit_->showItem->closeDecideItemViewFunc = guarded(alive_, [this] { closeShowItem(); });
    skipButtonCon_ = std::make_unique<AnimationController>(this, skipButton_);
    popupView_->_init(this);
    skipView_ = std::make_unique<SkipViewController>(popupView_, parts_.get("skipView"), s_.myClickManager,
                                                     SkipViewController::Ads::forUnit(s_.adverts.sinsaCheck, s_.ad_rectan_360));
    timeLimitCon_ = std::make_unique<AnimationController>(this, timeLimitView_);
    talk_ = std::make_unique<TalkManager>(parts_.get<pf::TextField>("talkAriaAnime.talkAria.bodyText"),
                                          parts_.get<pf::TextField>("talkAriaAnime.talkAria.nameText"),
                                          parts_.optional<pf::DisplayObject>("talkAriaAnime.talkAria.tweetButton"), s_.talk());
    talk_->talkAriaAnime = talkAriaAnime_;
    talk_->backgroundAnime = backAnime_;
    talk_->usingItemView = parts_.get("usingItemView");
    talk_->backgroundController = backCon_.get();
    talk_->fadeController = fade_.get();
    talk_->selectController = select_.get();
    talk_->selectObjectArray = kaigiPart(s_.pro, "Selects");
    talk_->nextObjectArray = kaigiPart(s_.pro, "Next");
    talk_->itemTextObjectArray = kaigiPart(s_.pro, "Item");
    talk_->charaSelectTextObject = kaigiPart(s_.pro, "Chara");
    talk_->popupView = popupView_;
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
    for (const char* p : {"talkAriaAnime", "skipButton", "skipView", "getItemView"}) parts_.get<pf::DisplayObject>(p)->y += shift;
    parts_.get<pf::DisplayObject>("usingItemView")->y -= shift;
    if (auto* header = parts_.optional<pf::DisplayObject>("headerManager")) header->y -= shift;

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
    for (const char* p : {"obiR", "obiL"})
        if (pf::DisplayObject* o = parts_.optional<pf::DisplayObject>(p)) addChild(o->self());

    talkAriaAnime_->visible = false;
    const Json* start = kaigiPart(s_.pro, "Start");
    if (!start) pf::trace("TrueEndScene: day 7 has no Kaigi Start");
    talk_->setTextObject(start);
    startTimeLimitAnime();
}

void TrueEndScene::startTimeLimitAnime() {
    timeLimitCon_->finishFunc = guarded(alive_, [this] {
        if (s_.soundMaster) s_.soundMaster->stopSEAll();
        timeLimitView_->visible = false;
        talkAriaCon_->finishFunc = guarded(alive_, [this] {
            talkAriaAnime_->visible = true;
            stepDropped();
        });
        talkAriaCon_->startAnimation("startFadeIn");
    });
    timeLimitCon_->startAnimationWithNumber(2);
    parts_.get<pf::DisplayObject>("fadeInOutPop")->visible = false;
    if (auto* t = dynamic_cast<pf::MovieClip*>(timeLimitView_->getChildByName("timeMC"))) t->gotoAndStop(6);
}

// A step made outside a tap: its result is not acted on.
void TrueEndScene::stepDropped() {
    if (talk_) talk_->shouldNextTalk();
}

void TrueEndScene::play_loop(pf::Event&) {
    if (timeLimitCon_) timeLimitCon_->play_loop();
    if (talk_) talk_->play_loop();
    if (popupView_) popupView_->play_loop();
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
        s_.pro->isPlayingAlbum = false;
        sc->toTaikiFukki();
        return;
    }
    sc->toScene(SceneNames::TitleScene);
}

void TrueEndScene::replacePicture(pf::DisplayObjectContainer* holder, const std::string& cls) {
    if (!holder) return;
    holder->removeChildren();
    if (s_.library && s_.library->has(cls)) {
        auto picture = s_.library->create(cls);
        picture->name = cls;
        holder->addChild(picture);
    } else {
        pf::trace("TrueEndScene: the library has no " + cls);
    }
}

void TrueEndScene::startShowGetItem(const std::string& gettingItem) {
    const auto args = ScriptValue::splitArgs(gettingItem);
    const int n = args.empty() ? 0 : ScriptValue::toInt(ScriptValue::leadingInt(args[0]));
    const bool versioned = args.size() > 1;
    const int v = versioned ? ScriptValue::toInt(ScriptValue::leadingInt(args[1])) : 0;
    showItemView_->visible = false;
    talkAriaAnime_->visible = false;
    getItemView_->visible = true;
    popupView_->pushNewView(getItemView_);
    pf::DisplayObject* close = parts_.get<pf::DisplayObject>("getItemView.closeButton");
    pf::DisplayObject* tweet = parts_.get<pf::DisplayObject>("getItemView.tweetButton");
    close->visible = false;
    if (s_.myClickManager) {
        s_.myClickManager->setClickFlg(close, false);
        s_.myClickManager->setClickFlg(tweet, false);
    }
    const Json* record = nullptr;
    if (s_.pro) {
        const Json& detail = s_.pro->itemDetail;
        if (detail.is_array() && detail.size() > 7 && detail[7].is_array() && n >= 0 && n < static_cast<int>(detail[7].size())) {
            record = &detail[7][static_cast<std::size_t>(n)];
            if (versioned) record = record->is_array() && v >= 0 && v < static_cast<int>(record->size()) ? &(*record)[static_cast<std::size_t>(v)] : nullptr;
        }
    }
    if (!record || !record->is_object()) pf::trace("TrueEndScene: day 7 has no item " + gettingItem);
    auto field = [&](const char* k) { return record && record->is_object() ? ScriptValue::text(*record, k).value_or("") : std::string(); };
    if (auto* t = parts_.get<pf::TextField>("getItemView.itemTexts.itemTitleText")) t->setText(field("Name"));
    if (auto* t = parts_.get<pf::TextField>("getItemView.itemTexts.itemDetailText")) t->setText(field("Body"));
    if (s_.soundMaster) s_.soundMaster->playSE("getItem");
    const std::string picture = field("Image");
    replacePicture(parts_.get<pf::DisplayObjectContainer>("getItemView.image"), picture);
    sinsaCheck = s_.adverts.sinsaCheck && s_.adverts.sinsaCheck();
    pf::DisplayObject* adBack = parts_.get<pf::DisplayObject>("getItemView.adBack");
    auto* image2 = parts_.get<pf::DisplayObjectContainer>("getItemView.image2");
    adBack->visible = sinsaCheck;
    image2->visible = !sinsaCheck;
    if (!sinsaCheck) replacePicture(image2, picture);
    popupView_->finishAnimationFunction = guarded(alive_, [this, close, tweet] {
        close->visible = true;
        if (s_.myClickManager) {
            s_.myClickManager->setClickFlg(close, true);
            s_.myClickManager->setClickFlg(tweet, true);
        }
        if (sinsaCheck && s_.ad_rectan_360) s_.ad_rectan_360->_start(parts_.optional<pf::DisplayObject>("getItemView.ad"));
    });
}

void TrueEndScene::onItemCloseButton() {
    popupView_->popView();
    pf::DisplayObject* close = parts_.get<pf::DisplayObject>("getItemView.closeButton");
    close->visible = false;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (s_.myClickManager) {
        s_.myClickManager->setClickFlg(close, false);
        s_.myClickManager->setClickFlg(parts_.get<pf::DisplayObject>("getItemView.tweetButton"), false);
    }
    talkAriaAnime_->visible = true;
    stepDropped();
    talk_->isInterceptItem = false;
    if (s_.ad_rectan_360) s_.ad_rectan_360->_stop();
}

void TrueEndScene::startShowItem(const std::string& imageName) {
    showItemView_->visible = true;
    showItemView_->gotoAndPlay(2);
    replacePicture(parts_.get<pf::DisplayObjectContainer>("showItemView.itemAria.image"), imageName);
    const bool backs = imageName != "ItemB6_4";
    parts_.get<pf::DisplayObject>("showItemView.itemAria.back1")->visible = backs;
    parts_.get<pf::DisplayObject>("showItemView.itemAria.back2")->visible = backs;
}

void TrueEndScene::closeShowItem() { showItemView_->visible = false; }

void TrueEndScene::setBackgroundImageInRoom(const std::string& backName) {
    backAnime_->gotoAndStop(1);
    replacePicture(parts_.get<pf::DisplayObjectContainer>("backAnime.image"), backName);
}

void TrueEndScene::finishEnding() {
    if (s_.pro) s_.pro->endingStatus = EndingStatus::TRUEEND;
    if (s_.sceneController) s_.sceneController->addScene(SceneNames::ENDScene, false);
}

// Back from a bad end shown on top: its music again, and the talk goes on by one step.
void TrueEndScene::_fukki() {
    if (s_.ad_fotter) s_.ad_fotter->_start();
    if (talk_) talk_->playLastBGM();
    stepDropped();
}

void TrueEndScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}
