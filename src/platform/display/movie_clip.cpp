#include "platform/display/movie_clip.hpp"

#include <algorithm>
#include <cstring>

#include "platform/core/trace.hpp"

namespace pf {

namespace {

// Every live clip in creation order; destroyed clips leave a null until the next compaction.
// Beside each, a byte for "has frame actions due" and one for "moves on each tick": the
// walks of a tick scan these instead of asking every clip, most of which stand still.
struct Registry {
    std::vector<MovieClip*> clips;
    std::vector<char> due;
    std::vector<char> moving;
    // Depth of active walks. Above zero, slots must not move, because the walks go by index. A
    // count rather than a flag keeps an outer walk protected when a nested one ends.
    int walking = 0;
    std::size_t holes = 0;
};

// The next index from i below n whose flag is set, or n.
std::size_t nextSet(const std::vector<char>& flags, std::size_t i, std::size_t n) {
    if (i >= n) return n;
    const void* hit = std::memchr(flags.data() + i, 1, n - i);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - flags.data()) : n;
}

// Built on first use, so a clip constructed during static initialisation can register itself
// whatever the file order.
Registry& registry() {
    static Registry r;
    return r;
}

// A goto loop between frame actions must not hang the tick.
constexpr int kMaxActionRounds = 64;

std::string describe(const MovieClip& c) {
    if (!c.className.empty()) return c.className;
    if (!c.name.empty()) return c.name;
    return "MovieClip";
}

}  // namespace

MovieClip::MovieClip() {
    auto& r = registry();
    registryIndex_ = r.clips.size();
    r.clips.push_back(this);
    r.due.push_back(pendingFrame_ != 0);
    r.moving.push_back(0);
    actions_.resize(1);
    scripts_.resize(1);
}

MovieClip::~MovieClip() {
    auto& r = registry();
    if (registryIndex_ < r.clips.size() && r.clips[registryIndex_] == this) {
        r.clips[registryIndex_] = nullptr;
        r.due[registryIndex_] = 0;
        r.moving[registryIndex_] = 0;
        ++r.holes;
    }
    if (r.walking == 0 && r.holes > 64 && r.holes * 2 > r.clips.size()) {
        std::size_t n = 0;
        for (auto* c : r.clips)
            if (c) {
                r.due[n] = r.due[c->registryIndex_];
                r.moving[n] = r.moving[c->registryIndex_];
                c->registryIndex_ = n;
                r.clips[n++] = c;
            }
        r.clips.resize(n);
        r.due.resize(n);
        r.moving.resize(n);
        r.holes = 0;
    }
}

std::string MovieClip::currentLabel() const {
    std::string best;
    for (auto& l : labels_)
        if (l.frame <= currentFrame_) best = l.name;
    return best;
}

std::string MovieClip::currentFrameLabel() const {
    for (auto& l : labels_)
        if (l.frame == currentFrame_) return l.name;
    return {};
}

// Returns 0 for an unknown label. Frames start at 1, so the label versions of goto can use the
// result directly as a condition.
int MovieClip::frameOf(const std::string& label) const {
    for (auto& l : labels_)
        if (l.name == label) return l.frame;
    trace("MovieClip " + describe(*this) + ": no frame label \"" + label + "\"");
    return 0;
}

void MovieClip::setPending(int frame) {
    pendingFrame_ = frame;
    registry().due[registryIndex_] = frame != 0;
}

void MovieClip::setPlaying(bool playing) {
    playing_ = playing;
    registry().moving[registryIndex_] = playing_ && totalFrames_ > 1;
}

void MovieClip::gotoAndPlay(int frame) {
    setPlaying(true);
    frame = std::clamp(frame, 1, totalFrames_);
    if (frame != currentFrame_) enterFrame(frame);
}

void MovieClip::gotoAndStop(int frame) {
    setPlaying(false);
    frame = std::clamp(frame, 1, totalFrames_);
    if (frame != currentFrame_) enterFrame(frame);
}

void MovieClip::gotoAndPlay(const std::string& label) {
    if (int f = frameOf(label)) gotoAndPlay(f);
}

void MovieClip::gotoAndStop(const std::string& label) {
    if (int f = frameOf(label)) gotoAndStop(f);
}

void MovieClip::addFrameScript(int frame, std::function<void()> fn) {
    if (frame < 1 || frame > totalFrames_) {
        trace("MovieClip " + describe(*this) + ": no frame " + std::to_string(frame) + " for a frame script");
        return;
    }
    scripts_[frame - 1] = std::move(fn);
}

void MovieClip::setTotalFrames(int n) {
    totalFrames_ = std::max(1, n);
    setPlaying(playing_);
    actions_.resize(totalFrames_);
    scripts_.resize(totalFrames_);
    if (currentFrame_ > totalFrames_) enterFrame(totalFrames_);
}

void MovieClip::addLabel(const std::string& labelName, int frame) {
    // Clamped against the present length, so set the frame count first: on a one-frame clip, a
    // label meant for frame 10 lands on frame 1.
    frame = std::clamp(frame, 1, totalFrames_);
    // Keeps labels_ sorted by frame, which currentLabel relies on when it takes the last match.
    // Labels on the same frame stay in the order they were added.
    auto at = std::upper_bound(labels_.begin(), labels_.end(), frame,
                               [](int f, const FrameLabel& l) { return f < l.frame; });
    labels_.insert(at, FrameLabel{labelName, frame});
}

void MovieClip::addFrameAction(int frame, FrameAction action) {
    if (frame < 1 || frame > totalFrames_) {
        trace("MovieClip " + describe(*this) + ": no frame " + std::to_string(frame) + " for a frame action");
        return;
    }
    actions_[frame - 1].push_back(std::move(action));
}

void MovieClip::addTimelineChild(TimelineChild child) {
    // applyKeys expects keys in frame order to find the nearest ones around the playhead.
    std::sort(child.keys.begin(), child.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    timeline_.push_back(Placed{std::move(child), {}, false});
    syncChildren();
}

bool MovieClip::inSpan(const Placed& p, int frame) const {
    // An open end is worked out on each check, so such a child's span follows later changes of the
    // frame count.
    int to = p.def.to <= 0 ? totalFrames_ : p.def.to;
    return frame >= p.def.from && frame <= to;
}

void MovieClip::enterFrame(int frame) {
    fresh_ = false;
    currentFrame_ = frame;
    syncChildren();
    setPending(frame);
}

void MovieClip::advanceFrame() {
    // A frame entered by a goto since the last action step is shown for this tick first,
    // so its actions are not skipped.
    if (!playing_ || totalFrames_ <= 1) return;
    if (pendingFrame_ != 0) {
        // A clip made in code with nothing to do on frame 1 moves on like a library clip.
        bool idleFirst = fresh_ && pendingFrame_ == 1 && actions_[0].empty() && !scripts_[0];
        if (!idleFirst) return;
        setPending(0);
    }
    fresh_ = false;
    enterFrame(currentFrame_ >= totalFrames_ ? 1 : currentFrame_ + 1);
}

void MovieClip::syncChildren() {
    for (std::size_t i = 0; i < timeline_.size(); ++i) {
        Placed& p = timeline_[i];
        bool in = inSpan(p, currentFrame_);
        if (in && !p.placed) {
            DisplayObjectPtr o = p.def.make ? p.def.make() : nullptr;
            // placed stays false here, so the factory is asked again at the next update inside the
            // span.
            if (!o) continue;
            if (!p.def.name.empty()) o->name = p.def.name;
            applyKeys(p, *o);
            // Above the timeline children that come before it in the layout.
            int index = 0;
            // Example: if earlier entries sit at indexes 0 and 3, the new child goes in at 4. With
            // none of them present it goes in at 0, beneath children added by code.
            for (std::size_t j = 0; j < i; ++j) {
                auto prev = timeline_[j].instance.lock();
                if (prev && prev->parent() == this) index = std::max(index, getChildIndex(prev.get()) + 1);
            }
            p.instance = o;
            p.placed = true;
            addChildAt(o, index);
        } else if (in && p.placed) {
            if (p.def.keys.size() < 2) continue;
            auto o = p.instance.lock();
            // A child that code removed or moved to another parent is left alone. placed remains
            // true, so it is not made again until the playhead leaves the span and comes back.
            if (o && o->parent() == this) applyKeys(p, *o);
        } else if (!in && p.placed) {
            auto o = p.instance.lock();
            p.placed = false;
            p.instance.reset();
            if (o && o->parent() == this) removeChild(o.get());
        }
    }
}

void MovieClip::applyKeys(Placed& p, DisplayObject& o) const {
    const auto& keys = p.def.keys;
    if (keys.empty()) return;
    int f = currentFrame_;
    // Each property is resolved separately, skipping keyframes that don't set it, so a tween can
    // run across a keyframe that only changes something else. A property no keyframe sets keeps
    // its value.
    auto value = [&](std::optional<double> Keyframe::*field, double& out) {
        const Keyframe* before = nullptr;
        const Keyframe* after = nullptr;
        for (auto& k : keys) {
            if (!(k.*field)) continue;
            if (k.frame <= f) before = &k;
            else if (!after) after = &k;
        }
        if (!before) {
            // Before the first keyframe of this property: hold its first value.
            if (after) out = *(after->*field);
            return;
        }
        double v = *(before->*field);
        if (before->tween && after && before->frame != after->frame) {
            // With x = 0 at frame 1 (tween) and x = 100 at frame 5, frame 3 gives t = 2/4 and x =
            // 50.
            double t = double(f - before->frame) / double(after->frame - before->frame);
            v += (*(after->*field) - v) * t;
        }
        out = v;
    };
    value(&Keyframe::x, o.x);
    value(&Keyframe::y, o.y);
    value(&Keyframe::scaleX, o.scaleX);
    value(&Keyframe::scaleY, o.scaleY);
    value(&Keyframe::alpha, o.alpha);
}

void MovieClip::runAction(const FrameAction& a) {
    DisplayObject* o = this;
    if (!a.target.empty()) {
        o = find(a.target);
        if (!o) {
            trace("MovieClip " + describe(*this) + ": frame action target \"" + a.target + "\" not found");
            return;
        }
    }
    using K = FrameAction::Kind;
    switch (a.kind) {
        case K::Hide: o->visible = false; return;
        case K::Show: o->visible = true; return;
        case K::Move: o->x = a.x; o->y = a.y; return;
        case K::SetAlpha: o->alpha = a.alpha; return;
        case K::Remove:
            // The parent may hold the last reference, so the object must not be touched after this
            // call.
            if (auto* p = o->parent()) p->removeChild(o);
            return;
        default: break;
    }
    auto* clip = dynamic_cast<MovieClip*>(o);
    if (!clip) {
        trace("MovieClip " + describe(*this) + ": frame action target \"" + a.target + "\" is not a clip");
        return;
    }
    switch (a.kind) {
        case K::Stop: clip->stop(); break;
        case K::Play: clip->play(); break;
        case K::GotoAndPlay:
            if (a.label.empty()) clip->gotoAndPlay(a.frame); else clip->gotoAndPlay(a.label);
            break;
        case K::GotoAndStop:
            if (a.label.empty()) clip->gotoAndStop(a.frame); else clip->gotoAndStop(a.label);
            break;
        default: break;
    }
}

bool MovieClip::runPendingActions() {
    if (pendingFrame_ == 0) return false;
    int f = pendingFrame_;
    setPending(0);
    fresh_ = false;
    // Most frames have nothing to run: then nothing can change, and nothing is copied.
    if (actions_[f - 1].empty() && !scripts_[f - 1]) return false;
    // An action may remove this clip from its last owner; keep it alive to the end.
    auto keep = weak_from_this().lock();
    std::vector<FrameAction> acts = actions_[f - 1];
    for (auto& a : acts) runAction(a);
    if (auto fn = scripts_[f - 1]) fn();
    return true;
}

void MovieClip::advanceAll() {
    auto& r = registry();
    ++r.walking;
    // Clips made during this step have just entered their first frame; they move next tick.
    const std::size_t n = r.clips.size();
    for (std::size_t i = nextSet(r.moving, 0, n); i < n; i = nextSet(r.moving, i + 1, n))
        if (auto* c = r.clips[i]) c->advanceFrame();
    --r.walking;
}

void MovieClip::runAllPendingActions() {
    auto& r = registry();
    ++r.walking;
    bool ran = true;
    int rounds = 0;
    while (ran && rounds < kMaxActionRounds) {
        ran = false;
        ++rounds;
        // Clips made meanwhile join this round, as they did when every clip was asked.
        for (std::size_t i = nextSet(r.due, 0, r.clips.size()); i < r.clips.size();
             i = nextSet(r.due, i + 1, r.clips.size()))
            if (auto* c = r.clips[i]) ran = c->runPendingActions() || ran;
    }
    if (ran) trace("MovieClip: frame actions still going after 64 rounds; the rest wait for the next frame");
    --r.walking;
}

}  // namespace pf
