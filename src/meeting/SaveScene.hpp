#pragma once
// Placeholder of the save interlude scene.
#include "system/PlaceholderScene.hpp"

class SaveScene : public PlaceholderScene {
public:
    SaveScene() : PlaceholderScene("SaveScene") {}
};
