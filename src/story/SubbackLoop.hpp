#pragma once
// Day 4's room sub-pictures ("Subback0_2", "Subback18_2", "Subback10_2"): a clip that counts
// its own loops. Frame 1 sets the counter to 0, frame 2 adds 1, frame 104 plays again from
// frame 2 while the counter is 14 or less, so frames 2 to 104 play 15 times and frame 105
// (a stop in the clip's data) ends it.
#include "platform/display/movie_clip.hpp"

namespace pf {
class Library;
}

class SubbackLoop : public pf::MovieClip {
public:
    static constexpr int LOOP_FROM = 2;
    static constexpr int LOOP_AT = 104;
    static constexpr int MAX_COUNT = 14;

    SubbackLoop();
    // Makes the library build the day-4 sub-pictures as this class.
    static void bindClasses(pf::Library& library);

    int count() const { return count_; }

private:
    int count_ = 0;
};
