// The talk engine's command table and its presentation, story, item and room commands.
// A command runs with the record's Body as its one argument; waiting commands switch taps
// off and step once from their finish, self-stepping ones step at once.
#include <array>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/BackgroundCharacterController.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/MeetingControllers.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextIDs.hpp"
#include "system/AnimationController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using Json = ScriptValue::Json;

namespace {

// A null root, a path that finds nothing and an object that is no container all give nullptr, so
// callers need just one test before they change the children.
pf::DisplayObjectContainer* containerAt(pf::DisplayObjectContainer* root, const char* path) {
    return root ? dynamic_cast<pf::DisplayObjectContainer*>(root->find(path)) : nullptr;
}

}  // namespace

// The map is a function-local static, built at the first call and then shared by all managers
// through a const reference. Keys are plain strings, and spellings such as "visbleTalkAriaAnime"
// and "setSuceedItem" are part of them: respelling a key changes which script name finds the
// command.
const std::unordered_map<std::string, TalkManager::Command>& TalkManager::commandTable() {
    static const std::unordered_map<std::string, Command> table = {
        // Presentation.
        {"playSE", &TalkManager::playSE},
        {"stopSE", &TalkManager::stopSE},
        {"playBGM", &TalkManager::playBGM},
        {"changeBackgroundImageFadeIn", &TalkManager::changeBackgroundImageFadeIn},
        {"changeBackgroundImageLongFadeIn", &TalkManager::changeBackgroundImageLongFadeIn},
        {"changeBackgroundImageFadeOut", &TalkManager::changeBackgroundImageFadeOut},
        {"addBackgroundImageFadeIn", &TalkManager::addBackgroundImageFadeIn},
        {"removeBackgroundImageFadeOut", &TalkManager::removeBackgroundImageFadeOut},
        {"startFadeIn", &TalkManager::startFadeIn},
        {"startFadeOut", &TalkManager::startFadeOut},
        {"startFadeInOut", &TalkManager::startFadeInOut},
        {"startFinalFadeIn", &TalkManager::startFinalFadeIn},
        {"startFinalLongFadeIn", &TalkManager::startFinalLongFadeIn},
        {"startTransitionFade", &TalkManager::startTransitionFade},
        {"startFallAnimation", &TalkManager::startFallAnimation},
        {"startAnimationForBack", &TalkManager::startAnimationForBack},
        {"startTalkAriaAnime", &TalkManager::startTalkAriaAnime},
        {"visbleTalkAriaAnime", &TalkManager::visbleTalkAriaAnime},
        {"visibleTalkAria", &TalkManager::visibleTalkAria},
        {"startTimeLimitAnime", &TalkManager::startTimeLimitAnime},
        {"waitTime", &TalkManager::waitTime},
        {"startShowChara", &TalkManager::startShowChara},
        {"changeCharaInfo", &TalkManager::changeCharaInfo},
        {"setSpeakerBlack", &TalkManager::setSpeakerBlack},
        {"finishTalk", &TalkManager::finishTalk},
        {"startHiddenChara", &TalkManager::startHiddenChara},
        {"rapidHiddenChara", &TalkManager::rapidHiddenChara},
        {"showHiddenChara", &TalkManager::showHiddenChara},
        {"instantHiddenChara", &TalkManager::instantHiddenChara},
        {"showCharaEffect", &TalkManager::showCharaEffect},
        {"showItemView", &TalkManager::showItemView},
        {"closeShowItemView", &TalkManager::closeShowItemView},
        {"showUsingItemView", &TalkManager::showUsingItemView},
        {"closeUsingItemView", &TalkManager::closeUsingItemView},
        {"startRonpaAnime", &TalkManager::startRonpaAnime},
        // Story, item and room.
        {"assignTalkObject", &TalkManager::assignTalkObject},
        {"assignTalkObjectForLINE", &TalkManager::assignTalkObjectForLINE},
        {"assignTalkObjectForItem", &TalkManager::assignTalkObjectForItem},
        {"checkTrueRoot", &TalkManager::checkTrueRoot},
        {"getItem", &TalkManager::getItem},
        {"getTrueItem", &TalkManager::getTrueItem},
        {"interceptShowGetItem", &TalkManager::interceptShowGetItem},
        {"showSelectView", &TalkManager::showSelectView},
        {"showSelectViewNoLimit", &TalkManager::showSelectViewNoLimit},
        {"retrySelect", &TalkManager::retrySelect},
        {"increaseEvent", &TalkManager::increaseEvent},
        {"increaseLineEvent", &TalkManager::increaseLineEvent},
        {"increaseItumenEvent", &TalkManager::increaseItumenEvent},
        {"addMultiEvent", &TalkManager::addMultiEvent},
        {"setTrueRoot", &TalkManager::setTrueRoot},
        {"setReadTalk", &TalkManager::setReadTalk},
        {"emptyRoom", &TalkManager::emptyRoom},
        {"reloadRoom", &TalkManager::reloadRoom},
        {"exitRoom", &TalkManager::exitRoom},
        {"startShowPhone", &TalkManager::startShowPhone},
        {"startShowStartPhonePop", &TalkManager::startShowStartPhonePop},
        {"startCloseStartPhonePop", &TalkManager::startCloseStartPhonePop},
        {"gotoNextScene", &TalkManager::gotoNextScene},
        // Meeting.
        {"setNextObject", &TalkManager::setNextObject},
        {"setBranchForItem", &TalkManager::setBranchForItem},
        {"branchEventNo", &TalkManager::branchEventNo},
        {"retrySelectWithLimit", &TalkManager::retrySelectWithLimit},
        {"setBadEndNo", &TalkManager::setBadEndNo},
        {"gotoBadEnd", &TalkManager::gotoBadEnd},
        {"addToBad", &TalkManager::addToBad},
        {"changeGiwaku", &TalkManager::changeGiwaku},
        {"startChangeGiwaku", &TalkManager::startChangeGiwaku},
        {"visibleGiwakuMater", &TalkManager::visibleGiwakuMater},
        {"showIkenView", &TalkManager::showIkenView},
        {"setSucceedIken", &TalkManager::setSucceedIken},
        {"startShowItem", &TalkManager::startShowItem},
        {"setSuceedItem", &TalkManager::setSuceedItem},
        {"startShowCharaSelect", &TalkManager::startShowCharaSelect},
        {"setSucceedChara", &TalkManager::setSucceedChara},
        {"startShowVS", &TalkManager::startShowVS},
        {"startVS", &TalkManager::startVS},
        {"retryShowVS", &TalkManager::retryShowVS},
    };
    return table;
}

// --- sound ------------------------------------------------------------------

void TalkManager::playSE(const std::string& arg) {
    // "★" marks an effect the script names but does not play.
    if (arg.rfind("★", 0) == 0) return;
    if (!services_.soundMaster) return trace("talk: playSE without a sound table");
    // "stop" is a reserved word here: it silences all effects, so an effect of that name could not
    // be played by this command.
    if (arg == "stop") services_.soundMaster->stopSEAll();
    else services_.soundMaster->playSE(arg);
}

void TalkManager::stopSE(const std::string& arg) {
    if (hasPresenter(services_.soundMaster, "stopSE", "a sound table")) services_.soundMaster->stopSE(arg);
}

// Remembers the track even without a sound table, so that playLastBGM() can start it again later.
// Both stop words forget it first; after either one playLastBGM() does nothing until another track
// is named.
void TalkManager::playBGM(const std::string& arg) {
    if (arg == "stop" || arg == "stopFadeOut") {
        lastBGM_.clear();
        if (!services_.soundMaster) return;
        if (arg == "stop") services_.soundMaster->stopBGM();
        else services_.soundMaster->stopFadeBGM();
        return;
    }
    lastBGM_ = arg;
    if (services_.soundMaster) services_.soundMaster->playBGM(arg);
}

void TalkManager::playLastBGM() {
    if (!lastBGM_.empty() && services_.soundMaster) services_.soundMaster->playBGM(lastBGM_);
}

// --- backgrounds and fades ------------------------------------------------

void TalkManager::changeBackground(const std::string& className, bool andStep) {
    isEnabled = true;
    clearBodyAndNameText();
    // An empty name keeps the present picture but still clears the texts and shows the title. With
    // a name, the old picture goes before the new one is made, so a name that yields no instance
    // leaves the holder empty.
    if (backgroundAnime && !className.empty()) {
        backgroundAnime->gotoAndStop(1);
        if (auto* image = containerAt(backgroundAnime, "image")) {
            image->removeChildren();
            if (auto pic = makeInstance(className)) image->addChild(pic);
        }
    }
    if (titleAnime) titleAnime->visible = className != "BlackBackground";
    // Callers running inside a fade's callback pass true, as nothing else would move the talk on.
    // changeBackgroundImageFadeOut() passes false, because its own fade steps at the end.
    if (andStep) innerStep();
}

// Unlike changeBackground(), this lays the picture over those already in the holder. Just the
// latest one is remembered: after adding A and then B, removeBackground() takes B off and A stays
// until the background is changed.
void TalkManager::addBackground(const std::string& className) {
    isEnabled = true;
    clearBodyAndNameText();
    if (backgroundAnime && !className.empty()) {
        backgroundAnime->gotoAndStop(1);
        if (auto* image = containerAt(backgroundAnime, "image")) {
            if (auto pic = makeInstance(className)) {
                image->addChild(pic);
                addedBackground_ = pic;
            }
        }
    }
    innerStep();
}

void TalkManager::removeBackground() {
    isEnabled = true;
    clearBodyAndNameText();
    // The weak reference does not keep the picture alive, so it may have expired, for example
    // after changeBackground() emptied the holder. The picture may also live on without a parent,
    // hence the second test. The talk steps in either case.
    if (auto pic = addedBackground_.lock()) {
        if (auto* holder = pic->parent()) holder->removeChild(pic.get());
    }
    addedBackground_.reset();
    innerStep();
}

// The picture is swapped in the fade's callback, and changeBackground() then turns taps on again
// and steps. The class name travels by finishArg instead of being captured, so it has to be set
// for each fade whose callback reads its argument.
void TalkManager::changeBackgroundImageFadeIn(const std::string& arg) {
    if (!hasPresenter(fadeController, "changeBackgroundImageFadeIn", "a fade overlay")) return;
    isEnabled = false;
    fadeController->startFadeInAnime(guarded(alive_, [this](const std::string& a) { changeBackground(a, true); }));
    foregroundSkip();
    fadeController->finishArg = arg;
}

void TalkManager::changeBackgroundImageLongFadeIn(const std::string& arg) {
    if (!hasPresenter(fadeController, "changeBackgroundImageLongFadeIn", "a fade overlay")) return;
    // The talk area is hidden for the long fade, and changeBackground() does not show it again by
    // itself; the visibleTalkAria command can do that.
    setTalkAriaVisible(false);
    isEnabled = false;
    fadeController->startLongFadeInAnime(guarded(alive_, [this](const std::string& a) { changeBackground(a, true); }));
    foregroundSkip();
    fadeController->finishArg = arg;
}

void TalkManager::changeBackgroundImageFadeOut(const std::string& arg) {
    // Here the picture is swapped before the fade, not in its callback. changeBackground() sets
    // isEnabled to true, so taps must be turned off after this call; the other way round they
    // would stay on during the fade.
    if (!hasPresenter(fadeController, "changeBackgroundImageFadeOut", "a fade overlay")) return;
    changeBackground(arg, false);
    // The fade's end steps: taps stay off until then, so one tap cannot step twice.
    isEnabled = false;
    fadeController->startFadeOutAnime(guarded(alive_, [this](const std::string&) { resumeWithTalkAria(); }));
    foregroundSkip();
    fadeController->finishArg = arg;
}

void TalkManager::addBackgroundImageFadeIn(const std::string& arg) {
    if (!hasPresenter(fadeController, "addBackgroundImageFadeIn", "a fade overlay")) return;
    isEnabled = false;
    fadeController->startFadeInAnime(guarded(alive_, [this](const std::string& a) { addBackground(a); }));
    foregroundSkip();
    fadeController->finishArg = arg;
}

void TalkManager::removeBackgroundImageFadeOut(const std::string&) {
    if (!hasPresenter(fadeController, "removeBackgroundImageFadeOut", "a fade overlay")) return;
    isEnabled = false;
    // Removal uses the same startFadeInAnime() as adding does, with the picture taken off in the
    // callback. That callback ignores its argument, so no finishArg is set.
    fadeController->startFadeInAnime(guarded(alive_, [this](const std::string&) { removeBackground(); }));
    foregroundSkip();
}

void TalkManager::startFadeIn(const std::string&) {
    if (!hasPresenter(fadeController, "startFadeIn", "a fade overlay")) return;
    isEnabled = false;
    fadeController->startFadeInAnime(guarded(alive_, [this](const std::string&) { resumeWithTalkAria(); }));
    foregroundSkip();
}

void TalkManager::startFadeOut(const std::string&) {
    if (!hasPresenter(fadeController, "startFadeOut", "a fade overlay")) return;
    clearBodyAndNameText();
    isEnabled = false;
    fadeController->startFadeOutAnime(guarded(alive_, [this](const std::string&) { resumeWithTalkAria(); }));
    foregroundSkip();
}

void TalkManager::startFadeInOut(const std::string&) {
    if (!hasPresenter(fadeController, "startFadeInOut", "a fade overlay")) return;
    setTalkAriaVisible(false);
    isEnabled = false;
    // The two fades are chained: the end of the first calls startFadeOut(), which clears the texts
    // and whose own end resumes the talk. isEnabled stays false from one to the other, and the
    // pair resumes the talk once, not twice.
    fadeController->startFadeInAnime(guarded(alive_, [this](const std::string&) { startFadeOut(""); }));
    foregroundSkip();
}

void TalkManager::startFinalFadeIn(const std::string&) {
    startFinalFade("startFinalFadeIn", &FadeController::startFadeInAnime);
}

void TalkManager::startFinalLongFadeIn(const std::string&) {
    startFinalFade("startFinalLongFadeIn", &FadeController::startFinalFadeInAnime);
}

void TalkManager::startFinalFade(const char* command, FinalFadeStart start) {
    if (!hasPresenter(fadeController, command, "a fade overlay")) {
        // The story still ends: without this the scene's finish would never come.
        cancelSkip();
        return endFinalFade();
    }
    cancelSkip();
    setTalkAriaVisible(false);
    isEnabled = false;
    (fadeController->*start)(guarded(alive_, [this](const std::string&) { endFinalFade(); }));
    foregroundSkip();
}

void TalkManager::endFinalFade() {
    // The screen stays black for whatever the scene does next.
    if (fadeController && fadeController->fadeInOutPop) fadeController->fadeInOutPop->visible = true;
    // The callback is moved out and the member cleared before the call, so it runs once per
    // setting. Code called from it may set finishFinalAnimation again without that being wiped
    // afterwards.
    auto fn = std::move(finishFinalAnimation);
    finishFinalAnimation = nullptr;
    if (fn) fn();
}

void TalkManager::startTransitionFade(const std::string& arg) {
    if (!backgroundAnime || !backgroundController) return trace("talk: startTransitionFade without a background");
    backgroundAnime->gotoAndStop("transitionFadeBack");
    auto* image = containerAt(backgroundAnime, "image");
    auto* image2 = containerAt(backgroundAnime, "image2");
    // The old pictures move to image2 so that the new one can stand alone in image while both are
    // on screen. The loop takes index 0 each time because addChild() pulls the child out of image:
    // with A and B, A moves first, B becomes index 0, and the loop ends at zero children. self()
    // supplies an owning pointer for the move.
    if (image2) {
        image2->removeChildren();
        if (image) {
            while (image->numChildren() > 0) image2->addChild(image->getChildAt(0)->self());
        }
    }
    if (image) {
        if (auto pic = makeInstance(arg)) image->addChild(pic);
    }
    isEnabled = false;
    backgroundController->startAnimation("transitionFadeBack");
    backgroundController->finishFunc = guarded(alive_, [this] {
        isEnabled = true;
        // Once the animation is over the old pictures in image2 are dropped. The holder is looked
        // up again by path, so the callback keeps no pointer to a child clip that may have been
        // replaced meanwhile.
        if (auto* i2 = containerAt(backgroundAnime, "image2")) i2->removeChildren();
        innerStep();
    });
}

void TalkManager::startFallAnimation(const std::string& arg) {
    if (!backgroundAnime || !backgroundController) return trace("talk: startFallAnimation without a background");
    isEnabled = false;
    backgroundController->startAnimation(arg);
    // The fall ends on black: the clip returns to frame 1, then changeBackground() puts in
    // "BlackBackground", hides the title, turns taps on and steps.
    backgroundController->finishFunc = guarded(alive_, [this] {
        backgroundAnime->gotoAndStop(1);
        changeBackground("BlackBackground", true);
    });
}

void TalkManager::startAnimationForBack(const std::string& arg) {
    if (!backgroundController) return trace("talk: startAnimationForBack without a background");
    backgroundController->startAnimation(arg);
    // This command does not wait, so taps are left as they are. The callback is cleared because
    // one left by startTransitionFade() or startFallAnimation() could otherwise run at the end of
    // this animation and step the talk a second time.
    backgroundController->finishFunc = nullptr;
}

// --- talk area ----------------------------------------------------------------

void TalkManager::startTalkAriaAnime(const std::string& arg) {
    if (!hasPresenter(talkAriaAnime, "startTalkAriaAnime", "a talk area clip")) return;
    talkAriaAnime->visible = true;
    talkAriaAnime->gotoAndPlay(arg);
}

// Hides the talk area and the skip button, whatever the name suggests. visibleTalkAria() brings
// back the area but does not touch the button.
void TalkManager::visbleTalkAriaAnime(const std::string&) {
    setTalkAriaVisible(false);
    setSkipButtonVisible(false);
}

void TalkManager::visibleTalkAria(const std::string&) { setTalkAriaVisible(true); }

void TalkManager::startTimeLimitAnime(const std::string& arg) {
    if (!timeLimitController) return trace("talk: startTimeLimitAnime without a time-limit clip");
    isEnabled = false;
    setTalkAriaVisible(false);
    timeLimitController->startAnimationWithNumber(2);
    if (auto* clip = timeLimitController->clip()) {
        // Frames count from 1, so the argument is raised to at least 1: "3" stops the clip at
        // frame 3, while "0" stops it at frame 1.
        if (auto* t = dynamic_cast<pf::MovieClip*>(clip->find("timeMC")))
            t->gotoAndStop(std::max(1, intArg(arg)));
    }
    // All effects are stopped at the end, not just one started for this animation. The clip is
    // then hidden before the talk resumes, so it does not cover the next line.
    timeLimitController->finishFunc = guarded(alive_, [this] {
        if (services_.soundMaster) services_.soundMaster->stopSEAll();
        if (timeLimitController && timeLimitController->clip()) timeLimitController->clip()->visible = false;
        resumeWithTalkAria();
    });
}

// Just arms the wait and returns. The count starts again from 0, so a second waitTime replaces a
// wait in progress instead of adding to it: "60" after "30" gives a length of 60.
void TalkManager::waitTime(const std::string& arg) {
    isEnabled = false;
    waiting_ = true;
    waitCount_ = 0;
    waitLength_ = intArg(arg);
}

// --- portraits and room characters --------------------------------------------

namespace {
// The upper bound is one above MAX_CHAR_COUNT and is included: were the constant 10, then 11 would
// pass while 0 and 12 would not.
bool isPortrait(int n) { return n >= 1 && n <= Pro::MAX_CHAR_COUNT + 1; }
}  // namespace

// The talk steps on every path, even without portraits or with a number out of range. A bad record
// thus costs a trace and a missing portrait but does not stop the story.
void TalkManager::startShowChara(const std::string& arg) {
    const int n = intArg(arg);
    if (!charaController) trace("talk: startShowChara without portraits");
    else if (!isPortrait(n)) trace("talk: startShowChara " + arg + " has no portrait");
    else charaController->startTalking(n);
    innerStep();
}

void TalkManager::changeCharaInfo(const std::string& arg) {
    if (!charaController) return trace("talk: changeCharaInfo without portraits");
    const auto a = intArgs(arg, 3);
    // The number is checked just for the call that opens a portrait talk. While isStart is set,
    // the three numbers go to the controller as they are.
    if (!charaController->isStart && !isPortrait(a[0]))
        return trace("talk: changeCharaInfo " + arg + " cannot open a portrait talk");
    const int r = charaController->changeCharaInfo(a[0], a[1], a[2]);
    if (!backgroundController) return;
    // The background moves against the portraits: a slide to the right plays "moveLeftBack", a
    // slide to the left "moveRightBack". Other results leave it alone, including any finishFunc it
    // still has.
    if (r == CharacterController::SLIDE_TO_RIGHT) backgroundController->startAnimation("moveLeftBack");
    else if (r == CharacterController::SLIDE_TO_LEFT) backgroundController->startAnimation("moveRightBack");
    else return;
    backgroundController->finishFunc = nullptr;
}

void TalkManager::setSpeakerBlack(const std::string&) {
    if (hasPresenter(charaController, "setSpeakerBlack", "portraits")) charaController->setSpeakerBlack();
}

void TalkManager::finishTalk(const std::string&) {
    if (!hasPresenter(charaController, "finishTalk", "portraits")) return;
    // A true result from the controller plays "moveRightBack", the same move changeCharaInfo()
    // uses for a slide to the left. Taps are not switched off and the talk does not step here.
    if (charaController->finishTalk() && backgroundController) {
        backgroundController->startAnimation("moveRightBack");
        backgroundController->finishFunc = nullptr;
    }
}

void TalkManager::startHiddenChara(const std::string&) {
    if (!charaController) return trace("talk: startHiddenChara without portraits");
    isEnabled = false;
    charaController->startHiddenChara();
    // The talk waits for the portraits to finish. This command did not hide the talk area, so it
    // ends with plain resume(), where showHiddenChara() hides the area first and ends with
    // resumeWithTalkAria().
    charaController->finishAnimationFunc = guarded(alive_, [this] { resume(); });
}

void TalkManager::rapidHiddenChara(const std::string&) {
    if (hasPresenter(charaController, "rapidHiddenChara", "portraits")) charaController->startRapidHiddenChara();
    // gotoAndStop() jumps straight to the label's frame, so unlike changeCharaInfo() no background
    // animation runs, and the talk steps at once.
    if (backgroundAnime) backgroundAnime->gotoAndStop("moveLeftBack");
    innerStep();
}

void TalkManager::showHiddenChara(const std::string& arg) {
    const int n = intArg(arg);
    if (!charaController || !isPortrait(n)) {
        // No reveal would ever call back: go on instead of hanging with the talk area hidden.
        trace("talk: showHiddenChara " + arg + " has no portrait to show");
        innerStep();
        return;
    }
    setTalkAriaVisible(false);
    // The reveal's end steps; taps stay off until then.
    isEnabled = false;
    charaController->startShowHiddenChara(n);
    charaController->finishAnimationFunc = guarded(alive_, [this] { resumeWithTalkAria(); });
}

void TalkManager::instantHiddenChara(const std::string&) {
    if (hasPresenter(backgroundCharacterController, "instantHiddenChara", "room characters"))
        backgroundCharacterController->instantHidden();
}

void TalkManager::showCharaEffect(const std::string& arg) {
    if (hasPresenter(charaController, "showCharaEffect", "portraits")) charaController->showEffect(intArg(arg));
    innerStep();
}

// --- item pictures ------------------------------------------------------------

void TalkManager::showItemView(const std::string& arg) {
    // showItemViewFunc is an optional std::function, and calling an empty one would throw. The
    // conditional turns "empty" into a null pointer, so that the check used for the controllers
    // works here too.
    if (hasPresenter(showItemViewFunc ? &showItemViewFunc : nullptr, "showItemView", "an item view"))
        showItemViewFunc(arg);
}

void TalkManager::closeShowItemView(const std::string&) {
    if (hasPresenter(closeItemViewFunc ? &closeItemViewFunc : nullptr, "closeShowItemView", "an item view"))
        closeItemViewFunc();
}

void TalkManager::showUsingItemView(const std::string& arg) {
    if (!usingItemView) return trace("talk: showUsingItemView without a used-item view");
    // The old picture is removed before the new one is made, so an item without a picture shows an
    // empty frame, not the previous item. The command neither switches taps off nor steps.
    if (auto* image = containerAt(usingItemView, "usingItem.image")) {
        image->removeChildren();
        if (auto pic = makeInstance(arg)) image->addChild(pic);
    }
    usingItemView->gotoAndPlay(2);
    usingItemView->visible = true;
    if (services_.soundMaster) services_.soundMaster->playSE("useItem");
}

void TalkManager::closeUsingItemView(const std::string&) {
    if (!hasPresenter(usingItemView, "closeUsingItemView", "a used-item view")) return;
    usingItemView->gotoAndPlay(15);
    usingItemView->visible = false;
}

void TalkManager::startRonpaAnime(const std::string&) {
    if (!ronpaAnimeController) return trace("talk: startRonpaAnime without its clip");
    isEnabled = false;
    ronpaAnimeController->startAnimationWithNumber(2);
    // The clip and the controller are tested again when the animation ends, since that is later
    // than the check above. The clip is hidden before taps return.
    ronpaAnimeController->finishFunc = guarded(alive_, [this] {
        if (ronpaAnimeController && ronpaAnimeController->clip()) ronpaAnimeController->clip()->visible = false;
        resume();
    });
}

// --- branches -----------------------------------------------------------------

void TalkManager::assignTalkObject(const std::string&) {
    const int event = services_.foManager ? services_.foManager->getDayEvent() : 0;
    // The day's event number picks among the alternatives of the current record. position_ is
    // signed, and -1 cast straight to size_t would become a huge index, so it is raised to 0
    // first. Without a file manager the choice is made for event 0.
    TalkList::Branch b = TalkList(list_).select(static_cast<std::size_t>(std::max(0, position_)), event);
    // Two failures are told apart: no alternative fits the event, or one fits but holds no list.
    // Both abandon the present list and return, so branchTo() gets a non-null list.
    if (!b.matched) return abandonList("assignTalkObject matches no alternative for event " + std::to_string(event));
    if (!b.list) return abandonList("assignTalkObject chose no talk");
    branchTo(b.list);
}

void TalkManager::assignTalkObjectForLINE(const std::string&) {
    const int line = services_.foManager ? services_.foManager->getLineEvent() : 0;
    // Works as assignTalkObject() does, but the value compared is the line event instead of the
    // day event.
    TalkList::Branch b = TalkList(list_).select(static_cast<std::size_t>(std::max(0, position_)), line);
    if (!b.matched) return abandonList("assignTalkObjectForLINE matches no alternative for chat " + std::to_string(line));
    if (!b.list) return abandonList("assignTalkObjectForLINE chose no talk");
    branchTo(b.list);
}

void TalkManager::assignTalkObjectForItem(const std::string& arg) {
    TalkRecord rec = TalkList(list_).at(static_cast<std::size_t>(std::max(0, position_)));
    std::size_t index = 0;
    if (services_.foManager) {
        auto& fo = *services_.foManager;
        const int day = storyDay();
        const int item = intArg(arg);
        // Index 0 stands when getItemInAll() gives 0 or less. Above that, an item without versions
        // takes Other[1], and one with versions takes the entry of its version number: version 2
        // takes Other[2], and a negative version falls back to Other[0].
        if (fo.getItemInAll(day, item) > 0)
            index = fo.isItemVersion(day, item) ? static_cast<std::size_t>(std::max(0, fo.getItemVersion(day, item))) : 1;
    }
    const Json* alt = rec.isRecord() ? rec.other(index) : nullptr;
    if (!alt) return abandonList("assignTalkObjectForItem " + arg + " has no talk at Other[" + std::to_string(index) + "]");
    branchTo(alt);
}

void TalkManager::checkTrueRoot(const std::string& arg) {
    TalkRecord rec = TalkList(list_).at(static_cast<std::size_t>(std::max(0, position_)));
    std::size_t index = 0;
    if (services_.foManager) {
        const auto n = ScriptValue::leadingInt(arg);
        // Index 1 needs all three: a number in the argument, a stored value below it, and a full
        // score. With "2", a stored 1 and all scores at their maximum give Other[1]; a stored 2
        // gives Other[0]. The stored value is read here, not raised.
        if (n && services_.foManager->getTrueRoot() < *n && Pro::checkAllScoreMax(*services_.foManager)) index = 1;
    }
    const Json* alt = rec.isRecord() ? rec.other(index) : nullptr;
    if (!alt) return abandonList("checkTrueRoot has no talk at Other[" + std::to_string(index) + "]");
    branchTo(alt);
}

// --- items ----------------------------------------------------------------------

void TalkManager::getItem(const std::string& arg) {
    // Two items can wait at once: the first goes to gettingItemNo, the next to secondItem_. After
    // "4" and then "7" both are held; a third call would overwrite the "7" and keep the "4".
    if (!itemPending_) gettingItemNo = arg;
    else secondItem_ = arg;
    itemPending_ = true;
}

void TalkManager::getTrueItem(const std::string& arg) {
    if (!itemPending_) gettingItemNo = arg;
    else secondItem_ = arg;
    trueItemPending_ = true;
}

void TalkManager::interceptShowGetItem(const std::string& arg) {
    cancelSkip();
    isInterceptItem = true;
    itemPending_ = true;
    // The first slot is overwritten with the shown item for the callback, then the second moves
    // up. With "4" and "7" waiting, intercepting "4" calls interceptFunc("4") and leaves "7" in
    // gettingItemNo with itemPending_ still true.
    gettingItemNo = arg;
    if (interceptFunc) interceptFunc(arg);
    gettingItemNo = secondItem_;
    secondItem_.clear();
    // The shown item is saved by the popup; with nothing left, the end must not report an
    // empty item.
    if (gettingItemNo.empty()) itemPending_ = false;
}

// --- choices ----------------------------------------------------------------------

void TalkManager::openSelect(const std::string& arg, bool timeLimit, bool retry) {
    const auto i = ScriptValue::leadingInt(arg);
    const Json* branches = nullptr;
    // The number is tested for being present and not negative before the cast to size_t, so "-1"
    // or text without a number offers no choices instead of reading outside the array.
    if (selectObjectArray && selectObjectArray->is_array() && i && *i >= 0 &&
        static_cast<std::size_t>(*i) < selectObjectArray->size())
        branches = &(*selectObjectArray)[static_cast<std::size_t>(*i)];
    if (!selectController || !branches || !branches->is_array()) {
        trace("talk: no choice set " + arg + " to offer; the talk goes on");
        // The labels are reset on failure too, or those gathered for this set would be mixed into
        // the next one. isEnabled has not been changed yet, so the talk can go on.
        selectLabels_.assign(1, "0");
        return;
    }
    // A retry offers the labels of the last opening again, replacing any gathered since. They are
    // stored once more below, so the same choice can be retried repeatedly.
    if (retry) selectLabels_ = lastSelectLabels_;
    isEnabled = false;
    selectController->finishAnimationFunc = guarded(alive_, [this](const std::string& k) { finishSelect(k); });
    selectController->startShowSelectView(selectLabels_, timeLimit);
    // This points into selectObjectArray and is not a copy, so the array must stay unchanged until
    // finishSelect() has used it.
    currentBranches_ = branches;
    lastSelectLabels_ = selectLabels_;
    // Entry 0 is a placeholder that keeps labels, values and branches in step: reply 1 is at index
    // 1 in each, and index 0 belongs to a time-out.
    selectLabels_.assign(1, "0");
    cancelSkip();
}

void TalkManager::showSelectView(const std::string& arg) {
    openSelect(arg, true, false);
    // The skip button is hidden even when no choice set was found. showSelectViewNoLimit() and
    // retrySelect() leave it as it is.
    setSkipButtonVisible(false);
}

void TalkManager::showSelectViewNoLimit(const std::string& arg) { openSelect(arg, false, false); }

void TalkManager::retrySelect(const std::string& arg) { openSelect(arg, false, true); }

void TalkManager::finishSelect(const std::string& selectNo) {
    isEnabled = true;
    const auto k = ScriptValue::leadingInt(selectNo);
    const Json* branch = nullptr;
    // "0" to "3" is used directly as the index, so a time-out has a branch of its own at 0. The
    // bounds are checked because a set may have fewer branches than there are replies.
    if (currentBranches_ && currentBranches_->is_array() && k && *k >= 0 &&
        static_cast<std::size_t>(*k) < currentBranches_->size())
        branch = &(*currentBranches_)[static_cast<std::size_t>(*k)];
    if (branch && branch->is_array()) branchTo(branch);
    else abandonList("choice " + selectNo + " has no branch");
    // With values {0, -10, 5}, reply "2" gives 5; "0" and replies without a value give 0. The
    // meter gets this number even when it is 0, and the values then shrink to the placeholder for
    // the next choice.
    lastChoiceValue_ = (k && *k > 0 && static_cast<std::size_t>(*k) < selectValues_.size())
                           ? selectValues_[static_cast<std::size_t>(*k)]
                           : 0;
    if (giwakuController) giwakuController->setGiwakuDistance(lastChoiceValue_);
    selectValues_.assign(1, 0);
    // Stepping comes last, after the branch, the choice value and the meter are set, so that the
    // next record finds them up to date. It also runs after abandonList().
    innerStep();
}

// --- story progress ---------------------------------------------------------------

bool TalkManager::isReplay() const {
    return services_.pro && services_.pro->isPlayingAlbum && services_.pro->albumPlayDay > 0;
}

// A replay reads the album's day, so item and read-talk lookups match the day being replayed and
// not the player's present one. Without a file manager the day is 0.
int TalkManager::storyDay() const {
    if (isReplay()) return services_.pro->albumPlayDay;
    return services_.foManager ? services_.foManager->getDayCount() : 0;
}

namespace {
// Progress commands in a replay would move the player's present day on.
bool replayKeepsProgress(const TalkManager& t, const char* command) {
    if (!t.isReplay()) return false;
    pf::trace(std::string("talk: ") + command + " moves no progress in an album replay");
    return true;
}
}  // namespace

void TalkManager::increaseEvent(const std::string& arg) {
    if (!services_.foManager || replayKeepsProgress(*this, "increaseEvent")) return;
    const auto n = ScriptValue::leadingInt(arg);
    // The event can go up but not down: at 3, "5" sets 5, while "3" or "2" changes nothing, so
    // meeting an old record again cannot turn the story back. storyAdvanced_ is set just when the
    // number really rises.
    if (n && services_.foManager->getDayEvent() < *n) {
        services_.foManager->setDayEvent(*n);
        storyAdvanced_ = true;
    }
}

void TalkManager::increaseLineEvent(const std::string& arg) {
    if (!services_.foManager || replayKeepsProgress(*this, "increaseLineEvent")) return;
    const auto n = ScriptValue::leadingInt(arg);
    if (n && services_.foManager->getLineEvent() < *n) {
        services_.foManager->setLineEvent(*n);
        // The unread mark is set together with a rise, so repeating the command does not bring it
        // back. storyAdvanced_ is not touched, unlike in increaseEvent().
        services_.foManager->setIsUnreadWhite(2);
    }
}

void TalkManager::increaseItumenEvent(const std::string& arg) {
    if (!services_.foManager || replayKeepsProgress(*this, "increaseItumenEvent")) return;
    const auto n = ScriptValue::leadingInt(arg);
    // The same rule as increaseLineEvent(), kept in a separate counter with a separate unread
    // mark, so raising one leaves the other as it was.
    if (n && services_.foManager->getItumenLineEvent() < *n) {
        services_.foManager->setItumenLineEvent(*n);
        services_.foManager->setIsUnreadMem(2);
    }
}

void TalkManager::addMultiEvent(const std::string& arg) {
    const auto a = intArgs(arg, 3);
    // The number is noted before the replay check, so a replay knows it too although nothing is
    // stored. storyAdvanced_ then depends on what the file manager's addMultiEvent() returns.
    lastMultiEventNo = a[1];
    if (replayKeepsProgress(*this, "addMultiEvent")) return;
    if (services_.foManager && services_.foManager->addMultiEvent(a[0], a[1], a[2])) storyAdvanced_ = true;
}

void TalkManager::setTrueRoot(const std::string& arg) {
    if (!services_.foManager || replayKeepsProgress(*this, "setTrueRoot")) return;
    const auto n = ScriptValue::leadingInt(arg);
    if (replayKeepsProgress(*this, "checkTrueRoot")) return;
    if (n && services_.foManager->getTrueRoot() < *n) services_.foManager->setTrueRoot(*n);
}

void TalkManager::setReadTalk(const std::string& arg) {
    if (!services_.foManager) return;
    auto& fo = *services_.foManager;
    const int day = storyDay();
    const int n = intArg(arg);
    // A talk read before starts the skip button's animation at frame 2. A new one is marked as
    // read, the button is hidden and a running skip ends, so unread lines are not skipped. The
    // question must come before the marking, or each talk would count as read. There is no replay
    // check; storyDay() supplies the album's day.
    if (fo.getReadTalk(day, n)) {
        if (skipButtonController) skipButtonController->startAnimationWithNumber(2);
    } else {
        fo.setReadTalk(day, n);
        setSkipButtonVisible(false);
        cancelSkip();
    }
}

// --- room ---------------------------------------------------------------------------

void TalkManager::emptyRoom(const std::string&) { roomEmptied_ = true; }

void TalkManager::reloadRoom(const std::string&) {
    isReload = true;
    if (!services_.pro || !services_.foManager) return;
    auto& fo = *services_.foManager;
    Pro& pro = *services_.pro;
    // The characters are worked out from the present day count and event, not from storyDay(). An
    // increaseEvent that should affect the room therefore has to run before this command. isReload
    // is set above even when this update is not possible.
    pro.charaBitInRoom = pro.charaInRoom(fo.getDayCount(), pro.roomNo, fo.getDayEvent());
}

// Just sets a flag; the scene is not left from within this command.
void TalkManager::exitRoom(const std::string&) { isExitRoom = true; }

void TalkManager::startShowPhone(const std::string& arg) {
    // Read before cancelSkip() ends the skipping, as it decides below whether to start again. That
    // happens just for day count 5 with event 1; elsewhere a phone opened while skipping leaves
    // the skip cancelled.
    const bool wasSkipping = skipping_;
    cancelSkip();
    if (hasPresenter(startPhoneFunc ? &startPhoneFunc : nullptr, "startShowPhone", "a phone"))
        startPhoneFunc(intArg(arg));
    if (services_.foManager && wasSkipping && services_.foManager->getDayCount() == 5 &&
        services_.foManager->getDayEvent() == 1) {
        isEnabled = false;
        startSkip();
    }
}

void TalkManager::startShowStartPhonePop(const std::string&) {
    if (!startPhoneController) return trace("talk: startShowStartPhonePop without a phone popup");
    isEnabled = false;
    startPhoneController->startShowPhonePop();
    // The opening and closing popup commands both keep taps off until the animation is over, and
    // each sets its own callback, so each resumes the talk for itself.
    startPhoneController->finishFunc = guarded(alive_, [this] { resume(); });
}

void TalkManager::startCloseStartPhonePop(const std::string&) {
    if (!startPhoneController) return trace("talk: startCloseStartPhonePop without a phone popup");
    isEnabled = false;
    startPhoneController->startClosePhonePop();
    startPhoneController->finishFunc = guarded(alive_, [this] { resume(); });
}

void TalkManager::gotoNextScene(const std::string& arg) {
    // The name comes from the script, so it is checked against the known scenes first; an unknown
    // one is traced and the present scene stays.
    if (!SceneNames::contains(arg))
        return trace("talk: gotoNextScene \"" + arg + "\" is no scene");
    if (services_.toScene) services_.toScene(arg);
    else trace("talk: gotoNextScene without a scene controller");
}

// --- meeting state ------------------------------------------------------------------

void TalkManager::setBadEndNo(const std::string& arg) {
    const auto n = ScriptValue::leadingInt(arg);
    // "2" stores 2, while "4", "0" or text without a number keeps the earlier value, so a bad
    // record cannot replace a valid number.
    if (n && *n >= 1 && *n <= 3) badEndNo_ = *n;
    else trace("talk: setBadEndNo " + arg + " is not 1 to 3; kept " + std::to_string(badEndNo_));
}
