#pragma once
// A scene's placed parts: the library class "<Scene>Parts" is built and its children move
// into the scene, so every part is found by its instance name right below the scene.
#include <string>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"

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
