#pragma once
// Placeholder of the meeting scene.
#include "system/PlaceholderScene.hpp"

class GameScene : public PlaceholderScene {
public:
    GameScene() : PlaceholderScene("GameScene") {}
};
