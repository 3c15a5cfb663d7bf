#pragma once
// Small display objects that tests build their trees from.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"

namespace vt {

// A white filled box at (x, y).
inline std::shared_ptr<pf::Shape> box(double x, double y, double w, double h, const std::string& name = "") {
    auto s = std::make_shared<pf::Shape>();
    s->fillRect({0, 0, w, h}, 0xFFFFFF);
    s->x = x;
    s->y = y;
    s->name = name;
    return s;
}

// A timeline clip of `frames` frames with labels and stop actions.
inline std::shared_ptr<pf::MovieClip> clipWithStops(int frames, std::vector<std::pair<std::string, int>> labels,
                                                    std::vector<int> stops) {
    auto c = std::make_shared<pf::MovieClip>();
    c->setTotalFrames(frames);
    for (auto& [l, f] : labels) c->addLabel(l, f);
    for (int f : stops) {
        pf::FrameAction stop;
        stop.kind = pf::FrameAction::Kind::Stop;
        c->addFrameAction(f, stop);
    }
    return c;
}

// The captions of the placeholder pictures shown under `o`, in tree order.
inline std::string captions(const pf::DisplayObject* o) {
    std::string out;
    if (!o || !o->visible) return out;
    if (auto* p = dynamic_cast<const pf::Placeholder*>(o)) out += p->caption;
    if (auto* c = dynamic_cast<const pf::DisplayObjectContainer*>(o))
        for (int i = 0; i < c->numChildren(); ++i) out += captions(c->getChildAt(i));
    return out;
}

}  // namespace vt
