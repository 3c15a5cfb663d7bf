#pragma once
// The one table of scene class names: the application object registers each of them, code
// asks for a scene by these constants, and a script's gotoNextScene may name only these.
#include <algorithm>
#include <array>
#include <string_view>

namespace SceneNames {
inline constexpr const char* TitleScene = "TitleScene";
inline constexpr const char* GameScene = "GameScene";
inline constexpr const char* FloorScene = "FloorScene";
inline constexpr const char* OPScene = "OPScene";
inline constexpr const char* RoomScene = "RoomScene";
inline constexpr const char* StartScene = "StartScene";
inline constexpr const char* SaveScene = "SaveScene";
inline constexpr const char* GameOverScene = "GameOverScene";
inline constexpr const char* ENDScene = "ENDScene";
inline constexpr const char* TrueEndScene = "TrueEndScene";

// In registration order.
inline constexpr std::array<const char*, 10> all = {TitleScene, GameScene,     FloorScene, OPScene,
                                                    RoomScene,  StartScene,    SaveScene,  GameOverScene,
                                                    ENDScene,   TrueEndScene};

inline bool contains(std::string_view name) {
    return std::any_of(all.begin(), all.end(), [name](const char* n) { return name == n; });
}
}  // namespace SceneNames
