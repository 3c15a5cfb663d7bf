#pragma once
// Timeline clips: numbered and labelled frames, a playhead, frame actions and children that
// live on spans of frames with keyframed position, scale and alpha.
//
// Every live clip advances while it plays, whether or not it is on the display tree (a
// waiting scene off the display keeps its clips' state moving). A frame's actions run once
// when the frame is entered, in the tick's frame-action step, not again on a goto to the frame
// already shown. A clip created through the library enters frame 1 at once, so code that
// places it right after creation wins over its frame-1 actions.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.hpp"

namespace pf {

struct FrameLabel {
    std::string name;
    int frame = 1;
};

// One action of the layout's data, applied to the clip itself or to `target`, a dotted
// instance path below it.
struct FrameAction {
    enum class Kind { Stop, Play, Hide, Show, Move, SetAlpha, Remove, GotoAndPlay, GotoAndStop };
    Kind kind = Kind::Stop;
    std::string target;
    double x = 0, y = 0;  // Move
    double alpha = 1;     // SetAlpha
    int frame = 0;        // Goto*: a frame number, or 0 when `label` is used
    std::string label;
};

struct Keyframe {
    int frame = 1;
    std::optional<double> x, y, scaleX, scaleY, alpha;
    // Values between this keyframe and the next one are interpolated linearly.
    bool tween = false;
};

// A child placed by the timeline. It exists from frame `from` to frame `to` (0: the last
// frame) and keeps its identity across that span; code may remove it meanwhile.
struct TimelineChild {
    std::string name;
    int from = 1, to = 0;
    std::function<DisplayObjectPtr()> make;
    // With two or more keyframes the timeline sets the properties on every frame; with one
    // (or none) they are set once when the child is placed and code owns them afterwards.
    std::vector<Keyframe> keys;
};

class MovieClip : public DisplayObjectContainer {
public:
    MovieClip();
    ~MovieClip() override;
    const char* kind() const override { return "MovieClip"; }

    int totalFrames() const { return totalFrames_; }
    int currentFrame() const { return currentFrame_; }
    // The latest label at or before the current frame ("" when none).
    std::string currentLabel() const;
    // The label on exactly the current frame ("" when none).
    std::string currentFrameLabel() const;
    const std::vector<FrameLabel>& labels() const { return labels_; }
    bool isPlaying() const { return playing_; }

    void play() { setPlaying(true); }
    void stop() { setPlaying(false); }
    // Frame numbers are clamped to 1..totalFrames; an unknown label is traced and ignored.
    void gotoAndPlay(int frame);
    void gotoAndPlay(const std::string& label);
    void gotoAndStop(int frame);
    void gotoAndStop(const std::string& label);

    // Code run when `frame` is entered, after that frame's data actions. One script per
    // frame: a second call replaces it, an empty function clears it.
    void addFrameScript(int frame, std::function<void()> fn);

    // Building the timeline (the library does this; code may too).
    void setTotalFrames(int n);
    void addLabel(const std::string& name, int frame);
    void addFrameAction(int frame, FrameAction action);
    // Placed at once when its span holds the current frame.
    void addTimelineChild(TimelineChild child);

    // The tick's playhead step for this clip: moves on one frame when playing, wrapping
    // past the last frame to frame 1; a one-frame clip does not re-enter its frame. A clip
    // whose frame was entered by a goto and not yet acted on stays on it this tick (so does a
    // new clip whose frame 1 has actions or a script not yet run).
    void advanceFrame() override;
    // Runs the actions of a frame entered and not yet acted on. Returns true if it ran some.
    bool runPendingActions();

    // Every live clip, in creation order (the stage's tick steps use these).
    static void advanceAll();
    static void runAllPendingActions();

private:
    struct Placed {
        TimelineChild def;
        std::weak_ptr<DisplayObject> instance;
        bool placed = false;  // the playhead is inside the span and the child was made
    };
    int frameOf(const std::string& label) const;
    void enterFrame(int frame);
    void setPending(int frame);
    void setPlaying(bool playing);
    void syncChildren();
    bool inSpan(const Placed& p, int frame) const;
    void applyKeys(Placed& p, DisplayObject& o) const;
    void runAction(const FrameAction& a);

    int totalFrames_ = 1;
    int currentFrame_ = 1;
    bool playing_ = true;
    int pendingFrame_ = 1;  // frame whose actions are due, 0 when none
    bool fresh_ = true;     // still on the frame 1 it was made with, never acted on
    std::vector<FrameLabel> labels_;
    std::vector<std::vector<FrameAction>> actions_;       // index frame-1
    std::vector<std::function<void()>> scripts_;          // index frame-1
    std::vector<Placed> timeline_;
    std::size_t registryIndex_ = 0;
};

}  // namespace pf
