#pragma once
// Finds the parts of a screen by instance path. A part the layout lacks is a trace line and a
// hidden stand-in of the asked type, kept by the finder, so a screen with a broken layout
// still runs (and shows nothing there) instead of crashing.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/display/movie_clip.hpp"

class SceneParts {
public:
    SceneParts(pf::DisplayObjectContainer* root, std::string owner) : root_(root), owner_(std::move(owner)) {}

    template <class T = pf::MovieClip>
    T* get(const std::string& path) {
        if (root_) {
            if (T* t = dynamic_cast<T*>(root_->find(path))) return t;
        }
        pf::trace(owner_ + ": the layout has no " + path);
        auto stand = std::make_shared<T>();
        stand->visible = false;
        stand->name = path;
        standIns_.push_back(stand);
        return stand.get();
    }

    // The part, or null when the layout has none (for parts that only some layouts carry).
    template <class T = pf::MovieClip>
    T* optional(const std::string& path) const {
        return root_ ? dynamic_cast<T*>(root_->find(path)) : nullptr;
    }

private:
    pf::DisplayObjectContainer* root_;
    std::string owner_;
    std::vector<std::shared_ptr<pf::DisplayObject>> standIns_;
};
