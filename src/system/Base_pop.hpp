#pragma once
// Common base of the scrolling panels (talk log, floor map, story album, chat list): a clip
// that starts hidden and stopped. Panels are handed what they use by their scene.
#include "platform/display/movie_clip.hpp"

class Base_pop : public pf::MovieClip {
public:
    Base_pop();
    // The owner calls it every frame while the panel is in use; panels drive their
    // scrolling and text writing here.
    virtual void play_loop() {}
};
