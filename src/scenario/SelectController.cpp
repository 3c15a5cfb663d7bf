#include "scenario/SelectController.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SoundMaster.hpp"

namespace {
pf::MovieClip* choiceIn(pf::MovieClip* view, int no) {
    if (!view) return nullptr;
    return view->findAs<pf::MovieClip>("select" + std::to_string(no) + ".aSelect");
}
}  // namespace

SelectController::SelectController(pf::MovieClip* selectMC, pf::MovieClip* talkAriaMC,
                                   MyClickManager& clickManager, SoundMaster* soundMaster)
    : selectView(selectMC), talkAria_(talkAriaMC), clicks_(clickManager), sound_(soundMaster) {
    if (!selectView) pf::trace("SelectController: no choice view");
    for (int i = 0; i < 3; ++i) {
        pf::MovieClip* choice = choiceIn(selectView, i + 1);
        choices_[i] = choice;
        if (!choice) continue;
        choiceAnime_[i] = std::make_unique<AnimationController>(nullptr, choice);
        // The clip's key is its reply number, 1 to 3, one above its index here, and onTap() gets
        // it back through getKey(). The handler captures this, so the destructor has to take the
        // listeners off.
        clicks_.addEventListener(choice, [this](pf::Event& e) { onTap(clicks_.getKey(e)); });
        clicks_.setKey(choice, i + 1);
        choice->mouseChildren = false;
    }
    if (selectView) viewAnime_ = std::make_unique<AnimationController>(nullptr, selectView);
}

SelectController::~SelectController() {
    for (pf::MovieClip* choice : choices_)
        if (choice) clicks_.removeEventListener(choice);
}

void SelectController::startShowSelectView(const std::vector<std::string>& selectArray, bool timeLimit) {
    if (!selectView || !viewAnime_) return;
    timed_ = timeLimit;
    counting_ = false;
    viewAnime_->startAnimationWithNumber(2);
    viewAnime_->finishFunc = [this] { afterOpen(); };
    if (talkAria_) clicks_.setClickFlg(talkAria_, false);

    const int count = static_cast<int>(selectArray.size()) - 1;
    shown_ = std::max(0, std::min(count, 3));
    if (count < 1) pf::trace("SelectController: no reply to show");
    for (int i = 1; i <= 3; ++i) {
        pf::MovieClip* choice = choices_[i - 1];
        if (!choice) continue;
        auto* holder = choice->parent();
        const bool shown = i <= count;
        if (holder) holder->visible = shown;
        choice->visible = shown;
        if (shown) {
            if (auto* text = choice->findAs<pf::TextField>("selectImage.textBody"))
                text->setText(selectArray[i]);
        }
    }
    // Greyed while the view opens, as a disabled button is: a press now does nothing, and
    // the player sees why.
    setChoicesReady(false);
    if (auto* bar = selectView->getChildByName("timeLimit")) bar->visible = timed_;
}

void SelectController::afterOpen() {
    if (shown_ == 0 && !timed_) {
        // Nothing could ever be tapped and no time runs out: close as at a time-out
        // instead of holding the talk for good.
        selectNo = 0;
        startClose();
        return;
    }
    if (timed_) {
        counting_ = true;
        playSE("timer");
    }
    setChoicesReady(true);
}

void SelectController::onTap(int key) {
    if (key < 1 || key > 3) {
        pf::trace("SelectController: tap with no reply number " + std::to_string(key));
        return;
    }
    // Taps are ignored while the view's own timeline plays. Once a tap is accepted, the choices
    // are switched off below, so a second tap cannot replace selectNo while the chosen clip is
    // still animating.
    if (!selectView || selectView->isPlaying()) return;
    selectNo = key;
    for (int i = 1; i <= 3; ++i) {
        auto& anime = choiceAnime_[i - 1];
        if (!anime) continue;
        if (i == key) {
            anime->startAnimation("moveSelect" + std::to_string(i));
            anime->finishFunc = [this] { startClose(); };
        } else {
            anime->startAnimation("moveNoSelect");
        }
    }
    setChoicesTappable(false);
    playSE("decision");
    stopSE("timer");
    counting_ = false;
}

void SelectController::startClose() {
    viewAnime_->startAnimation("closeSelectView");
    viewAnime_->finishFunc = [this] { afterClose(); };
}

void SelectController::play_loop() {
    for (auto& anime : choiceAnime_)
        if (anime) anime->play_loop();
    if (viewAnime_) viewAnime_->play_loop();
    if (!counting_) return;
    if (count_ > TIME_LIMIT) {
        count_ = 0;
        counting_ = false;
        startClose();
        setChoicesReady(false);
        selectNo = 0;
        stopSE("timer");
        return;
    }
    ++count_;
    drawBar();
}

void SelectController::afterClose() {
    count_ = 0;
    selectView->visible = false;
    if (talkAria_) clicks_.setClickFlg(talkAria_, true);
    setChoicesReady(true);
    for (pf::MovieClip* choice : choices_)
        if (choice) choice->gotoAndStop(1);
    drawBar();
    // A copy: the owner may set a new callback from inside this one.
    auto fn = finishAnimationFunc;
    if (fn) fn(std::to_string(selectNo));
}

void SelectController::setChoicesTappable(bool on) {
    for (pf::MovieClip* choice : choices_)
        if (choice) clicks_.setClickFlg(choice, on);
}

void SelectController::setChoicesReady(bool ready) {
    setChoicesTappable(ready);
    for (pf::MovieClip* choice : choices_)
        if (choice) clicks_.setDefaultMeido(choice, ready ? 0 : -0.5);
}

void SelectController::drawBar() {
    if (!selectView) return;
    pf::DisplayObject* mask = selectView->find("timeLimit.timerMask");
    if (!mask) return;
    // At count_ 120 of 240 the mask stands half its own width to the right.
    mask->x = mask->width() * count_ / TIME_LIMIT;
}

void SelectController::playSE(const char* name) {
    if (sound_) sound_->playSE(name);
}

void SelectController::stopSE(const char* name) {
    if (sound_) sound_->stopSE(name);
}
