#pragma once
// Placeholder of the ending scene.
#include "system/PlaceholderScene.hpp"

class ENDScene : public PlaceholderScene {
public:
    ENDScene() : PlaceholderScene("ENDScene") {}
};
