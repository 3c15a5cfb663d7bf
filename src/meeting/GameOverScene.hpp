#pragma once
// Placeholder of the give-up screen scene.
#include "system/PlaceholderScene.hpp"

class GameOverScene : public PlaceholderScene {
public:
    GameOverScene() : PlaceholderScene("GameOverScene") {}
};
