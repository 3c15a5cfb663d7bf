#include "story/TitleScene.hpp"

TitleScene::TitleScene() {
    name = "TitleScene";
    className = "TitleScene";
}

// Until the real title screen exists, a tap darkens or restores the placeholder, so a run
// shows that taps arrive.
void TitleScene::_start() {
    addEventListener(pf::ev::MOUSE_UP, {this, "placeholderTap"}, [this](pf::Event&) {
        const bool dark = colorTransform.redMultiplier < 1;
        const double m = dark ? 1.0 : 0.7;
        colorTransform.redMultiplier = colorTransform.greenMultiplier = colorTransform.blueMultiplier = m;
    });
}
void TitleScene::play_loop(pf::Event&) {}
void TitleScene::_remove() { removeEventListener(pf::ev::MOUSE_UP, {this, "placeholderTap"}); }
void TitleScene::_delete() {}
void TitleScene::_taiki() {}
void TitleScene::_fukki() {}
void TitleScene::_chudan() {}
void TitleScene::_active() {}
