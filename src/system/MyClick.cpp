#include "system/MyClick.hpp"

#include <algorithm>

MyClick::MyClick(pf::DisplayObject& object) : obj(object.weak_from_this()) {}

MyClick::~MyClick() { detach(); }

void MyClick::subscribe(const std::string& type, ClickHandler& slot, ClickHandler handler) {
    auto o = obj.lock();
    if (!o || !handler) return;
    if (!handler.key.owner) handler.key = {this, "handler#" + std::to_string(++anonymous_)};
    if (o->addEventListener(type, handler.key, handler.fn)) subscribed_.emplace_back(type, handler.key);
    slot = std::move(handler);
}

void MyClick::track(std::initializer_list<const char*> platformEvents) {
    auto o = obj.lock();
    if (!o) return;
    std::weak_ptr<MyClick> weakSelf = weak_from_this();
    for (const char* type : platformEvents) {
        if (std::find(tracked_.begin(), tracked_.end(), type) != tracked_.end()) continue;
        tracked_.emplace_back(type);
        o->addEventListener(type, pf::ListenerKey{this, std::string("track:") + type}, [weakSelf](pf::Event& e) {
            // The record may be dropped by a handler of an earlier listener of this event.
            if (auto self = weakSelf.lock()) self->onPlatformEvent(e);
        });
    }
}

void MyClick::detach() {
    if (auto o = obj.lock()) {
        for (auto& [type, k] : subscribed_) o->removeEventListener(type, k);
        o->removeListenersOf(this);
    }
    subscribed_.clear();
    tracked_.clear();
}

pf::ColorTransform MyClick::lightnessTransform(double l, const pf::ColorTransform& keep) {
    pf::ColorTransform ct;
    ct.alphaMultiplier = keep.alphaMultiplier;
    ct.alphaOffset = keep.alphaOffset;
    if (l < 0) {
        ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = 1 + l;
    } else {
        ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = 1 - l;
        ct.redOffset = ct.greenOffset = ct.blueOffset = 255 * l;
    }
    return ct;
}

void MyClick::tint(double lightness) {
    auto o = obj.lock();
    if (!o || o->alpha == 0) return;
    o->colorTransform = lightnessTransform(lightness, o->colorTransform);
}

void MyClick::onPlatformEvent(pf::Event& e) {
    // Handlers may drop the object; keep it until this event is handled.
    auto keepSelf = shared_from_this();
    auto keepObj = obj.lock();
    if (!keepObj) return;
    if (e.type == pf::ev::MOUSE_DOWN) onPress(e);
    else if (e.type == pf::ev::MOUSE_UP) onRelease(e);
    else if (e.type == pf::ev::MOUSE_MOVE) onMove(e);
    else if (e.type == pf::ev::ROLL_OUT) onRollOut(e);
    else if (e.type == pf::ev::ROLL_OVER) onRollOver(e);
}

void MyClick::onPress(pf::Event& e) {
    if (!clickFlg) return;
    down_flg = 1;
    tint(meido);
    if (downEventFlg == 1) send(MY_DOWN, e);
}

void MyClick::onRelease(pf::Event& e) {
    if (down_flg != 1) return;
    down_flg = 0;
    if (!func1Flg && !func2Flg) return;
    tint(defMeido);
    if (func2Flg && clickFlg) send(MY_CLICK, e);
}

void MyClick::onMove(pf::Event& e) {
    if (down_flg == 1 && func3Flg) send(MY_MOVE, e);
}

void MyClick::onRollOut(pf::Event& e) {
    if (down_flg != 1) return;
    down_flg = 0;
    if (!func1Flg && !func2Flg) return;
    tint(defMeido);
    if (func4Flg) send(MY_OUT, e);
}

void MyClick::onRollOver(pf::Event& e) {
    if (func5Flg) send(MY_OVER, e);
}

void MyClick::send(const char* type, const pf::Event& cause) {
    // Dispatched at the innermost object under the pointer, so it bubbles from there.
    pf::EventDispatcher* at = cause.target;
    std::shared_ptr<pf::DisplayObject> keepTarget;
    if (auto* d = dynamic_cast<pf::DisplayObject*>(at)) keepTarget = d->weak_from_this().lock();
    if (!keepTarget) {
        keepTarget = obj.lock();
        at = keepTarget.get();
    }
    if (!at) return;
    pf::Event out;
    out.type = type;
    out.bubbles = true;
    out.cancelable = false;
    out.stageX = cause.stageX;
    out.stageY = cause.stageY;
    out.localX = cause.localX;
    out.localY = cause.localY;
    at->dispatchEvent(out);
}
