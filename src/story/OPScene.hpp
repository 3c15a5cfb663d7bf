#pragma once
// Placeholder of the opening scene.
#include "system/PlaceholderScene.hpp"

class OPScene : public PlaceholderScene {
public:
    OPScene() : PlaceholderScene("OPScene") {}
};
