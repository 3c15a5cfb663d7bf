#pragma once
// Every screen of the game. The scene controller alone calls these (all but play_loop, which
// is the scene's own frame handler); a scene is also a display object placed on Main. The calls
// past play_loop do nothing unless a scene has work there.
#include "platform/display/events.hpp"

class IFScene {
public:
    virtual ~IFScene() = default;
    virtual void _start() = 0;
    virtual void play_loop(pf::Event& e) = 0;
    virtual void _remove() {}
    virtual void _delete() {}
    virtual void _taiki() {}
    virtual void _fukki() {}
    virtual void _chudan() {}
    virtual void _active() {}
};
