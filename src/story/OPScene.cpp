#include "story/OPScene.hpp"

OPScene::OPScene() {
    name = "OPScene";
    className = "OPScene";
}

void OPScene::_start() {}
void OPScene::play_loop(pf::Event&) {}
void OPScene::_remove() {}
void OPScene::_delete() {}
void OPScene::_taiki() {}
void OPScene::_fukki() {}
void OPScene::_chudan() {}
void OPScene::_active() {}
