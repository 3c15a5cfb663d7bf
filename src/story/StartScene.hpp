#pragma once
// Placeholder of the day opening scene.
#include "system/PlaceholderScene.hpp"

class StartScene : public PlaceholderScene {
public:
    StartScene() : PlaceholderScene("StartScene") {}
};
