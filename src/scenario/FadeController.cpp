#include "scenario/FadeController.hpp"

#include <utility>

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"

FadeController::FadeController(pf::MovieClip* fadeInOutPop, pf::DisplayObjectContainer* parentScene)
    : fadeInOutPop(fadeInOutPop), parentScene(parentScene) {
    if (!fadeInOutPop) pf::trace("FadeController: no fade overlay");
}

void FadeController::startFadeInAnime(FinishFunc finishFunc) {
    finishFadeInAnimeFunc = std::move(finishFunc);
    start("fadeInBlack", FADE_IN);
}

void FadeController::startLongFadeInAnime(FinishFunc finishFunc) {
    finishFadeInAnimeFunc = std::move(finishFunc);
    start("longFadeInBlack", FADE_IN);
}

void FadeController::startFinalFadeInAnime(FinishFunc finishFunc) {
    finishFadeInAnimeFunc = std::move(finishFunc);
    start("finalFadeInBlack", FADE_IN);
}

void FadeController::startFadeOutAnime(FinishFunc finishFunc) {
    finishFadeOutAnimeFunc = std::move(finishFunc);
    start("fadeOutBlack", FADE_OUT);
}

void FadeController::start(const std::string& label, const char* state) {
    state_ = state;
    if (!fadeInOutPop) return;
    if (parentScene && fadeInOutPop->parent() == parentScene) parentScene->addChild(fadeInOutPop->self());
    fadeInOutPop->gotoAndPlay(label);
    fadeInOutPop->visible = true;
}

void FadeController::play_loop() {
    if (state_ == NO_ANIME) return;
    // Without an overlay there is nothing to wait for: the fade ends at once.
    if (fadeInOutPop && fadeInOutPop->isPlaying()) return;
    if (fadeInOutPop) fadeInOutPop->visible = false;
    const bool wasFadeIn = state_ == FADE_IN;
    state_ = NO_ANIME;
    // Taken out of its slot first: the callback may start the next fade of the same kind.
    FinishFunc fn = std::move(wasFadeIn ? finishFadeInAnimeFunc : finishFadeOutAnimeFunc);
    (wasFadeIn ? finishFadeInAnimeFunc : finishFadeOutAnimeFunc) = nullptr;
    // A copy: the callback may set finishArg for the fade it starts.
    const std::string arg = finishArg;
    if (fn) fn(arg);
}
