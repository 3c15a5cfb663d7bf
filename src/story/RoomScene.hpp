#pragma once
// Placeholder of the room scene.
#include "system/PlaceholderScene.hpp"

class RoomScene : public PlaceholderScene {
public:
    RoomScene() : PlaceholderScene("RoomScene") {}
};
