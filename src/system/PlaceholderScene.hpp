#pragma once
// A scene that only shows its labelled library clip: stands for a screen not built yet, so
// a run still shows where it is.
#include "platform/display/movie_clip.hpp"
#include "system/IFScene.hpp"

class PlaceholderScene : public pf::MovieClip, public IFScene {
public:
    explicit PlaceholderScene(const char* sceneName) {
        name = sceneName;
        className = sceneName;
    }
    void _start() override {}
    void play_loop(pf::Event&) override {}
    void _remove() override {}
    void _delete() override {}
    void _taiki() override {}
    void _fukki() override {}
    void _chudan() override {}
    void _active() override {}
};
