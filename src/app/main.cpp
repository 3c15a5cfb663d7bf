// Desktop entry point: reads the command line, builds the runtime (a window, or headless)
// and runs the game.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lazy_app_server.hpp"
#include "app/runner.hpp"
#include "app/runner_options.hpp"
#include "platform/backend/headless_backend.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "platform/net/lazy_libs.hpp"
#include "ane/ShareExtensions.hpp"
#include "system/Main.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<app::RunnerOptions> opts = app::parseRunnerOptions(args, error);
    if (!opts) {
        std::fprintf(stderr, "velmora: %s\n%s\n", error.c_str(), app::kUsage);
        return 2;
    }
    if (opts->help) {
        std::printf("%s\n\n%s\n", app::kUsage, app::kOptionHelp);
        return 0;
    }
    if (opts->version) {
        std::printf("velmora %s\n", Main::kVersion);
        return 0;
    }

    // The game takes no typed text: Xlib's input method would read the locale's whole Compose
    // table (twice, as SDL opens the window on an X server: about 10 ms of the start) for
    // nothing. A table the user names stays theirs. Set before any thread can read the
    // environment.
    if (!opts->headless) setenv("XCOMPOSEFILE", "/dev/null", 0);

    pf::RuntimeOptions ro;
    ro.device = pf::DeviceProfile::make(opts->device, opts->screenWidth, opts->screenHeight);
    ro.storageFolder = opts->storage;
    ro.packageFolder = VELMORA_PACKAGE_DIR;
    ro.headless = opts->headless;
    ro.firstFrameBeforeNetwork = true;
    ro.backend = pf::windowForDevice(ro.device);
    // The app server host (and the push server's) of the game: the one given, else our own
    // server on a free loopback port, started before the first transfer goes out.
    MainOptions mo;
    std::unique_ptr<app::LazyAppServer> localServer;
    std::string host = opts->server;
    if (host.empty()) {
        localServer = std::make_unique<app::LazyAppServer>(app::appServerModuleBesideProgram());
        host = localServer->host();
        pf::setBeforeFirstTransfer([server = localServer.get()] { server->start(); });
    }
    if (!host.empty()) {
        mo.domain = host;
        mo.push_domain = host;
    }

    pf::Runtime rt(std::move(ro));
    ane::registerShareExtensions(rt.net(), rt.device());
    rt.stage().addChild(std::make_shared<Main>(rt, std::move(mo)));

    long frames = opts->frames;
    if (frames == 0 && opts->headless) frames = 1;
    if (frames == 0) return rt.run();

    if (!app::runFrames(rt, frames, opts->png)) {
        std::fprintf(stderr, "velmora: could not write %s\n", opts->png.string().c_str());
        return 1;
    }
    if (!opts->png.empty()) std::printf("velmora: saved %s\n", opts->png.string().c_str());
    return 0;
}
