#pragma once
// The bad endings of a day's meeting: GameOver[b] of its Kaigi part is [lead-in talk,
// narrative texts, [title]]. Read by the ending scene and the story album.
#include <string>
#include <vector>

#include "scenario/Pro.hpp"

namespace game_over {

using Json = ScriptValue::Json;

// GameOver[b] of day `day`, or null when the script lacks it or it is not a list.
inline const Json* entry(const Pro& pro, int day, int b) {
    const Json& script = pro.dayScript(day);
    if (!script.is_object()) return nullptr;
    auto kaigi = script.find("Kaigi");
    if (kaigi == script.end() || !kaigi->is_object()) return nullptr;
    auto over = kaigi->find("GameOver");
    if (over == kaigi->end() || !over->is_array() || b < 0 || b >= static_cast<int>(over->size())) return nullptr;
    const Json& e = (*over)[static_cast<std::size_t>(b)];
    return e.is_array() ? &e : nullptr;
}

inline std::vector<std::string> narrative(const Pro& pro, int day, int b) {
    std::vector<std::string> out;
    const Json* e = entry(pro, day, b);
    if (e && e->size() > 1 && (*e)[1].is_array())
        for (const Json& t : (*e)[1])
            if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
}

inline std::string title(const Pro& pro, int day, int b) {
    const Json* e = entry(pro, day, b);
    if (e && e->size() > 2 && (*e)[2].is_array() && !(*e)[2].empty() && (*e)[2][0].is_string())
        return (*e)[2][0].get<std::string>();
    return "";
}

}  // namespace game_over
