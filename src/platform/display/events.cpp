#include "platform/display/events.hpp"

#include <algorithm>
#include <array>

namespace pf {

namespace {

// A short list kept on the stack: a dispatch's path and its listeners are almost always a
// handful, and a dispatch runs for every press and every stage change.
template <class T, std::size_t N>
class ShortList {
public:
    void push_back(T v) {
        if (n_ < N) fixed_[n_++] = std::move(v);
        else more_.push_back(std::move(v));
    }
    template <class F>
    bool each(F&& f) {
        for (std::size_t i = 0; i < n_; ++i)
            if (!f(fixed_[i])) return false;
        for (auto& v : more_)
            if (!f(v)) return false;
        return true;
    }
    bool empty() const { return n_ == 0; }

private:
    std::array<T, N> fixed_{};
    std::size_t n_ = 0;
    std::vector<T> more_;
};

// ENTER_FRAME and EXIT_FRAME subscriptions of every dispatcher, in the order they were made.
struct FrameSub {
    // Not owning; it may be used only while alive has not expired.
    EventDispatcher* owner;
    std::weak_ptr<bool> alive;
    std::shared_ptr<EventDispatcher::Entry> entry;
};

struct FrameSubs {
    std::vector<FrameSub> subs;
    // While a broadcast walks the list, dropped subscriptions stay in place (marked removed)
    // and go once the outermost broadcast ends, so the walk needs no copy of the list.
    int walking = 0;
    bool dropped = false;
};

// Never destroyed: dispatchers that live in statics unsubscribe during static destruction,
// whatever order it runs in.
FrameSubs& frameSubs() {
    static auto* subs = new FrameSubs;
    return *subs;
}

void sweepFrameSubs(FrameSubs& f) {
    std::erase_if(f.subs, [](const FrameSub& s) { return s.entry->removed; });
    f.dropped = false;
}

void forgetFrameSub(const EventDispatcher::Entry* e) {
    auto& f = frameSubs();
    if (f.walking > 0) {
        f.dropped = true;
        return;
    }
    std::erase_if(f.subs, [e](const FrameSub& s) { return s.entry.get() == e; });
}

bool broadcast(const std::string& type) { return type == ev::ENTER_FRAME || type == ev::EXIT_FRAME; }

void broadcastFrame(const char* type) {
    auto& f = frameSubs();
    ++f.walking;
    // Subscriptions made meanwhile are appended past n and wait for the next broadcast.
    const std::size_t n = f.subs.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Copied out: a listener may subscribe, which can move the list.
        EventDispatcher::Entry* entry = f.subs[i].entry.get();
        EventDispatcher* owner = f.subs[i].owner;
        if (entry->removed || entry->type != type || f.subs[i].alive.expired()) continue;
        Event e;
        e.type = type;
        e.target = owner;
        e.currentTarget = owner;
        // The entry stays in the list until the sweep, so its function outlives the call.
        (*entry->fn)(e);
    }
    if (--f.walking == 0 && f.dropped) sweepFrameSubs(f);
}

}  // namespace

// Dropping the entries takes them out of the frame list. The weak tokens expire after this body,
// when the member alive_ is destroyed.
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
    if (broadcast(type)) frameSubs().subs.push_back({this, alive_, entry});
    return true;
}

std::uint64_t EventDispatcher::addEventListener(const std::string& type, Listener fn) {
    std::uint64_t id = nextId_++;
    auto entry = std::make_shared<Entry>(Entry{id, type, ListenerKey{}, std::make_shared<Listener>(std::move(fn)), false});
    entries_.push_back(entry);
    if (broadcast(type)) frameSubs().subs.push_back({this, alive_, entry});
    return id;
}

// Marks the entry dead for snapshots still being walked. Taking it out of entries_ is left to the
// caller.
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
    // This copy keeps the entry alive past the erase, since drop still reads it.
    auto e = *it;
    entries_.erase(it);
    drop(e);
    return true;
}

void EventDispatcher::removeListenersOf(const void* owner) {
    if (!owner) return;
    // Holding the entries here delays destroying their functions until entries_ is consistent
    // again.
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

bool EventDispatcher::hasEventListener(std::string_view type) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->type == type; });
}

void EventDispatcher::runListeners(Event& e) {
    // A snapshot, so listeners added now wait for the next dispatch and removed ones are skipped.
    ShortList<std::shared_ptr<Entry>, 4> snapshot;
    for (auto& en : entries_)
        if (en->type == e.type) snapshot.push_back(en);
    if (snapshot.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    snapshot.each([&](const std::shared_ptr<Entry>& en) {
        if (en->removed) return true;
        auto fn = en->fn;  // keeps the function alive while it runs, even if it unsubscribes
        (*fn)(e);
        return !alive.expired();  // a listener destroyed this dispatcher
    });
}

bool EventDispatcher::dispatchEvent(Event& e) {
    if (!e.target) e.target = this;
    // The bubbling path is fixed before any listener runs; objects destroyed meanwhile drop out.
    struct Step {
        EventDispatcher* d = nullptr;
        std::weak_ptr<bool> alive;
    };
    ShortList<Step, 16> path;
    path.push_back({this, alive_});
    if (e.bubbles)
        for (EventDispatcher* p = bubbleParent(); p; p = p->bubbleParent()) path.push_back({p, p->alive_});
    path.each([&](const Step& s) {
        if (s.alive.expired()) return true;
        e.currentTarget = s.d;
        // Only a listener reads the local position, and each is a walk up to the stage.
        if (s.d->hasEventListener(e.type)) {
            s.d->stageToLocal(e.stageX, e.stageY, e.localX, e.localY);
            s.d->runListeners(e);
        }
        return !e.propagationStopped();
    });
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
