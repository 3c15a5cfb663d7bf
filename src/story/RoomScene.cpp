#include "story/RoomScene.hpp"

RoomScene::RoomScene() {
    name = "RoomScene";
    className = "RoomScene";
}

void RoomScene::_start() {}
void RoomScene::play_loop(pf::Event&) {}
void RoomScene::_remove() {}
void RoomScene::_delete() {}
void RoomScene::_taiki() {}
void RoomScene::_fukki() {}
void RoomScene::_chudan() {}
void RoomScene::_active() {}
