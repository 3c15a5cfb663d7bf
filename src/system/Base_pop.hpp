#pragma once
// Common base of the scrolling panels (talk log, floor map, story album, chat list): a clip
// that starts hidden and stopped and reaches the application object through `main`.
#include "platform/display/movie_clip.hpp"

class Main;

class Base_pop : public pf::MovieClip {
public:
    explicit Base_pop(Main* app = nullptr);
    // The owner calls it every frame while the panel is in use; panels drive their
    // scrolling and text writing here.
    virtual void play_loop() {}

protected:
    Main* main;
};
