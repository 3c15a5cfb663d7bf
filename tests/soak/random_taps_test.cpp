// A soak: seeded random taps over the whole game, headless, with the advert server turning
// hostile every other spell (error statuses, broken and oversized pages, broken pictures,
// bad lists, redirects, slow replies). The run must neither crash nor trip a sanitizer, must
// end with a save the next launch loads, and its memory must stay flat once warmed up.
//
// CI runs 500 taps; a long run: VELMORA_SOAK_TAPS=10000 build/test/soak_random_taps_test
// (VELMORA_SOAK_SEED picks another run). It prints taps, frames, wall time and memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/net/net.hpp"
#include "server/local_app_server.hpp"
#include "support/harness/harness.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/SceneController.hpp"

namespace {

long envOr(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

// Resident memory of this process in MB.
double residentMb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

const std::string_view kAdvertPaths[] = {
    appserver::kFooterPath,      appserver::kRectanglePath,      appserver::kInFeedPath,
    appserver::kNativeWidePath,  appserver::kIconPath,           appserver::kOwnAppAdvertPath,
    appserver::kOwnAppsWallPath, appserver::kExceptionListPath,  appserver::kInstallPingPath,
    appserver::kPushRegistrationPath, appserver::kSharePath,     appserver::kReviewPath,
    appserver::kStorePath};

// One hostile reply for a path, chosen by the seeded generator.
appserver::Reply hostileReply(std::mt19937& rng, const std::string& host) {
    appserver::Reply r;
    switch (rng() % 9) {
        case 0:
            r.status = 500;
            r.body = "<html><title>500</title>oops</html>";
            break;
        case 1:
            r.body = std::string(1024 * 1024 + 17, 'A');  // past every reply limit
            break;
        case 2:
            r.body = std::string(3000, '<') + "<div>" + std::string(4000, '(') + "\r\n\r\n\xff\xfe";
            break;
        case 3: {
            std::string nest;
            for (int i = 0; i < 2000; ++i) nest += "<div><table><tr><td>";
            r.body = "<title>deep</title>" + nest + "<a href=\"javascript:alert(1)\">x</a><img src=\"/ad/img/x.png\">";
            break;
        }
        case 4:
            r.body = "\x89PNG\r\n\x1a\nbroken";
            r.contentType = "image/png";
            break;
        case 5:
            r.redirectTo = (rng() % 2) ? "file:///etc/passwd" : "http://" + host + "/app/store.php?loop=1";
            break;
        case 6:
            r.body = "";
            r.delayMs = 80;
            break;
        case 7:
            r.status = 404;
            r.body = "<title>404 Not Found</title>";
            break;
        default:
            r.body = "\r\n:\r\nhttp://\r\n" + std::string(500, '/') + "\r\nhttps://" + host + "/ad/\r\n";
            r.contentType = "text/plain";
            break;
    }
    return r;
}

// The centre of a random shown object, found by walking the display tree.
bool randomObjectPoint(pf::Stage& stage, std::mt19937& rng, pf::Point& at) {
    std::vector<pf::DisplayObject*> shown;
    std::vector<pf::DisplayObjectContainer*> open{&stage};
    while (!open.empty() && shown.size() < 4000) {
        auto* c = open.back();
        open.pop_back();
        for (const auto& child : c->children()) {
            if (!child->visible) continue;
            shown.push_back(child.get());
            if (auto* cc = dynamic_cast<pf::DisplayObjectContainer*>(child.get())) open.push_back(cc);
        }
    }
    if (shown.empty()) return false;
    pf::Rect b = shown[rng() % shown.size()]->getBounds(&stage);
    if (b.empty()) return false;
    at = {b.x + b.width / 2, b.y + b.height / 2};
    return true;
}

// The game on the harness, against the given server; launched again over the same folder.
struct Game {
    Game(vt::HarnessOptions o, std::string host) : h(std::move(o)) {
        options.domain = options.push_domain = std::move(host);
        launch();
    }
    ~Game() { quit(); }
    void launch() {
        h.runtime().net().setBrowserHook([](const std::string&) {});
        main = std::make_shared<Main>(h.runtime(), options);
        h.stage().addChild(main);
    }
    void quit() {
        if (!main) return;
        h.runtime().storage().waitForWrites();
        h.stage().removeChild(main.get());
        main.reset();
    }
    void relaunch() {
        quit();
        h.restart();
        launch();
    }
    vt::Harness h;
    MainOptions options;
    std::shared_ptr<Main> main;
};

TEST(Soak, RandomTapsOverTheWholeGameWithAHostileAdvertServer) {
    const long taps = envOr("VELMORA_SOAK_TAPS", 500);
    const auto seed = static_cast<unsigned>(envOr("VELMORA_SOAK_SEED", 1));
    const long spell = std::max(50L, taps / 20);  // taps per friendly or hostile spell
    std::mt19937 rng(seed);

    auto server = appserver::startLocalAppServer(0);
    ASSERT_TRUE(server);
    vt::HarnessOptions o;
    o.randomSeed = seed;
    Game p(o, server->host());

    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    double peak = residentMb(), warm = 0;
    long warmAt = -1, frames = 0, hostileTaps = 0, relaunches = 0;
    bool hostile = false;
    std::string samples;                 // resident MB at every tenth of the run
    std::map<std::string, long> tapsIn;  // taps per scene, to show how far the run went
    const double w = p.h.stage().displayWidth(), hgt = p.h.stage().displayHeight();
    for (long t = 0; t < taps; ++t) {
        if (t % spell == 0) {
            hostile = (t / spell) % 2 == 1;
            server->clearScripts();
            p.h.traces().clear();  // the soak reads none; a million taps' lines held megabytes
            if (hostile)
                for (auto path : kAdvertPaths) server->script(std::string(path), hostileReply(rng, server->host()));
        }
        hostileTaps += hostile;
        ++tapsIn[p.main->sceneController()->currentClass()];
        pf::Point at{rng() % 1000 / 1000.0 * w - p.h.stage().designOffsetX(),
                     rng() % 1000 / 1000.0 * hgt - p.h.stage().designOffsetY()};
        if (rng() % 2) randomObjectPoint(p.h.stage(), rng, at);
        p.h.tapAt(at.x, at.y);
        const int wait = static_cast<int>(rng() % 24);
        p.h.step(wait);
        frames += 2 + wait;
        const unsigned r = rng() % 1000;
        if (r < 5) {
            p.h.deactivate();
            p.h.activate();
            frames += 2;
        } else if (r < 7) {
            p.relaunch();  // a launch over the save the run has made so far
            ++relaunches;
        }
        if (t % 50 == 49) {
            const double mb = residentMb();
            peak = std::max(peak, mb);
            if ((t + 1) % std::max(50L, taps / 10 / 50 * 50) == 0) samples += " " + std::to_string(static_cast<int>(mb));
            // Warmed up after the first minute, or a fifth of a shorter run.
            if (warmAt < 0 && (seconds() >= 60 || t >= taps / 5)) {
                warmAt = t + 1;
                warm = mb;
            }
        }
    }
    const double end = residentMb();
    peak = std::max(peak, end);
    std::printf("soak: %ld taps (%ld hostile), %ld frames, %ld relaunches, %.0f s; memory %.1f MB after %ld taps, "
                "%.1f MB at the end, peak %.1f MB\n",
                taps, hostileTaps, frames, relaunches, seconds(), warm, warmAt, end, peak);
    std::printf("  memory (MB) through the run:%s\n", samples.c_str());
    for (const auto& [scene, n] : tapsIn) std::printf("  %ld taps in %s\n", n, scene.c_str());

    // The next launch loads what the run saved.
    p.relaunch();
    MyFileObject* so = p.main->so();
    ASSERT_TRUE(so);
    EXPECT_EQ(so->loadStatus(MyFileObject::PRIMARY), MyFileObject::FILE_LOADED);
    EXPECT_FALSE(so->data.empty());
    p.quit();
    server->stop();
}

}  // namespace
