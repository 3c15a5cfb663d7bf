#include "platform/display/events.hpp"

#include <algorithm>

namespace pf {

namespace {

// ENTER_FRAME and EXIT_FRAME subscriptions of every dispatcher, in the order they were made.
struct FrameSub {
    EventDispatcher* owner;
    std::weak_ptr<bool> alive;
    std::shared_ptr<EventDispatcher::Entry> entry;
};

// Never destroyed: dispatchers that live in statics unsubscribe during static destruction,
// whatever order it runs in.
std::vector<FrameSub>& frameSubs() {
    static auto* subs = new std::vector<FrameSub>;
    return *subs;
}

void forgetFrameSub(const EventDispatcher::Entry* e) {
    auto& subs = frameSubs();
    subs.erase(std::remove_if(subs.begin(), subs.end(), [e](const FrameSub& s) { return s.entry.get() == e; }),
               subs.end());
}

bool broadcast(const std::string& type) { return type == ev::ENTER_FRAME || type == ev::EXIT_FRAME; }

void broadcastFrame(const char* type) {
    std::vector<FrameSub> snapshot = frameSubs();
    for (auto& s : snapshot) {
        if (s.entry->type != type || s.entry->removed || s.alive.expired()) continue;
        Event e;
        e.type = type;
        e.target = s.owner;
        e.currentTarget = s.owner;
        auto fn = s.entry->fn;
        (*fn)(e);
    }
}

}  // namespace

EventDispatcher::~EventDispatcher() {
    *alive_ = false;
    for (auto& e : entries_) drop(e);
}

bool EventDispatcher::addEventListener(const std::string& type, ListenerKey key, Listener fn) {
    for (auto& e : entries_)
        if (e->type == type && e->key == key) return false;
    auto entry = std::make_shared<Entry>(Entry{nextId_++, type, std::move(key),
                                               std::make_shared<Listener>(std::move(fn)), false});
    entries_.push_back(entry);
    if (broadcast(type)) frameSubs().push_back({this, alive_, entry});
    return true;
}

std::uint64_t EventDispatcher::addEventListener(const std::string& type, Listener fn) {
    std::uint64_t id = nextId_++;
    auto entry = std::make_shared<Entry>(Entry{id, type, ListenerKey{}, std::make_shared<Listener>(std::move(fn)), false});
    entries_.push_back(entry);
    if (broadcast(type)) frameSubs().push_back({this, alive_, entry});
    return id;
}

void EventDispatcher::drop(const std::shared_ptr<Entry>& e) {
    e->removed = true;
    if (broadcast(e->type)) forgetFrameSub(e.get());
}

bool EventDispatcher::removeEventListener(const std::string& type, const ListenerKey& key) {
    // Anonymous entries carry an empty key; they are removed by id only.
    if (key.owner == nullptr && key.name.empty()) return false;
    return removeFirst([&](const Entry& e) { return e.type == type && e.key == key; });
}

bool EventDispatcher::removeEventListener(std::uint64_t id) {
    return removeFirst([id](const Entry& e) { return e.id == id; });
}

bool EventDispatcher::removeFirst(const std::function<bool(const Entry&)>& matches) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return matches(*e); });
    if (it == entries_.end()) return false;
    auto e = *it;
    entries_.erase(it);
    drop(e);
    return true;
}

void EventDispatcher::removeListenersOf(const void* owner) {
    if (!owner) return;
    std::vector<std::shared_ptr<Entry>> gone;
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->key.owner != owner) return false;
        gone.push_back(e);
        return true;
    });
    for (auto& e : gone) drop(e);
}

void EventDispatcher::removeAllListeners() {
    auto gone = std::move(entries_);
    entries_.clear();
    for (auto& e : gone) drop(e);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->type == type; });
}

void EventDispatcher::runListeners(Event& e) {
    // A snapshot, so listeners added now wait for the next dispatch and removed ones are skipped.
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (auto& en : entries_)
        if (en->type == e.type) snapshot.push_back(en);
    std::weak_ptr<bool> alive = alive_;
    for (auto& en : snapshot) {
        if (en->removed) continue;
        auto fn = en->fn;  // keeps the function alive while it runs, even if it unsubscribes
        (*fn)(e);
        if (alive.expired()) return;  // a listener destroyed this dispatcher
    }
}

bool EventDispatcher::dispatchEvent(Event& e) {
    if (!e.target) e.target = this;
    // The bubbling path is fixed before any listener runs; objects destroyed meanwhile drop out.
    std::vector<std::pair<EventDispatcher*, std::weak_ptr<bool>>> path;
    path.emplace_back(this, alive_);
    if (e.bubbles)
        for (EventDispatcher* p = bubbleParent(); p; p = p->bubbleParent()) path.emplace_back(p, p->alive_);
    for (auto& [d, alive] : path) {
        if (alive.expired()) continue;
        e.currentTarget = d;
        // Only a listener reads the local position, and each is a walk up to the stage.
        if (d->hasEventListener(e.type)) d->stageToLocal(e.stageX, e.stageY, e.localX, e.localY);
        d->runListeners(e);
        if (e.propagationStopped()) break;
    }
    e.currentTarget = nullptr;
    return !e.isDefaultPrevented();
}

bool EventDispatcher::dispatchEvent(const std::string& type, bool bubbles) {
    Event e;
    e.type = type;
    e.bubbles = bubbles;
    return dispatchEvent(e);
}

void EventDispatcher::broadcastEnterFrame() { broadcastFrame(ev::ENTER_FRAME); }

void EventDispatcher::broadcastExitFrame() { broadcastFrame(ev::EXIT_FRAME); }

}  // namespace pf
