#pragma once
// Drag scrolling of a masked container: a drag starts only after more than 10 px of vertical
// movement (so a tap on a row stays a tap), the container coasts after the release with a
// velocity that decays every frame, springs back when it stands beyond its range, and rows
// well outside the view are hidden. The range is measured once, at construction: owners build
// a new scroller whenever the content changes.
#include <memory>
#include <vector>

#include "platform/display/display.hpp"

namespace pf {
class Stage;
}

// The container's invisible hit area, so presses between rows count.
class DummySprite : public pf::Shape {
public:
    void _start(pf::DisplayObjectContainer* user, double positionX, double positionY, double _width, double _height,
                int layerIndex);
    void _remove();
};

class MyScroll {
public:
    // The owner sets target's mask before construction; stage gives pointer-leave events.
    // contentBounds: the target's content bounds in its own space when the owner keeps them
    // (a list that grows by rows it measured once each), so the range needs no walk of them.
    explicit MyScroll(pf::DisplayObjectContainer* target, pf::Stage* stage = nullptr,
                      const pf::Rect* contentBounds = nullptr);
    ~MyScroll();
    MyScroll(const MyScroll&) = delete;
    MyScroll& operator=(const MyScroll&) = delete;

    void _start() { startFlg = true; }
    void play_loop();
    bool isMove() const { return loopMovementY != 0 || movementY != 0; }
    void _remove();

    pf::DisplayObjectContainer* TargetContainer = nullptr;
    std::shared_ptr<DummySprite> tgHitArea;
    bool startFlg = false;
    double click_Y = 0, def_click_Y = 0;
    double VIEW_AREA_MIN_Y = 0, VIEW_AREA_MAX_Y = 0;
    double MIN_Y = 0, MAX_Y = 0;
    int zeroFlg = 0;
    int mouseDownFlg = 0;
    double movementY = 0;
    double loopMovementY = 0;
    double TargetMementoY = 0;
    // Weak: a row taken out of the container while the count stayed the same is skipped.
    std::vector<std::weak_ptr<pf::DisplayObject>> containsObject;

private:
    void onPress(pf::Event& e);
    void onMove(pf::Event& e);
    void onEnd();
    void checkVisible(bool force);
    void listen();

    std::weak_ptr<pf::DisplayObject> targetAlive_;
    pf::Stage* stage_ = nullptr;
};
