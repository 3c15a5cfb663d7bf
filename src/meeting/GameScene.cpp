#include "meeting/GameScene.hpp"

GameScene::GameScene() {
    name = "GameScene";
    className = "GameScene";
}

void GameScene::_start() {}
void GameScene::play_loop(pf::Event&) {}
void GameScene::_remove() {}
void GameScene::_delete() {}
void GameScene::_taiki() {}
void GameScene::_fukki() {}
void GameScene::_chudan() {}
void GameScene::_active() {}
