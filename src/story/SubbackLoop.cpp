#include "story/SubbackLoop.hpp"

#include "platform/display/library.hpp"

SubbackLoop::SubbackLoop() {
    // The library sets the frames from the clip's data later; the scripts need them now.
    setTotalFrames(LOOP_AT + 1);
    addFrameScript(1, [this] { count_ = 0; });
    addFrameScript(LOOP_FROM, [this] { ++count_; });
    addFrameScript(LOOP_AT, [this] {
        if (count_ <= MAX_COUNT) gotoAndPlay(LOOP_FROM);
    });
}

void SubbackLoop::bindClasses(pf::Library& library) {
    for (const char* name : {"Subback0_2", "Subback18_2", "Subback10_2"}) library.bindClass<SubbackLoop>(name);
}
