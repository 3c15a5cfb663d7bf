#pragma once
// The members' cut-in at the start of a meeting: the day's clip plays, holds, fades out and
// is removed; then finishFunc runs once.
#include <functional>
#include <memory>

class AnimationController;
class SoundMaster;
namespace pf {
class DisplayObjectContainer;
class Library;
class MovieClip;
}  // namespace pf

namespace ViewAnimationStatus {
inline constexpr int WAIT = 0;
inline constexpr int STARTED = 1;
inline constexpr int FINISHED = 2;
inline constexpr int FADEOUT = 3;
}  // namespace ViewAnimationStatus

class MemberView {
public:
    static constexpr int MAX_DELAY = 12;

    MemberView(pf::DisplayObjectContainer* parentScene, const pf::Library* library, SoundMaster* soundMaster);
    ~MemberView();

    // Shows the cut-in of dayCount.
    void startShowMemberView(int day);
    void play_loop();

    std::function<void()> finishFunc;
    int dayCount = 1;
    int delayCount = 0;
    int animationStatus = ViewAnimationStatus::WAIT;
    pf::MovieClip* memberView() const { return memberView_.get(); }

private:
    void finish();

    pf::DisplayObjectContainer* parentScene_;
    const pf::Library* library_;
    SoundMaster* sound_;
    std::shared_ptr<pf::MovieClip> memberView_;
    std::unique_ptr<AnimationController> animationCon_;
};
