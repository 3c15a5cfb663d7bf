#pragma once
// Placeholder of the final meeting scene.
#include "system/PlaceholderScene.hpp"

class TrueEndScene : public PlaceholderScene {
public:
    TrueEndScene() : PlaceholderScene("TrueEndScene") {}
};
