#pragma once
// Placeholder of the floor map scene: the library's labelled clip, so a run shows where it is.
#include "platform/display/movie_clip.hpp"
#include "system/IFScene.hpp"

class FloorScene : public pf::MovieClip, public IFScene {
public:
    FloorScene();
    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _delete() override;
    void _taiki() override;
    void _fukki() override;
    void _chudan() override;
    void _active() override;
};
