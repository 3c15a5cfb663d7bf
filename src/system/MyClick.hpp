#pragma once
// One registered object of the click manager: follows the press and the release on it,
// shades it while pressed and sends the app's own tap events.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/display/display.hpp"

// A tap handler. The key identifies the subscription, so the same handler is never
// subscribed twice to one object and can be taken off exactly; a bare function gets a
// key of its own from the record that subscribes it.
struct ClickHandler {
    ClickHandler() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ClickHandler> &&
                                                std::is_invocable_v<F&, pf::Event&>>>
    ClickHandler(F&& f) : fn(std::forward<F>(f)) {}
    ClickHandler(pf::ListenerKey k, pf::Listener f) : key(std::move(k)), fn(std::move(f)) {}

    pf::ListenerKey key;
    pf::Listener fn;
    explicit operator bool() const { return static_cast<bool>(fn); }
};

class MyClick : public std::enable_shared_from_this<MyClick> {
public:
    static constexpr const char* MY_CLICK = "MY_CLICK";
    static constexpr const char* MY_DOWN = "MY_DOWN";
    static constexpr const char* MY_MOVE = "MY_MOVE";
    static constexpr const char* MY_OUT = "MY_OUT";
    static constexpr const char* MY_OVER = "MY_OVER";

    explicit MyClick(pf::DisplayObject& object);
    ~MyClick();
    MyClick(const MyClick&) = delete;
    MyClick& operator=(const MyClick&) = delete;

    int down_flg = 0;
    double meido = 0;     // press lightness
    double defMeido = 0;  // resting lightness
    bool clickFlg = true;
    int downEventFlg = 0;
    // Slots of the kinds down, click, move, out and over.
    ClickHandler setFunc1, setFunc2, setFunc3, setFunc4, setFunc5;
    bool func1Flg = false, func2Flg = false, func3Flg = false, func4Flg = false, func5Flg = false;
    // Weak: a record must never keep a dropped object alive nor reach it once it is gone.
    std::weak_ptr<pf::DisplayObject> obj;
    int key = 0;

    // Subscribes the handler to the type on the object (once per key) and keeps it in the slot.
    void subscribe(const std::string& type, ClickHandler& slot, ClickHandler handler);
    // Listens to these platform pointer events on the object; each only once.
    void track(std::initializer_list<const char*> platformEvents);
    // Takes every subscription this record made off the object: all handlers it ever
    // subscribed, not only those left in the slots, and the press tracking.
    void detach();

    // Replaces the colour transform for a lightness; an object with alpha exactly 0 is left.
    void tint(double lightness);
    // The colour transform of a lightness; alpha multiplier and offset come from `keep`.
    static pf::ColorTransform lightnessTransform(double lightness, const pf::ColorTransform& keep);

private:
    void onPlatformEvent(pf::Event& e);
    void onPress(pf::Event& e);
    void onRelease(pf::Event& e);
    void onMove(pf::Event& e);
    void onRollOut(pf::Event& e);
    void onRollOver(pf::Event& e);
    void send(const char* type, const pf::Event& cause);

    std::vector<std::pair<std::string, pf::ListenerKey>> subscribed_;
    std::vector<std::string> tracked_;
    int anonymous_ = 0;
};
