#pragma once
// A callback that does nothing once its owner is gone: owners keep a shared flag and hand out
// callbacks holding it weakly, so a clip or controller outliving them cannot call into them.
#include <memory>
#include <utility>

template <class F>
auto guarded(const std::shared_ptr<bool>& alive, F f) {
    return [w = std::weak_ptr<bool>(alive), f = std::move(f)](auto&&... args) {
        if (w.lock()) f(std::forward<decltype(args)>(args)...);
    };
}
