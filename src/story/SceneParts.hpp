#pragma once
// The story screens' part finder (kept one layer down, the endings use it too) and their tap
// registration.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario/SceneParts.hpp"
#include "system/MyClickManager.hpp"

// A tap handler that runs only while its screen lives (alive is the screen's token); a
// button that must not darken while pressed passes darkens false.
inline void registerTap(MyClickManager* clicks, pf::DisplayObject* o, const std::shared_ptr<bool>& alive,
                        std::function<void()> fn, bool darkens = true) {
    if (!o || !clicks) return;
    std::weak_ptr<bool> token = alive;
    clicks->addEventListener(o, [token, fn = std::move(fn)](pf::Event&) {
        if (token.lock()) fn();
    });
    if (!darkens) clicks->setDownMeido(o, 0);
}
