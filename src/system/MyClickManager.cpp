#include "system/MyClickManager.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"

MyClickManager::MyClickManager(double commonDownMeido) : commonDownMeido(commonDownMeido) {}

MyClickManager::~MyClickManager() {
    for (auto& r : myClickArr) r->detach();
}

void MyClickManager::purge() {
    std::erase_if(myClickArr, [](const std::shared_ptr<MyClick>& r) { return r->obj.expired(); });
}

MyClick* MyClickManager::recordOf(const pf::DisplayObject* obj) const {
    if (!obj) return nullptr;
    for (auto& r : myClickArr) {
        auto o = r->obj.lock();
        if (o && o.get() == obj) return r.get();
    }
    return nullptr;
}

std::shared_ptr<MyClick> MyClickManager::findOrCreate(pf::DisplayObject* obj) {
    if (!obj) {
        pf::trace("MyClickManager: no object to register");
        return nullptr;
    }
    purge();
    for (auto& r : myClickArr)
        if (r->obj.lock().get() == obj) return r;
    if (obj->weak_from_this().expired()) {
        // Only shared objects can be held weakly; anything else could dangle.
        pf::trace("MyClickManager: object \"" + obj->name + "\" is not shared; not registered");
        return nullptr;
    }
    auto r = std::make_shared<MyClick>(*obj);
    myClickArr.push_back(r);
    return r;
}

void MyClickManager::addEventListener(pf::DisplayObject* obj, ClickHandler handler) {
    auto r = findOrCreate(obj);
    if (!r) return;
    r->subscribe(MyClick::MY_CLICK, r->setFunc2, std::move(handler));
    r->func2Flg = true;
    r->func1Flg = false;
    r->downEventFlg = 0;
    r->meido = commonDownMeido;
    r->track({pf::ev::MOUSE_DOWN, pf::ev::MOUSE_UP, pf::ev::ROLL_OUT});
}

void MyClickManager::addEventListenerDown(pf::DisplayObject* obj, ClickHandler handler) {
    auto r = findOrCreate(obj);
    if (!r) return;
    r->subscribe(MyClick::MY_DOWN, r->setFunc1, std::move(handler));
    r->func1Flg = true;
    r->func2Flg = false;
    r->downEventFlg = 1;
    r->meido = commonDownMeido;
    r->track({pf::ev::MOUSE_DOWN, pf::ev::MOUSE_UP, pf::ev::ROLL_OUT});
}

void MyClickManager::addEventListenerDownUp(pf::DisplayObject* obj, ClickHandler downHandler,
                                            ClickHandler clickHandler) {
    auto r = findOrCreate(obj);
    if (!r) return;
    r->subscribe(MyClick::MY_DOWN, r->setFunc1, std::move(downHandler));
    r->subscribe(MyClick::MY_CLICK, r->setFunc2, std::move(clickHandler));
    r->func1Flg = true;
    r->func2Flg = true;
    r->downEventFlg = 1;
    r->meido = commonDownMeido;
    r->track({pf::ev::MOUSE_DOWN, pf::ev::MOUSE_UP, pf::ev::ROLL_OUT});
}

void MyClickManager::addEventListenerMove(pf::DisplayObject* obj, ClickHandler handler) {
    auto r = findOrCreate(obj);
    if (!r) return;
    r->subscribe(MyClick::MY_MOVE, r->setFunc3, std::move(handler));
    r->func3Flg = true;
    r->track({pf::ev::MOUSE_MOVE, pf::ev::MOUSE_DOWN, pf::ev::MOUSE_UP, pf::ev::ROLL_OUT});
}

void MyClickManager::addEventListenerOut(pf::DisplayObject* obj, ClickHandler handler) {
    auto r = findOrCreate(obj);
    if (!r) return;
    r->subscribe(MyClick::MY_OUT, r->setFunc4, std::move(handler));
    r->func4Flg = true;
    r->track({pf::ev::ROLL_OUT});
}

void MyClickManager::addEventListenerOver(pf::DisplayObject* obj, ClickHandler handler) {
    auto r = findOrCreate(obj);
    if (!r) return;
    r->subscribe(MyClick::MY_OVER, r->setFunc5, std::move(handler));
    r->func5Flg = true;
    r->track({pf::ev::ROLL_OVER});
}

void MyClickManager::setKey(pf::DisplayObject* obj, int key) {
    if (auto r = findOrCreate(obj)) r->key = key;
}

int MyClickManager::getKey(const pf::Event& event) const {
    for (auto& r : myClickArr) {
        auto o = r->obj.lock();
        if (o && static_cast<pf::EventDispatcher*>(o.get()) == event.target) return r->key;
    }
    return 0;
}

void MyClickManager::removeEventListener(pf::DisplayObject* obj) {
    auto it = std::find_if(myClickArr.begin(), myClickArr.end(), [obj](const std::shared_ptr<MyClick>& r) {
        auto o = r->obj.lock();
        return o && o.get() == obj;
    });
    if (it == myClickArr.end()) return;
    // A handler running right now may be this record's; the record lives until it returns.
    std::shared_ptr<MyClick> r = *it;
    myClickArr.erase(it);
    r->detach();
}

void MyClickManager::removeEventListenerAll(pf::DisplayObject* container) {
    if (!container) return;
    std::vector<std::shared_ptr<MyClick>> dropped;
    std::erase_if(myClickArr, [&](const std::shared_ptr<MyClick>& r) {
        auto o = r->obj.lock();
        if (!o) return true;
        for (pf::DisplayObject* p = o.get(); p; p = p->parent()) {
            if (p->parent() == container) {
                dropped.push_back(r);
                return true;
            }
        }
        return false;
    });
    for (auto& r : dropped) r->detach();
}

void MyClickManager::setDefaultMeido(pf::DisplayObject* obj, double lightness) {
    if (MyClick* r = recordOf(obj)) {
        r->defMeido = lightness;
        r->tint(lightness);
    }
}

void MyClickManager::setDownMeido(pf::DisplayObject* obj, double lightness) {
    if (MyClick* r = recordOf(obj)) r->meido = lightness;
}

void MyClickManager::setClickFlg(pf::DisplayObject* obj, bool enabled) {
    if (MyClick* r = recordOf(obj)) r->clickFlg = enabled;
}
