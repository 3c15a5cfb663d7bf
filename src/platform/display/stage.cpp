#include "platform/display/stage.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"

namespace pf {

namespace {

struct Hit {
    bool hit = false;
    DisplayObject* target = nullptr;  // null: hit, but nothing here takes pointer input
};

// The drawn area of a hit area's subtree; visibility and pointer flags do not matter there.
bool regionHit(const DisplayObject& o, const Matrix& toStage, Point p) {
    Point l = toStage.inverted().apply(p);
    if (o.hitTestOwn(l.x, l.y)) return true;
    if (auto* c = o.asContainer())
        for (auto& ch : c->children())
            if (regionHit(*ch, toStage * ch->localMatrix(), p)) return true;
    return false;
}

Hit hitIn(DisplayObject& o, const Matrix& toStage, Point p) {
    if (!o.visible) return {};
    if (o.mask && !o.maskStageRect().contains(p.x, p.y)) return {};
    bool any = false;
    if (auto* c = o.asContainer()) {
        const auto& kids = c->children();
        for (int i = static_cast<int>(kids.size()) - 1; i >= 0; --i) {
            DisplayObject& ch = *kids[i];
            if (!ch.visible || &ch == o.hitArea.get()) continue;
            Hit h = hitIn(ch, toStage * ch.localMatrix(), p);
            if (!h.hit) continue;
            if (c->mouseChildren && h.target) return h;
            // Hit, but nothing below takes it (or children take no taps): this container may.
            any = true;
            if (!c->mouseChildren) break;
        }
    }
    if (o.hitArea) {
        const DisplayObject& ha = *o.hitArea;
        // A hit area off the tree is read in the owner's space.
        Matrix m = ha.parent() ? ha.concatenatedMatrix() : toStage * ha.localMatrix();
        any = regionHit(ha, m, p);
    } else if (!any) {
        Point l = toStage.inverted().apply(p);
        any = o.hitTestOwn(l.x, l.y);
    }
    if (!any) return {};
    return {true, o.mouseEnabled ? &o : nullptr};
}

}  // namespace

Stage::Stage() { name = "stage"; }
Stage::~Stage() = default;

void Stage::setFrameRate(double fps) {
    if (!std::isfinite(fps) || fps < 0) {
        trace("stage: frame rate " + std::to_string(fps) + " ignored");
        return;
    }
    frameRate_ = fps;
}

void Stage::setDisplaySize(double w, double h) {
    displayWidth_ = std::isfinite(w) ? std::max(w, kDesignWidth) : kDesignWidth;
    displayHeight_ = std::isfinite(h) ? std::max(h, kDesignHeight) : kDesignHeight;
    // Rounding up keeps the margins whole: a width of 701 leaves 61 spare and gives an offset of
    // 31, while a width of 640 or less gives 0.
    offsetX_ = std::ceil((displayWidth_ - kDesignWidth) / 2);
    offsetY_ = std::ceil((displayHeight_ - kDesignHeight) / 2);
}

DisplayObject* Stage::hitTestPoint(double px, double py) {
    Hit h = hitIn(*this, localMatrix(), {px, py});
    return h.target ? h.target : this;
}

void Stage::updateRollOver(DisplayObject* target) {
    std::vector<DisplayObject*> now;
    for (DisplayObject* o = target; o && o != this; o = o->parent()) now.push_back(o);
    // Still over the same live chain (a press after a press on one button): nothing to send.
    if (now.size() == over_.size() &&
        std::equal(now.begin(), now.end(), over_.begin(), [](DisplayObject* o, const std::weak_ptr<DisplayObject>& w) {
            return w.lock().get() == o;
        }))
        return;
    std::vector<DisplayObjectPtr> left, entered;
    for (auto& w : over_)
        if (auto o = w.lock(); o && std::find(now.begin(), now.end(), o.get()) == now.end()) left.push_back(o);
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        bool was = std::any_of(over_.begin(), over_.end(), [&](auto& w) { return w.lock().get() == *it; });
        if (!was)
            if (auto o = (*it)->weak_from_this().lock()) entered.push_back(o);
    }
    over_.clear();
    for (auto* o : now) over_.push_back(o->weak_from_this());
    auto send = [this](const std::vector<DisplayObjectPtr>& to, const char* type) {
        for (auto& o : to) {
            Event e;
            e.type = type;
            e.stageX = mouseX_;
            e.stageY = mouseY_;
            o->dispatchEvent(e);
        }
    };
    send(left, ev::ROLL_OUT);
    send(entered, ev::ROLL_OVER);
}

void Stage::dispatchPointer(const char* type, double px, double py) {
    mouseX_ = px;
    mouseY_ = py;
    DisplayObject* t = hitTestPoint(px, py);
    auto keep = t->weak_from_this().lock();
    updateRollOver(t);
    // A roll handler may have removed the target; the event then goes to what is there now.
    if (t != this && !keep) {
        t = hitTestPoint(px, py);
        keep = t->weak_from_this().lock();
    }
    Event e;
    e.type = type;
    e.bubbles = true;
    e.stageX = px;
    e.stageY = py;
    t->dispatchEvent(e);
}

void Stage::pointerDown(double px, double py) {
    pressed_ = true;
    dispatchPointer(ev::MOUSE_DOWN, px, py);
}

void Stage::pointerUp(double px, double py) {
    pressed_ = false;
    dispatchPointer(ev::MOUSE_UP, px, py);
}

void Stage::pointerMove(double px, double py) { dispatchPointer(ev::MOUSE_MOVE, px, py); }

void Stage::pointerLeave() {
    pressed_ = false;
    // A null target gives an empty chain, so every live object in over_ counts as left.
    updateRollOver(nullptr);
    Event e;
    e.type = ev::MOUSE_LEAVE;
    e.stageX = mouseX_;
    e.stageY = mouseY_;
    dispatchEvent(e);
}

void Stage::advanceClips() {
    if (frameRate_ > 0) MovieClip::advanceAll();
}

void Stage::broadcastEnterFrame() {
    // The qualifier is needed: the plain name would call this method again without end.
    if (frameRate_ > 0) EventDispatcher::broadcastEnterFrame();
}

void Stage::runFrameActions() {
    if (frameRate_ > 0) MovieClip::runAllPendingActions();
}

void Stage::tickFrame() {
    advanceClips();
    broadcastEnterFrame();
    runFrameActions();
    broadcastExitFrame();
}

}  // namespace pf
