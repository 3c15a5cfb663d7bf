#pragma once
// Every screen of the game. The scene controller alone calls these (all but play_loop, which
// is the scene's own frame handler); a scene is also a display object placed on Main.
#include "platform/display/events.hpp"

class IFScene {
public:
    virtual ~IFScene() = default;
    virtual void _start() = 0;
    virtual void play_loop(pf::Event& e) = 0;
    virtual void _remove() = 0;
    virtual void _delete() = 0;
    virtual void _taiki() = 0;
    virtual void _fukki() = 0;
    virtual void _chudan() = 0;
    virtual void _active() = 0;
};
