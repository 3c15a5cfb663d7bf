// The bare SDL2 program the game's start in a window is held against (x_startup_bench): a
// window of the game's size with SDL's software renderer and no accelerated framebuffer (the
// game's own choices), one cleared frame presented; with VELMORA_FIRST_FRAME_FD=N it writes
// one byte to descriptor N then.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 960, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (const char* fd = std::getenv("VELMORA_FIRST_FRAME_FD")) {
        const char byte = 1;
        if (write(std::atoi(fd), &byte, 1) != 1) return 1;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
