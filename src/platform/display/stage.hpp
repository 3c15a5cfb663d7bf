#pragma once
// The root of the display tree. It knows the design size (640x960), the real display's size
// in design pixels and where the design box sits in it, takes the single pointer in design
// coordinates, and runs the display's share of a tick (see docs/platform.md, "Tick order").
#include <string>

#include "platform/display/display.hpp"

namespace pf {

class Stage : public DisplayObjectContainer {
public:
    static constexpr double kDesignWidth = 640;
    static constexpr double kDesignHeight = 960;

    Stage();
    ~Stage() override;
    const char* kind() const override { return "Stage"; }

    double stageWidth() const { return kDesignWidth; }
    double stageHeight() const { return kDesignHeight; }

    // Frames per second; 0 stops clips and the frame event (life-cycle events still arrive).
    double frameRate() const { return frameRate_; }
    void setFrameRate(double fps);

    // The whole display in design pixels, never smaller than the design box. The box is
    // centred: the margins are designOffsetX/Y = ceil(extra / 2) on the left/top.
    void setDisplaySize(double widthDesignPx, double heightDesignPx);
    double displayWidth() const { return displayWidth_; }
    double displayHeight() const { return displayHeight_; }
    double designOffsetX() const { return offsetX_; }
    double designOffsetY() const { return offsetY_; }

    // The single touch pointer, in design coordinates (0,0 = top-left of the design box;
    // negative or beyond 640/960 inside the margins). Hit-tests, then dispatches bubbling
    // mouseDown/mouseUp/mouseMove at the innermost target, plus rollOut/rollOver on changes.
    void pointerDown(double x, double y);
    void pointerUp(double x, double y);
    void pointerMove(double x, double y);
    // The pointer left the window: rollOut on what it was over, then mouseLeave on the stage.
    void pointerLeave();
    double mouseX() const { return mouseX_; }
    double mouseY() const { return mouseY_; }
    bool pointerPressed() const { return pressed_; }

    // The object that would take a press at a design point: the innermost visible object
    // whose drawn area (or hit area) contains it, respecting mouseEnabled, mouseChildren
    // and masks; the stage itself when nothing else takes it. Alpha is ignored.
    DisplayObject* hitTestPoint(double x, double y);

    // The display's steps of a tick, in the order the runtime calls them:
    // (4) playheads of every live playing clip advance (on the tree or not);
    void advanceClips();
    // (5) ENTER_FRAME to every dispatcher that listens to it, in subscription order;
    void broadcastEnterFrame();
    // (6) actions of frames entered since the last call (including gotos made meanwhile).
    void runFrameActions();
    // Steps 4-6 in order, then EXIT_FRAME; does nothing while the frame rate is 0.
    void tickFrame();

    // Stage coordinates are the design coordinates.
    EventDispatcher* bubbleParent() const override { return nullptr; }

private:
    void updateRollOver(DisplayObject* target);
    // Hit test, roll-over update, then the event on what is under the pointer.
    void dispatchPointer(const char* type, double x, double y);

    double frameRate_ = 24;
    double displayWidth_ = kDesignWidth, displayHeight_ = kDesignHeight;
    double offsetX_ = 0, offsetY_ = 0;
    double mouseX_ = 0, mouseY_ = 0;
    bool pressed_ = false;
    // The chain the pointer is over (innermost first), held weakly so removed objects go.
    std::vector<std::weak_ptr<DisplayObject>> over_;
};

}  // namespace pf
