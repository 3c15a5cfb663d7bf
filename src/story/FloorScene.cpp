#include "story/FloorScene.hpp"

FloorScene::FloorScene() {
    name = "FloorScene";
    className = "FloorScene";
}

void FloorScene::_start() {}
void FloorScene::play_loop(pf::Event&) {}
void FloorScene::_remove() {}
void FloorScene::_delete() {}
void FloorScene::_taiki() {}
void FloorScene::_fukki() {}
void FloorScene::_chudan() {}
void FloorScene::_active() {}
