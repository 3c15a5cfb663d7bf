#include "system/MyScroll.hpp"

#include <cmath>

#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"

void DummySprite::_start(pf::DisplayObjectContainer* user, double positionX, double positionY, double _width,
                         double _height, int layerIndex) {
    if (!user) return;
    user->addChildAt(self(), layerIndex);
    clear();
    fillRect({positionX, positionY, _width, _height}, 0xFFFFFF);
    visible = false;
    user->hitArea = self();
}

void DummySprite::_remove() {
    pf::DisplayObjectContainer* p = parent();
    clear();
    if (!p) return;
    // The container may have been given another hit area since, which must stay.
    if (p->hitArea.get() == this) p->hitArea = nullptr;
    p->removeChild(this);
}

MyScroll::MyScroll(pf::DisplayObjectContainer* target, pf::Stage* stage, const pf::Rect* contentBounds)
    : TargetContainer(target), stage_(stage) {
    if (!target) return;
    targetAlive_ = target->weak_from_this();
    tgHitArea = std::make_shared<DummySprite>();
    const bool known = contentBounds && !contentBounds->empty();
    pf::Rect own = known ? *contentBounds : target->getBounds(target);
    tgHitArea->_start(target, own.x, own.y, own.width, own.height, 0);
    listen();

    // The hit area added above lies within the content, so the bounds stay the same.
    pf::DisplayObject* p = target->parent();
    pf::Rect b = known && p ? target->localMatrix().applyBounds(own) : target->getBounds(p);
    const double y0 = target->y;
    const double overH = std::abs(b.y - y0);
    const double underH = std::abs(b.y + b.height - y0);
    if (target->mask) {
        pf::DisplayObject* m = target->mask.get();
        pf::Rect mb = m->getBounds(m->parent() ? m->parent() : p);
        VIEW_AREA_MIN_Y = mb.y;
        VIEW_AREA_MAX_Y = mb.y + mb.height;
        MIN_Y = VIEW_AREA_MAX_Y - underH;
        MAX_Y = VIEW_AREA_MIN_Y + overH;
    } else {
        MIN_Y = y0 - underH;
        MAX_Y = y0 + overH;
    }
    if (MAX_Y < MIN_Y) MIN_Y = MAX_Y = y0;
}

MyScroll::~MyScroll() { _remove(); }

void MyScroll::listen() {
    pf::DisplayObjectContainer* t = TargetContainer;
    t->addEventListener(pf::ev::MOUSE_DOWN, {this, "MyScroll::press"}, [this](pf::Event& e) { onPress(e); });
    t->addEventListener(pf::ev::MOUSE_MOVE, {this, "MyScroll::move"}, [this](pf::Event& e) { onMove(e); });
    t->addEventListener(pf::ev::MOUSE_UP, {this, "MyScroll::up"}, [this](pf::Event&) { onEnd(); });
    t->addEventListener(pf::ev::ROLL_OUT, {this, "MyScroll::out"}, [this](pf::Event&) { onEnd(); });
    if (!stage_) stage_ = t->stage();
    if (stage_) stage_->addEventListener(pf::ev::MOUSE_LEAVE, {this, "MyScroll::leave"}, [this](pf::Event&) { onEnd(); });
}

void MyScroll::onPress(pf::Event& e) {
    if (mouseDownFlg == 1) return;
    zeroFlg = 0;
    movementY = 0;
    loopMovementY = 0;
    click_Y = def_click_Y = e.stageY;
    mouseDownFlg = 1;
}

void MyScroll::onMove(pf::Event& e) {
    if (mouseDownFlg == 0 || !TargetContainer) return;
    const double py = e.stageY;
    if (mouseDownFlg == 1) {
        const double d = def_click_Y - py;
        // Truncation lets 10.9 px still count as a tap. click_Y keeps the press position until
        // then, so the first drag step covers the whole distance.
        if (std::trunc(std::abs(d)) <= 10) return;
        mouseDownFlg = 3;
    }
    movementY = click_Y - py;
    TargetContainer->y -= movementY;
    click_Y = def_click_Y = py;
    if (zeroFlg == 0) loopMovementY = -movementY;
}

void MyScroll::onEnd() { mouseDownFlg = 0; }

void MyScroll::play_loop() {
    if (!startFlg || !TargetContainer || targetAlive_.expired()) return;
    double& y = TargetContainer->y;
    if (mouseDownFlg == 0 && zeroFlg == 0) {
        if (y < MIN_Y) {
            // A gap of 80 starts at 10 per step. Decaying by 0.92, the steps could add up to about
            // 115, enough to reach the edge, where the clamps below stop it.
            loopMovementY = (MIN_Y - y) / 8;
            zeroFlg = 1;
        } else if (y > MAX_Y) {
            loopMovementY = (MAX_Y - y) / 8;
            zeroFlg = 2;
        }
    }
    if (loopMovementY != 0 && mouseDownFlg == 0) {
        // After a last drag step under 1 px zeroFlg is dropped, so the next frame works out the
        // spring speed afresh from the remaining gap.
        if (std::trunc(std::abs(movementY)) == 0) {
            movementY = 0;
            zeroFlg = 0;
        }
        loopMovementY *= 0.92;
        if (loopMovementY > -0.2 && loopMovementY < 0.2) {
            loopMovementY = 0;
            zeroFlg = 0;
        }
        y += loopMovementY;
        if (zeroFlg == 2 && y <= MAX_Y) {
            y = MAX_Y;
            loopMovementY = 0;
            zeroFlg = 0;
        } else if (zeroFlg == 1 && y >= MIN_Y) {
            y = MIN_Y;
            loopMovementY = 0;
            zeroFlg = 0;
        }
    }
    checkVisible(false);
}

void MyScroll::checkVisible(bool force) {
    pf::DisplayObjectContainer* t = TargetContainer;
    if (!force && t->y == TargetMementoY) return;
    if (VIEW_AREA_MIN_Y == 0 && VIEW_AREA_MAX_Y == 0) return;
    TargetMementoY = t->y;
    // The hit area is a child too, hence the minus one. The list is rebuilt only when the count
    // differs.
    if (static_cast<int>(containsObject.size()) != t->numChildren() - 1) {
        containsObject.clear();
        for (const auto& c : t->children())
            if (!dynamic_cast<DummySprite*>(c.get())) containsObject.push_back(c);
    }
    for (const auto& weak : containsObject) {
        auto row = weak.lock();
        pf::DisplayObject* c = row.get();
        if (!c || c->parent() != t || !dynamic_cast<pf::MovieClip*>(c)) continue;
        const double top = c->y + t->y;
        const double h = c->height();
        // Both sides are in the coordinates of the container's parent. For a view from 100 to 400
        // and a height of 50, a row hides with its top below 50 or above 450.
        if (top + h < VIEW_AREA_MIN_Y) c->visible = false;
        else if (top - h > VIEW_AREA_MAX_Y) c->visible = false;
        else c->visible = true;
    }
}

void MyScroll::_remove() {
    if (tgHitArea) {
        tgHitArea->_remove();
        tgHitArea.reset();
    }
    mouseDownFlg = zeroFlg = 0;
    movementY = loopMovementY = 0;
    TargetMementoY = 0;
    MIN_Y = MAX_Y = VIEW_AREA_MIN_Y = VIEW_AREA_MAX_Y = 0;
    containsObject.clear();
    // TargetContainer is a raw pointer, so the weak reference decides whether it may still be
    // touched. stage_ has no such guard and must outlive this call.
    if (TargetContainer && !targetAlive_.expired()) TargetContainer->removeListenersOf(this);
    if (stage_) stage_->removeListenersOf(this);
    TargetContainer = nullptr;
    stage_ = nullptr;
}
