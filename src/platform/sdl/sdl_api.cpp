/*
 * Loads SDL2 at run time on the first call to sdl() and fills one lasting table of function
 * pointers. Callers must check its error text: it names a failed load or the first missing
 * function.
 */
#include "platform/sdl/sdl_api.hpp"

#include <dlfcn.h>

#include <type_traits>

namespace pf {

const SdlApi& sdl() {
    static const SdlApi api = [] {
        SdlApi a;
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            a.error = e ? e : "libSDL2-2.0.so.0 not found";
            return a;
        }
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn && a.error.empty()) a.error = std::string("libSDL2 lacks ") + name;
        };
#define PF_SDL_GET(name) get(a.name, "SDL_" #name);
        PF_SDL_FUNCTIONS(PF_SDL_GET)
#undef PF_SDL_GET
        return a;
    }();
    return api;
}

}  // namespace pf
