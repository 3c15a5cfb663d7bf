/*
 * Runs one clip segment at a time: a start call shows the clip and sets running_, and play_loop
 * then polls isPlaying() until the clip stands still.
 */
#include "system/AnimationController.hpp"

#include "platform/core/trace.hpp"

namespace {
std::weak_ptr<pf::MovieClip> weakClip(pf::MovieClip* mc) {
    // The handle comes from the clip's own shared ownership. A clip that no shared_ptr owns locks
    // to null, so its handle is expired from the start and the constructor traces it.
    if (!mc) return {};
    return std::static_pointer_cast<pf::MovieClip>(mc->weak_from_this().lock());
}
}  // namespace

AnimationController::AnimationController(pf::DisplayObject* parentScene, pf::MovieClip* animationMC)
    : parentScene_(parentScene), clip_(weakClip(animationMC)) {
    if (animationMC && clip_.expired()) pf::trace("AnimationController: clip \"" + animationMC->name + "\" is not shared");
}

void AnimationController::startAnimation(const std::string& labelName) {
    auto mc = clip_.lock();
    if (!mc) {
        pf::trace("AnimationController: no clip for \"" + labelName + "\"");
        return;
    }
    mc->visible = true;
    mc->gotoAndPlay(labelName);
    running_ = true;
}

void AnimationController::startAnimationWithNumber(int frameNumber) {
    auto mc = clip_.lock();
    if (!mc) {
        pf::trace("AnimationController: no clip for frame " + std::to_string(frameNumber));
        return;
    }
    mc->visible = true;
    mc->gotoAndPlay(frameNumber);
    running_ = true;
}

void AnimationController::play_loop() {
    if (!running_) return;
    auto mc = clip_.lock();
    if (!mc) {
        // The clip went with its scene: nothing can end any more.
        running_ = false;
        // Dropping the callback also releases whatever it captured.
        finishFunc = nullptr;
        return;
    }
    if (mc->isPlaying()) return;
    // Cleared before the callback runs, because a callback that starts the next segment sets it
    // again; clearing it afterwards would leave that segment unwatched.
    running_ = false;
    if (finishFunc) {
        auto fn = std::move(finishFunc);
        finishFunc = nullptr;
        fn();
    }
}
