#include "meeting/ENDScene.hpp"

#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/GameOverScript.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TextWrite.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"


ENDScene::ENDScene(const SceneServices& services) : s_(services), parts_(this, "ENDScene") {
    name = "ENDScene";
}

ENDScene::~ENDScene() = default;

// The parts (the title's mask and advert places may be absent): everything starts hidden; the
// close button sits lower on a taller display.
void ENDScene::findParts() {
    badendImage_ = parts_.get<pf::DisplayObjectContainer>("badendImage");
    badImageEffect_ = parts_.get<pf::DisplayObject>("badImageEffect");
    badEndTextAnime_ = parts_.get("badEndTextAnime");
    badEndtext_ = parts_.get<pf::TextField>("badEndTextAnime.textMC.badEndtext");
    badEndTitle_ = parts_.get("badEndTitle");
    badendTitleText_ = parts_.get<pf::TextField>("badEndTitle.badendTitleText");
    normalEndEffect_ = parts_.get("normalEndEffect");
    trueEndEffect_ = parts_.get("trueEndEffect");
    endingImage_ = parts_.get("endingImage");
    tapAria_ = parts_.get("tapAria");
    kamaboko_ = parts_.get("kamaboko");
    closeButton_ = parts_.get("closeButton");
    titleMask_ = parts_.optional<pf::DisplayObject>("badEndTitle.titleMask");
    titleAdBack_ = parts_.optional<pf::DisplayObject>("badEndTitle.adBack");
    titleAd_ = parts_.optional<pf::DisplayObject>("badEndTitle.ad");

    tapAria_->visible = false;
    tapAria_->mouseChildren = false;
    for (pf::DisplayObject* o : {static_cast<pf::DisplayObject*>(badEndTitle_), static_cast<pf::DisplayObject*>(closeButton_),
                                 static_cast<pf::DisplayObject*>(kamaboko_), static_cast<pf::DisplayObject*>(normalEndEffect_),
                                 static_cast<pf::DisplayObject*>(trueEndEffect_), static_cast<pf::DisplayObject*>(endingImage_),
                                 static_cast<pf::DisplayObject*>(badendImage_), static_cast<pf::DisplayObject*>(badEndTextAnime_),
                                 badImageEffect_})
        o->visible = false;
    closeButton_->y += std::floor(s_.marginY() * 2.0 / 3.0);
}

void ENDScene::_start() {
    findParts();
    badEndTitleCon = std::make_unique<AnimationController>(this, badEndTitle_);
    badEndTextCon = std::make_unique<AnimationController>(this, badEndTextAnime_);
    badEndTextWrite = std::make_unique<TextWrite>(*badEndtext_);
    if (s_.ad_fotter && s_.adverts.sinsaCheck && s_.adverts.sinsaCheck()) s_.ad_fotter->_start();

    frameListener_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event& e) { play_loop(e); });
    registerTaps<ENDScene>(s_.myClickManager, parts_, this, alive_,
                           {{"closeButton", &ENDScene::onCloseButton},
                            {"badEndTitle.tweetButton", &ENDScene::onTweetButton},
                            {"tapAria", &ENDScene::onTapAria, false}});
    if (s_.myClickManager) s_.myClickManager->setClickFlg(tapAria_, false);

    const int status = s_.pro ? s_.pro->endingStatus : EndingStatus::BADEND;
    if (status == EndingStatus::NORMALEND) startEnding(normalEndEffect_, 1);
    else if (status == EndingStatus::TRUEEND) startEnding(trueEndEffect_, 2);
    else startBadEnd();
}

void ENDScene::startBadEnd() {
    badendImage_->visible = true;
    badEndTextAnime_->visible = true;
    badImageEffect_->visible = true;
    badEndTextWrite->setWriteSpeed(2);

    // Kept in the scene because onTitleDone sets the number in Pro back to 0, while the share text
    // still needs it.
    badendNo = s_.pro ? s_.pro->badendNo : 1;
    // A replay uses the day chosen in the album; otherwise the day comes from the saved game, or
    // is 1 when there is no file manager.
    const bool album = s_.pro && s_.pro->isPlayingAlbum;
    dayCount = album ? s_.pro->albumPlayDay : (s_.foManager ? s_.foManager->getDayCount() : 1);

    const std::vector<std::string> texts = s_.pro ? game_over::narrative(*s_.pro, dayCount, badendNo) : std::vector<std::string>();
    if (texts.empty()) pf::trace("ENDScene: day " + std::to_string(dayCount) + " has no bad end " + std::to_string(badendNo));
    for (const std::string& t : texts) badEndTextWrite->addText(t, true);
    badendTitleString = s_.pro ? game_over::title(*s_.pro, dayCount, badendNo) : std::string();
    badEndTextWrite->writeStart();
    // Arms the check in play_loop that waits for the writer to stop.
    isTextStart = true;

    // Day 3 with bad end 2 looks for "BadendImage3_2"; if the library lacks it, the text still
    // runs without a picture.
    const std::string picture = "BadendImage" + std::to_string(dayCount) + "_" + std::to_string(badendNo);
    if (s_.library && s_.library->has(picture)) {
        auto clip = s_.library->create(picture);
        clip->name = picture;
        badendImage_->addChild(clip);
    } else {
        pf::trace("ENDScene: the library has no " + picture);
    }
    if (s_.soundMaster) s_.soundMaster->playBGM("badend1");
    tapAria_->visible = true;
}

// Normal and true endings: the effect plays over the picture; no music, no marker.
void ENDScene::startEnding(pf::MovieClip* effect, int imageFrame) {
    endingAnimeCon = std::make_unique<AnimationController>(this, effect);
    // Here the end of the effect opens the tap area; in a bad end the end of the text does.
    endingAnimeCon->finishFunc = [this] { enableTapAria(); };
    endingAnimeCon->startAnimationWithNumber(2);
    endingImage_->visible = true;
    endingImage_->gotoAndStop(imageFrame);
}

void ENDScene::enableTapAria() {
    tapAria_->visible = true;
    if (s_.myClickManager) s_.myClickManager->setClickFlg(tapAria_, true);
}

void ENDScene::play_loop(pf::Event&) {
    if (badEndTitleCon) badEndTitleCon->play_loop();
    if (badEndTextCon) badEndTextCon->play_loop();
    if (badEndTextWrite) badEndTextWrite->writeLoop();
    if (endingAnimeCon) endingAnimeCon->play_loop();
    // Runs after writeLoop, so a text that stops in this frame is noticed at once. Clearing
    // isTextStart makes this happen once per text; otherwise the tap area would come back after
    // onTapAria has hidden it.
    if (isTextStart && badEndTextWrite && !badEndTextWrite->isStart()) {
        isTextStart = false;
        enableTapAria();
        kamaboko_->visible = true;
    }
}

// A tap means one of three things: going on to the title in a bad end, returning from an album
// replay, or going to the title scene after a normal or true end. leaving_ stops a second tap from
// asking for another scene change.
void ENDScene::onTapAria() {
    if (leaving_ || !s_.pro) return;
    SceneController* sc = s_.sceneController;
    Pro& pro = *s_.pro;
    if (pro.endingStatus == EndingStatus::BADEND) {
        // A bad end on day 7 has no title sequence and leaves straight away.
        if (dayCount == 7) {
            leaving_ = true;
            if (sc) sc->toTaikiFukki(false);
            return;
        }
        tapAria_->visible = false;
        kamaboko_->visible = false;
        // Switched off so that another tap cannot restart the title sequence while it runs.
        if (s_.myClickManager) s_.myClickManager->setClickFlg(tapAria_, false);
        startTitleSequence();
        return;
    }
    leaving_ = true;
    if (!sc) return;
    if (pro.isPlayingAlbum) {
        pro.isPlayingAlbum = false;
        // A replay goes back to the scene the album was opened from, whichever level it waits on.
        if (sc->getTaikiAndTaikiScene()) sc->toTaikiAndTaikiFukki();
        else if (sc->getTaikiScene()) sc->toTaikiFukki();
        else sc->toScene(SceneNames::FloorScene);
        return;
    }
    sc->toScene(SceneNames::TitleScene);
}

void ENDScene::startTitleSequence() {
    badendTitleText_->setText(badendTitleString);
    if (titleMask_) badendTitleText_->mask = titleMask_->self();
    badEndTextCon->finishFunc = [this] { onNarrativeClosed(); };
    badEndTextCon->startAnimationWithNumber(2);
}

void ENDScene::onNarrativeClosed() {
    badEndTitleCon->finishFunc = [this] { onTitleOpened(); };
    badEndTitleCon->startAnimationWithNumber(2);
    badEndTextAnime_->visible = false;
    sinsaCheck = s_.adverts.sinsaCheck && s_.adverts.sinsaCheck();
    if (titleAdBack_) titleAdBack_->visible = sinsaCheck;
}

void ENDScene::onTitleOpened() {
    badEndTitleCon->finishFunc = [this] { onTitleDone(); };
    badEndTitleCon->startAnimationWithNumber(badEndTitle_->currentFrame() + 1);
    if (sinsaCheck && s_.ad_rectan_360) s_.ad_rectan_360->_start(titleAd_);
}

void ENDScene::onTitleDone() {
    closeButton_->visible = true;
    if (s_.pro) s_.pro->badendNo = 0;
}

// Built from the scene's own copies: number 3 with the title "X" gives "No.3「X」".
std::string ENDScene::shareText() const {
    return "No." + std::to_string(badendNo) + "「" + badendTitleString + "」";
}

void ENDScene::onTweetButton() {
    if (!s_.adverts.sendForImage) {
        pf::trace("ENDScene: no share front end; not shared");
        return;
    }
    pf::BitmapDataPtr picture = s_.library && s_.library->has("SNSImage0") ? s_.library->bitmapData("SNSImage0") : nullptr;
    s_.adverts.sendForImage(shareText(), picture);
}

void ENDScene::onCloseButton() {
    if (leaving_) return;
    leaving_ = true;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    SceneController* sc = s_.sceneController;
    if (sc) {
        // With no waiting scene to return to, the player goes to the floor scene.
        if (!sc->getTaikiScene()) sc->toScene(SceneNames::FloorScene);
        else sc->toTaikiFukki();
    }
    if (s_.pro && s_.pro->albumPlayDay != 7) s_.pro->isPlayingAlbum = false;
}

void ENDScene::_remove() {
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    if (frameListener_) removeEventListener(frameListener_);
    // Zero marks the listener as gone, so a second _remove does not try to remove it again.
    frameListener_ = 0;
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}
