#include "meeting/TrueEndScene.hpp"

TrueEndScene::TrueEndScene() {
    name = "TrueEndScene";
    className = "TrueEndScene";
}

void TrueEndScene::_start() {}
void TrueEndScene::play_loop(pf::Event&) {}
void TrueEndScene::_remove() {}
void TrueEndScene::_delete() {}
void TrueEndScene::_taiki() {}
void TrueEndScene::_fukki() {}
void TrueEndScene::_chudan() {}
void TrueEndScene::_active() {}
