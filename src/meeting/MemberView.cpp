#include "meeting/MemberView.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "system/AnimationController.hpp"
#include "system/SoundMaster.hpp"

MemberView::MemberView(pf::DisplayObjectContainer* parentScene, const pf::Library* library, SoundMaster* soundMaster)
    : parentScene_(parentScene), library_(library), sound_(soundMaster) {}

MemberView::~MemberView() = default;

void MemberView::startShowMemberView(int day) {
    dayCount = day;
    // A cut-in still shown would otherwise stay in the scene for good.
    if (memberView_) {
        if (auto* p = memberView_->parent()) p->removeChild(memberView_.get());
        memberView_.reset();
    }
    const std::string cls = "MemberView" + std::to_string(day);
    try {
        if (library_) memberView_ = library_->createAs<pf::MovieClip>(cls);
    } catch (const std::exception& e) {
        pf::trace(std::string("cut-in: ") + e.what());
    }
    if (!memberView_ || !parentScene_) {
        // Without its clip the meeting still starts.
        pf::trace("cut-in: no clip " + cls + "; the meeting starts without it");
        animationStatus = ViewAnimationStatus::FADEOUT;
        delayCount = MAX_DELAY + 1;
        return;
    }
    // The clip's timeline sounds: five impacts and the closing beat.
    for (int f : {9, 14, 19, 24, 29})
        memberView_->addFrameScript(f, [this] {
            if (sound_) sound_->playSE("cutin");
        });
    memberView_->addFrameScript(44, [this] {
        if (sound_) sound_->playSE("don");
    });
    memberView_->x = -100;
    memberView_->y = -100;
    parentScene_->addChild(memberView_);
    animationCon_ = std::make_unique<AnimationController>(parentScene_, memberView_.get());
    animationCon_->finishFunc = [this] { animationStatus = ViewAnimationStatus::FINISHED; };
    animationCon_->startAnimationWithNumber(2);
    animationStatus = ViewAnimationStatus::STARTED;
}

void MemberView::play_loop() {
    if (animationCon_) animationCon_->play_loop();
    if (animationStatus == ViewAnimationStatus::FINISHED) {
        if (delayCount > MAX_DELAY) {
            // The counter went from 0 to 13 during the hold and must start again at 0, or the fade
            // would be over on its first frame.
            delayCount = 0;
            animationStatus = ViewAnimationStatus::FADEOUT;
        } else {
            ++delayCount;
        }
    } else if (animationStatus == ViewAnimationStatus::FADEOUT) {
        if (delayCount > MAX_DELAY) {
            finish();
        } else {
            ++delayCount;
            // Runs down to -1/12 at the last step; an alpha below 0 shows nothing, so it is kept at 0.
            if (memberView_) memberView_->alpha = std::max(0.0, (MAX_DELAY - delayCount) / double(MAX_DELAY));
        }
    }
}

void MemberView::finish() {
    delayCount = 0;
    animationStatus = ViewAnimationStatus::WAIT;
    if (memberView_) {
        memberView_->alpha = 1;
        if (auto* p = memberView_->parent()) p->removeChild(memberView_.get());
        memberView_.reset();
    }
    // Moved out and cleared before the call, so it runs once and the callee may store a new
    // finishFunc without losing it.
    auto f = std::move(finishFunc);
    finishFunc = nullptr;
    if (f) f();
}
