#include "meeting/ENDScene.hpp"

ENDScene::ENDScene() {
    name = "ENDScene";
    className = "ENDScene";
}

void ENDScene::_start() {}
void ENDScene::play_loop(pf::Event&) {}
void ENDScene::_remove() {}
void ENDScene::_delete() {}
void ENDScene::_taiki() {}
void ENDScene::_fukki() {}
void ENDScene::_chudan() {}
void ENDScene::_active() {}
