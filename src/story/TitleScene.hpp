#pragma once
// Placeholder of the title screen scene: the library's labelled clip, which darkens on a
// tap so a run shows that taps arrive.
#include "system/PlaceholderScene.hpp"

class TitleScene : public PlaceholderScene {
public:
    TitleScene() : PlaceholderScene("TitleScene") {}
    void _start() override;
    void _remove() override;
};
