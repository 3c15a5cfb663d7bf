#pragma once
// The one way a scene is built: it finds its parts (SceneParts, or adoptParts for a scene whose
// parts come from a "<Scene>Parts" library class), registers its taps from one table of rows
// (registerTaps), and hands out callbacks that do nothing once it is gone (guarded).
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "system/MyClickManager.hpp"

// A callback that does nothing once its owner is gone: owners keep a shared flag and hand out
// callbacks holding it weakly, so a clip or controller outliving them cannot call into them.
template <class F>
auto guarded(const std::shared_ptr<bool>& alive, F f) {
    return [w = std::weak_ptr<bool>(alive), f = std::move(f)](auto&&... args) {
        if (w.lock()) f(std::forward<decltype(args)>(args)...);
    };
}

// Finds the parts of a screen by instance path. A part the layout lacks is a trace line and a
// hidden stand-in of the asked type, kept by the finder, so a screen with a broken layout
// still runs (and shows nothing there) instead of crashing.
class SceneParts {
public:
    SceneParts(pf::DisplayObjectContainer* root, std::string owner) : root_(root), owner_(std::move(owner)) {}

    template <class T = pf::MovieClip>
    T* get(const std::string& path) {
        if (root_) {
            if (T* t = dynamic_cast<T*>(root_->find(path))) return t;
        }
        // Asked again (a tap row for a part found earlier), the same stand-in and no second line.
        for (const auto& [p, stand] : standIns_)
            if (p == path)
                if (T* t = dynamic_cast<T*>(stand.get())) return t;
        pf::trace(owner_ + ": the layout has no " + path);
        auto stand = std::make_shared<T>();
        stand->visible = false;
        stand->name = path;
        standIns_.emplace_back(path, stand);
        return stand.get();
    }

    // Who the trace lines speak for.
    const std::string& owner() const { return owner_; }

    // The part, or null when the layout has none (for parts that only some layouts carry).
    template <class T = pf::MovieClip>
    T* optional(const std::string& path) const {
        return root_ ? dynamic_cast<T*>(root_->find(path)) : nullptr;
    }

private:
    pf::DisplayObjectContainer* root_;
    std::string owner_;
    std::vector<std::pair<std::string, std::shared_ptr<pf::DisplayObject>>> standIns_;
};

// A scene's placed parts: the library class "<Scene>Parts" is built and its children move
// into the scene, so every part is found by its instance name right below the scene.
inline void adoptParts(pf::DisplayObjectContainer& scene, const pf::Library* library, const std::string& cls) {
    if (!library) return pf::trace(cls + ": no library; the scene has no parts");
    pf::DisplayObjectPtr parts;
    try {
        parts = library->create(cls);
    } catch (const std::exception& e) {
        return pf::trace(std::string("scene parts: ") + e.what());
    }
    auto* c = dynamic_cast<pf::DisplayObjectContainer*>(parts.get());
    if (!c) return;
    while (c->numChildren() > 0) {
        pf::DisplayObjectPtr child = c->removeChild(c->getChildAt(0));
        if (child) scene.addChild(child);
    }
}

// A picture of the class from the library, or none with a trace line naming the owner.
inline pf::DisplayObjectPtr libraryPicture(const pf::Library* library, const std::string& cls,
                                           const std::string& owner) {
    if (!library) {
        pf::trace(owner + ": no library for the picture " + cls);
        return nullptr;
    }
    try {
        return library->create(cls);
    } catch (const std::exception& e) {
        pf::trace(owner + ": " + e.what());
        return nullptr;
    }
}

// Empties the holder and puts a new picture of the class in it, named after its class so that
// a path names the picture; returns it (none when it cannot be made: the holder stays empty).
inline pf::DisplayObjectPtr replacePicture(pf::DisplayObjectContainer* holder, const pf::Library* library,
                                           const std::string& cls, const std::string& owner) {
    if (!holder) return nullptr;
    holder->removeChildren();
    pf::DisplayObjectPtr picture = libraryPicture(library, cls, owner);
    if (picture) {
        picture->name = cls;
        holder->addChild(picture);
    }
    return picture;
}

// A tap handler that runs only while its screen lives (alive is the screen's token); a
// button that must not darken while pressed passes darkens false.
inline void registerTap(MyClickManager* clicks, pf::DisplayObject* o, const std::shared_ptr<bool>& alive,
                        std::function<void()> fn, bool darkens = true) {
    if (!o || !clicks) return;
    clicks->addEventListener(o, guarded(alive, [fn = std::move(fn)](pf::Event&) { fn(); }));
    if (!darkens) clicks->setDownMeido(o, 0);
}

// The same with a key (above 0 or 0 given): the object is a keyed button whose children take no
// taps of their own.
inline void listenKeyedWhileAlive(MyClickManager& clicks, pf::DisplayObject* obj, int key,
                                  const std::shared_ptr<bool>& alive, std::function<void()> fn) {
    if (!obj) return;
    clicks.addEventListener(obj, guarded(alive, [fn = std::move(fn)](pf::Event&) { fn(); }));
    clicks.setKey(obj, key);
    if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(obj)) c->mouseChildren = false;
}

// One row of a scene's tap table: the part's path, the scene's handler, and whether the part
// darkens while pressed.
template <class Scene>
struct TapRow {
    const char* path;
    void (Scene::*fn)();
    bool darkens = true;
};

// Registers a scene's taps from its table; each part is found as SceneParts::get finds it.
template <class Scene>
void registerTaps(MyClickManager* clicks, SceneParts& parts, Scene* scene, const std::shared_ptr<bool>& alive,
                  std::initializer_list<TapRow<Scene>> rows) {
    for (const TapRow<Scene>& r : rows) {
        auto fn = r.fn;
        registerTap(clicks, parts.get<pf::DisplayObject>(r.path), alive, [scene, fn] { (scene->*fn)(); }, r.darkens);
    }
}
