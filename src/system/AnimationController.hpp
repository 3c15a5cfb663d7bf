#pragma once
// Plays one segment of a clip and reports, once, when a frame script has stopped the clip.
// Every wait for an editor-drawn animation goes through here.
#include <functional>
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"

class AnimationController {
public:
    // parentScene is kept but never read; the clip is held weakly, so a controller outliving
    // its scene's clips just stops reporting.
    AnimationController(pf::DisplayObject* parentScene, pf::MovieClip* animationMC);

    // Shows the clip and plays it from the label.
    void startAnimation(const std::string& labelName);
    // Shows the clip and plays it from the frame.
    void startAnimationWithNumber(int frameNumber);
    // Called by the owner every frame: once the clip has stopped, the segment ends and
    // finishFunc, if set, is cleared and then called (so it may start the next one).
    void play_loop();

    bool isRunning() const { return running_; }
    pf::MovieClip* clip() const { return clip_.lock().get(); }

    std::function<void()> finishFunc;

private:
    pf::DisplayObject* parentScene_;
    std::weak_ptr<pf::MovieClip> clip_;
    bool running_ = false;
};
