#include "story/StartScene.hpp"

StartScene::StartScene() {
    name = "StartScene";
    className = "StartScene";
}

void StartScene::_start() {}
void StartScene::play_loop(pf::Event&) {}
void StartScene::_remove() {}
void StartScene::_delete() {}
void StartScene::_taiki() {}
void StartScene::_fukki() {}
void StartScene::_chudan() {}
void StartScene::_active() {}
