/*
 * Opens libcurl and SDL2_image with dlopen and hands out tables of their functions. Each table is
 * filled in the initializer of a function-local static, so the first caller does the work while
 * concurrent callers wait, and later calls return the same table. Failure is kept for the rest of
 * the run too: for libcurl as text in the table's error, for SDL2_image as a null result.
 */
#include "platform/net/lazy_libs.hpp"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>


namespace pf {
namespace {

void* openLibrary(const char* file, std::string& error) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        error = e ? e : std::string(file) + " not found";
    }
    return lib;
}

template <class Fn>
void symbol(void* lib, Fn& fn, const char* name, std::string& error) {
    // A missing function leaves a null pointer, and only the first missing name is kept in error.
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    if (!fn && error.empty()) error = std::string("libcurl lacks ") + name;
}

std::mutex g_beforeMutex;
std::function<void()> g_beforeFirstTransfer;

}  // namespace

void setBeforeFirstTransfer(std::function<void()> work) {
    std::lock_guard lock(g_beforeMutex);
    g_beforeFirstTransfer = std::move(work);
}

const CurlApi& curlApi() {
    static const CurlApi api = [] {
        CurlApi a;
        void* lib = openLibrary("libcurl.so.4", a.error);
        if (lib) {
            symbol(lib, a.easy_init, "curl_easy_init", a.error);
            symbol(lib, a.easy_setopt, "curl_easy_setopt", a.error);
            symbol(lib, a.easy_perform, "curl_easy_perform", a.error);
            symbol(lib, a.easy_getinfo, "curl_easy_getinfo", a.error);
            symbol(lib, a.easy_cleanup, "curl_easy_cleanup", a.error);
            symbol(lib, a.easy_strerror, "curl_easy_strerror", a.error);
            symbol(lib, a.url, "curl_url", a.error);
            symbol(lib, a.url_set, "curl_url_set", a.error);
            symbol(lib, a.url_get, "curl_url_get", a.error);
            symbol(lib, a.url_cleanup, "curl_url_cleanup", a.error);
            symbol(lib, a.free, "curl_free", a.error);
            CURLcode (*globalInit)(long) = nullptr;
            symbol(lib, globalInit, "curl_global_init", a.error);
            // ok() is tested first because globalInit may be null when a lookup has failed.
            if (a.ok() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) a.error = "libcurl cannot start";
        }
        std::function<void()> before;
        {
            std::lock_guard lock(g_beforeMutex);
            // Taken out under the lock but run after its release, so long work does not block
            // setBeforeFirstTransfer(). The work must not call curlApi() itself: this static is
            // still being initialized.
            before = std::move(g_beforeFirstTransfer);
        }
        if (before) before();
        return a;
    }();
    return api;
}

const ImageApi* imageApi() {
    static const ImageApi api = [] {
        ImageApi a;
        std::string error;
        if (void* lib = openLibrary("libSDL2_image-2.0.so.0", error)) {
            bool ok = true;
            auto get = [&](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
                ok = ok && fn;
            };
            get(a.Load_RW, "IMG_Load_RW");
            get(a.RWFromConstMem, "SDL_RWFromConstMem");
            get(a.ConvertSurfaceFormat, "SDL_ConvertSurfaceFormat");
            get(a.LockSurface, "SDL_LockSurface");
            get(a.UnlockSurface, "SDL_UnlockSurface");
            get(a.FreeSurface, "SDL_FreeSurface");
            // Load_RW doubles as the flag for the whole table, so one missing function makes
            // imageApi() return nullptr.
            if (!ok) a.Load_RW = nullptr;
        }
        return a;
    }();
    return api.Load_RW ? &api : nullptr;
}

}  // namespace pf
