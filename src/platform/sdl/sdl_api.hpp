#pragma once
// SDL2 is opened when a window or the window's sound first needs it, not linked: with the
// display, audio and input libraries it pulls in it costs a headless run most of its start.
#include <SDL.h>

#include <string>

namespace pf {

#define PF_SDL_FUNCTIONS(X)                                                                     \
    X(InitSubSystem) X(QuitSubSystem) X(GetError) X(SetHintWithPriority) X(Delay) X(PollEvent) \
    X(CreateWindow) X(DestroyWindow) X(GetWindowSize) X(CreateRenderer) X(DestroyRenderer)     \
    X(RenderClear) X(RenderCopy) X(RenderPresent) X(CreateTexture) X(DestroyTexture)           \
    X(LockTexture) X(UnlockTexture) X(GetWindowSurface) X(UpdateWindowSurface) X(LockSurface)      \
    X(UnlockSurface)

struct SdlApi {
#define PF_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    PF_SDL_FUNCTIONS(PF_SDL_MEMBER)
#undef PF_SDL_MEMBER
    // Empty when the library and every function are there.
    std::string error;
    bool ok() const { return error.empty(); }
};

// Opened on the first call, from any thread; a missing library gives an api whose ok() is
// false and whose error says why.
const SdlApi& sdl();

}  // namespace pf
