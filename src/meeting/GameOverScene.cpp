#include "meeting/GameOverScene.hpp"

GameOverScene::GameOverScene() {
    name = "GameOverScene";
    className = "GameOverScene";
}

void GameOverScene::_start() {}
void GameOverScene::play_loop(pf::Event&) {}
void GameOverScene::_remove() {}
void GameOverScene::_delete() {}
void GameOverScene::_taiki() {}
void GameOverScene::_fukki() {}
void GameOverScene::_chudan() {}
void GameOverScene::_active() {}
