#pragma once
// The runner's frame loop for a fixed number of frames. Header-only: the executable is one
// source file, and tests run this same loop.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"

namespace app {

// For start-up measurements: once the first frame is presented, one byte goes to the file
// descriptor that VELMORA_FIRST_FRAME_FD names (a pipe the measuring program holds).
inline void tellFirstFramePresented() {
    const char* fd = std::getenv("VELMORA_FIRST_FRAME_FD");
    if (!fd || !*fd) return;
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    if (*end != '\0' || n < 3) return;
    const char byte = 1;
    (void)!::write(static_cast<int>(n), &byte, 1);
    ::close(static_cast<int>(n));
}

// Runs up to `frames` ticks (fewer when the app exits or the window closes) and waits for
// the storage writes under way. Headless with a png path, the last frame drawn is saved
// there; returns whether it was written (true when no picture was asked for).
inline bool runFrames(pf::Runtime& rt, long frames, const std::filesystem::path& png) {
    auto* headless = dynamic_cast<pf::HeadlessBackend*>(&rt.backend());
    for (long i = 0; i < frames && !rt.exitRequested(); ++i) {
        if (i == frames - 1 && !png.empty() && headless) headless->requestPng(png);
        rt.tick();
        if (i == 0) tellFirstFramePresented();
        if (rt.backend().quitRequested()) {
            rt.exiting();
            break;
        }
        // In real time nothing is drawn after the last frame, so waiting for its successor
        // only delays the end; a virtual clock still moves on, as a caller stepping frame by
        // frame expects.
        if (i + 1 < frames || rt.backend().virtualTime()) rt.backend().waitNextFrame(rt.stage().frameRate());
    }
    rt.storage().waitForWrites();
    return png.empty() || (headless && headless->lastPngWritten());
}

}  // namespace app
