#include "story/TitleScene.hpp"

void TitleScene::_start() {
    addEventListener(pf::ev::MOUSE_UP, {this, "placeholderTap"}, [this](pf::Event&) {
        const bool dark = colorTransform.redMultiplier < 1;
        const double m = dark ? 1.0 : 0.7;
        colorTransform.redMultiplier = colorTransform.greenMultiplier = colorTransform.blueMultiplier = m;
    });
}

void TitleScene::_remove() { removeEventListener(pf::ev::MOUSE_UP, {this, "placeholderTap"}); }
