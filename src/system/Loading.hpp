#pragma once
// The transition curtain. Frame 1 stops it hidden off screen, frame 2 shows it at the design
// centre, 2-10 close over the screen, 11 is fully closed (the controller holds it there),
// 12-18 open it and 18 stops it and takes it off the display. The drawing is the library's.
#include <memory>

#include "platform/display/movie_clip.hpp"

namespace pf {
class Library;
}

class Loading : public pf::MovieClip {
public:
    static constexpr int FRAME_SHOW = 2;
    static constexpr int FRAME_SWAP = 10;
    static constexpr int FRAME_HOLD = 11;
    static constexpr int FRAME_LAST = 18;

    // From the library class "Loading"; without one (or without a library), the same frames
    // with no drawing, so a package missing the asset still changes scenes.
    static std::shared_ptr<Loading> make(pf::Library* library);
};
