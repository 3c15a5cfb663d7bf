/*
 * Makes the curtain from the library's clip or, without one, as an empty clip whose frame actions
 * are added in code.
 */
#include "system/Loading.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"

namespace {
using Kind = pf::FrameAction::Kind;

pf::FrameAction act(Kind k, double x = 0, double y = 0) {
    pf::FrameAction a;
    a.kind = k;
    a.x = x;
    a.y = y;
    return a;
}

// The controller relies on these frames whatever the asset says.
void ensureTimeline(Loading& c) {
    c.setTotalFrames(Loading::FRAME_LAST);
    // Frames 1 and 2 are a pair: what the first hides and parks at x -3000, the second shows and
    // moves to 320, 480. Without the stop on 1 the curtain would run on by itself.
    c.addFrameAction(1, act(Kind::Stop));
    c.addFrameAction(1, act(Kind::Hide));
    c.addFrameAction(1, act(Kind::Move, -3000, 0));
    c.addFrameAction(Loading::FRAME_SHOW, act(Kind::Show));
    c.addFrameAction(Loading::FRAME_SHOW, act(Kind::Move, 320, 480));
    c.addFrameAction(Loading::FRAME_LAST, act(Kind::Stop));
    c.addFrameAction(Loading::FRAME_LAST, act(Kind::Remove));
}
}  // namespace

std::shared_ptr<Loading> Loading::make(pf::Library* library) {
    if (library && library->has("Loading")) {
        library->bindClass<Loading>("Loading");
        auto clip = library->createAs<Loading>("Loading");
        // A clip of 18 or more frames is returned with its own actions untouched; one of 17 gets
        // the coded set.
        if (clip->totalFrames() >= FRAME_LAST) return clip;
        pf::trace("Loading: the library's curtain has " + std::to_string(clip->totalFrames()) +
                  " frames, fewer than 18; its frames are rebuilt in code");
        ensureTimeline(*clip);
        return clip;
    }
    auto clip = std::make_shared<Loading>();
    clip->className = "Loading";
    ensureTimeline(*clip);
    // Puts the bare clip by hand into the state frame 1 describes, so it does not depend on that
    // frame's actions having run.
    clip->visible = false;
    clip->x = -3000;
    clip->stop();
    return clip;
}
