#pragma once
// libcurl and SDL2_image are opened when first used, not linked: a run that fetches nothing
// and shows no web picture (every headless run, most windowed frames) never loads them or
// the TLS, Kerberos and image codec libraries they pull in.
#include <SDL.h>
#include <curl/curl.h>

#include <functional>
#include <string>

namespace pf {

struct CurlApi {
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLU* (*url)() = nullptr;
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int) = nullptr;
    void (*url_cleanup)(CURLU*) = nullptr;
    void (*free)(void*) = nullptr;
    // Empty when every function is there (and the library is set up).
    std::string error;
    bool ok() const { return error.empty(); }
};
// Opened (and globally set up) on the first call, from any thread; a missing library gives
// an api whose ok() is false and whose error says why (callers report it).
const CurlApi& curlApi();

// Work to do once before the run's first transfer (a server of the app's own on loopback):
// it runs on the thread that first opens libcurl, before anything goes out. Set before the
// runtime is made.
void setBeforeFirstTransfer(std::function<void()> work);

// SDL2_image's reader and the few SDL2 calls around it (from the libraries it brings), or
// nullptr when the library cannot be opened (no picture).
struct ImageApi {
    SDL_Surface* (*Load_RW)(SDL_RWops*, int) = nullptr;
    decltype(&::SDL_RWFromConstMem) RWFromConstMem = nullptr;
    decltype(&::SDL_ConvertSurfaceFormat) ConvertSurfaceFormat = nullptr;
    decltype(&::SDL_LockSurface) LockSurface = nullptr;
    decltype(&::SDL_UnlockSurface) UnlockSurface = nullptr;
    decltype(&::SDL_FreeSurface) FreeSurface = nullptr;
};
const ImageApi* imageApi();

}  // namespace pf
