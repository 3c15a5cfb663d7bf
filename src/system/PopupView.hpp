#pragma once
// The popup stack of a scene: views (clips beside the popup in the same scene) shown over
// a shared backdrop, each opening with frames 2 up to its opening stop and closing with the
// frames after it up to its last frame. One segment is tracked at a time; its end is
// reported through a one-shot callback. A view over another shades the one below more lightly
// than the scene (the backdrop's frame 2, when it has one).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/movie_clip.hpp"

namespace pf {
class Library;
}

namespace PopupViewStatus {
inline constexpr const char* START_ANIMATION = "startAnimation";
inline constexpr const char* SHOWING = "showing";
inline constexpr const char* CLOSE_ANIMATION = "closeAnimation";
inline constexpr const char* NOT_SHOWING = "notShowing";
}  // namespace PopupViewStatus

class PopupView : public pf::MovieClip {
public:
    static constexpr const char* TRACE_OTHER_PARENT = "親シーンが違う";
    static constexpr const char* TRACE_NO_VIEW = "viewがないよ";
    static constexpr const char* TRACE_ANIMATION_END = "アニメ終わり";

    PopupView();

    // Makes the library build "PopupView" as this class.
    static void bindClass(pf::Library& library);

    // What the room, floor map and meeting scenes call on their popup; it raises no touch
    // blocker, and the popup reaches nothing through the application object.
    void _init(pf::DisplayObject* parentScene);
    // Called by the owner scene every frame; ends the tracked segment once its view stops.
    void play_loop();
    void pushNewView(pf::MovieClip* newView, bool startAnimation = true);
    void popView(bool isAnimation = true);
    void removeAllView();

    std::vector<std::shared_ptr<pf::MovieClip>> viewQueue;
    std::shared_ptr<pf::MovieClip> animationView;
    std::string popupViewStatus = PopupViewStatus::NOT_SHOWING;
    std::function<void()> finishAnimationFunction;

private:
    pf::MovieClip* background() const;
    void resetBackground();
    // The backdrop's shade for the number of views shown.
    void shadeBackground();
    // Hides the popup when the stack is empty, else raises it and the top view above it.
    void restack(bool showTop);
    void raise(pf::DisplayObject* o);
    // Takes a view whose close is tracked off the stack at once (no callback).
    void finishPendingClose();
};
