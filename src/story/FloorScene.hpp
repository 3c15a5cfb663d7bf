#pragma once
// Placeholder of the floor map scene.
#include "system/PlaceholderScene.hpp"

class FloorScene : public PlaceholderScene {
public:
    FloorScene() : PlaceholderScene("FloorScene") {}
};
