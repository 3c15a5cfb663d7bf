#include "meeting/SaveScene.hpp"

SaveScene::SaveScene() {
    name = "SaveScene";
    className = "SaveScene";
}

void SaveScene::_start() {}
void SaveScene::play_loop(pf::Event&) {}
void SaveScene::_remove() {}
void SaveScene::_delete() {}
void SaveScene::_taiki() {}
void SaveScene::_fukki() {}
void SaveScene::_chudan() {}
void SaveScene::_active() {}
