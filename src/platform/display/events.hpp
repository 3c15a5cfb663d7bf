#pragma once
// Events with listener identity, bubbling of pointer events, and dispatch that survives
// handlers which add or remove listeners (or change scenes) while it runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class DisplayObject;

// Event type names used by the layer itself.
namespace ev {
inline constexpr const char* ENTER_FRAME = "enterFrame";
// After the frame's event and frame actions, before drawing; broadcast like ENTER_FRAME.
inline constexpr const char* EXIT_FRAME = "exitFrame";
inline constexpr const char* MOUSE_DOWN = "mouseDown";
inline constexpr const char* MOUSE_UP = "mouseUp";
inline constexpr const char* MOUSE_MOVE = "mouseMove";
inline constexpr const char* ROLL_OUT = "rollOut";
inline constexpr const char* ROLL_OVER = "rollOver";
inline constexpr const char* MOUSE_LEAVE = "mouseLeave";  // pointer left the stage (stage only)
inline constexpr const char* ADDED_TO_STAGE = "addedToStage";
inline constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
inline constexpr const char* ACTIVATE = "activate";
inline constexpr const char* DEACTIVATE = "deactivate";
inline constexpr const char* EXITING = "exiting";
inline constexpr const char* COMPLETE = "complete";
inline constexpr const char* SOUND_COMPLETE = "soundComplete";
}  // namespace ev

class EventDispatcher;

struct Event {
    std::string type;
    bool bubbles = false;
    bool cancelable = false;
    // The innermost object the event was dispatched at, and the one whose listener runs.
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;
    // Pointer events: stage coordinates (design pixels) and coordinates local to currentTarget.
    double stageX = 0, stageY = 0;
    double localX = 0, localY = 0;
    // Free-form payload of custom events (a location, a text).
    std::string data;

    void stopPropagation() { stopped_ = true; }
    void preventDefault() { if (cancelable) prevented_ = true; }
    bool isDefaultPrevented() const { return prevented_; }
    bool propagationStopped() const { return stopped_; }

    bool stopped_ = false;
    bool prevented_ = false;
};

using Listener = std::function<void(Event&)>;

// Identifies a subscription so it can be removed exactly and is never added twice:
// an owner address plus a name the owner chooses (for example its member function's name).
struct ListenerKey {
    const void* owner = nullptr;
    std::string name;
    bool operator==(const ListenerKey&) const = default;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // Subscribes unless the same key is already subscribed to that type. Returns false then.
    bool addEventListener(const std::string& type, ListenerKey key, Listener fn);
    // Anonymous subscription: the returned id removes it.
    std::uint64_t addEventListener(const std::string& type, Listener fn);
    bool removeEventListener(const std::string& type, const ListenerKey& key);
    bool removeEventListener(std::uint64_t id);
    // Drops every subscription whose key has this owner, on every type.
    void removeListenersOf(const void* owner);
    void removeAllListeners();
    bool hasEventListener(std::string_view type) const;

    // Runs this object's listeners of the event's type, then bubbles to display parents when
    // the event bubbles. Listeners added during a dispatch do not run in it; removed ones do not
    // run once removed. Returns false when a cancelable event was prevented.
    bool dispatchEvent(Event& e);
    bool dispatchEvent(const std::string& type, bool bubbles = false);

    // Sends ENTER_FRAME to every dispatcher subscribed to it, on the display tree or not, in
    // the order the subscriptions were made. Subscriptions made meanwhile wait for next time.
    static void broadcastEnterFrame();
    // The same for EXIT_FRAME.
    static void broadcastExitFrame();

    // The next object on the bubbling path (display parent); none for plain dispatchers.
    virtual EventDispatcher* bubbleParent() const { return nullptr; }
    // Maps stage coordinates into this object's space for localX/localY.
    virtual void stageToLocal(double sx, double sy, double& lx, double& ly) const { lx = sx; ly = sy; }

protected:
    void runListeners(Event& e);

public:
    struct Entry {
        std::uint64_t id;
        std::string type;
        ListenerKey key;
        std::shared_ptr<Listener> fn;
        bool removed = false;
    };

private:
    void drop(const std::shared_ptr<Entry>& e);
    bool removeFirst(const std::function<bool(const Entry&)>& matches);
    std::vector<std::shared_ptr<Entry>> entries_;
    std::uint64_t nextId_ = 1;
    // Guards against the dispatcher being destroyed by one of its own listeners.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pf
