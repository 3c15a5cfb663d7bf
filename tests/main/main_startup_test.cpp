// Start-up, suspend, resume and exit of the application object on the headless runtime.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <memory>
#include <chrono>
#include <thread>

#include "ads/AdManager.hpp"
#include "ads/MyTweet.hpp"
#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "platform/net/net.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/TalkManager.hpp"
#include "support/harness/harness.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

namespace {

// The stand-in manager, counting what resume asks of it.
class SpyAds : public AdManager {
public:
    using AdManager::AdManager;
    // The overrides below count the call and do nothing else, so a test reads these numbers to
    // learn which advert calls a resume or a scene change led to.
    int activeAll = 0, chudanAll = 0, stopAll = 0, interTries = 0;
    void _adActiveAll() override { ++activeAll; }
    void _adChudanAll() override { ++chudanAll; }
    void _adStopAll() override { ++stopAll; }
    bool _start_interAdMC() override {
        ++interTries;
        return false;
    }
};

class App {
public:
    // The harness has to exist before boot(), which takes its runtime and its stage.
    explicit App(vt::HarnessOptions o = {}) : h(std::move(o)) { boot(); }
    ~App() { shutDown(); }

    void boot() {
        MainOptions mo;
        mo.makeAdManager = [this](Main& m) {
            auto a = std::make_unique<SpyAds>(AdPlatform::of(*m.runtime()), m.domain, m.appID, m.appPrefix, m.vNo);
            ads = a.get();
            return a;
        };
        main = std::make_shared<Main>(h.runtime(), mo);
        h.stage().addChild(main);
    }
    void shutDown() {
        if (!main) return;
        h.stage().removeChild(main.get());
        main.reset();
    }
    void restart() {
        shutDown();
        h.restart();
        boot();
    }
    // Until the change under way has revealed its scene and the start-up requests (which no
    // server answers here) have ended; then the advert counters start from zero.
    void settle() {
        ASSERT_TRUE(h.stepUntil([&] { return !main->sceneController()->changing(); }, 400));
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (h.runtime().net().activeTransfers() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        h.step();
        if (ads) ads->activeAll = ads->chudanAll = ads->stopAll = ads->interTries = 0;
    }
    void awayFor(std::int64_t seconds) {
        h.deactivate();
        h.jumpWallClock(seconds * 1000);
        h.activate();
    }
    nlohmann::json& data() { return main->so()->data; }

    // Declared before main, so it is also destroyed after it.
    vt::Harness h;
    std::shared_ptr<Main> main;
    SpyAds* ads = nullptr;
};

// A screen in device pixels and the size the application should report for it in design pixels.
struct SizeCase {
    const char* profile;
    int screenW, screenH;
    int width, height;
};

// Found by GoogleTest through the parameter's namespace; a failure then shows "ios 1125x2436" and
// not the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.profile << " " << c.screenW << "x" << c.screenH; }

class DisplaySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DisplaySizeTest, RealDisplayInDesignPixels) {
    const SizeCase& c = GetParam();
    vt::HarnessOptions o;
    o.device = pf::DeviceProfile::make(c.profile, c.screenW, c.screenH);
    App app(o);
    EXPECT_EQ(app.main->displayWidth(), c.width);
    EXPECT_EQ(app.main->displaynHeight(), c.height);
}

// On a phone or tablet a tall screen keeps the width of 640 and gains height: 1920 * 640 / 1080 =
// 1137.8, cut to 1137. A screen wider than 2:3 keeps the height of 960 and gains width: 1536 * 960
// / 2048 = 720. Exactly 2:3, as 1280x1920, gives 640x960. The desktop profile stays at 640x960
// whatever the window's shape.
INSTANTIATE_TEST_SUITE_P(Screens, DisplaySizeTest,
                         ::testing::Values(SizeCase{"android", 1080, 1920, 640, 1137},
                                           SizeCase{"ios", 1125, 2436, 640, 1385},
                                           SizeCase{"ios", 1536, 2048, 720, 960},
                                           SizeCase{"android", 640, 960, 640, 960},
                                           SizeCase{"ios", 1280, 1920, 640, 960},
                                           SizeCase{"desktop", 1080, 1920, 640, 960},
                                           SizeCase{"desktop", 1536, 2048, 640, 960}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, so profile and size are joined as "ios_1125x2436".
                             return std::string(info.param.profile) + "_" + std::to_string(info.param.screenW) + "x" +
                                    std::to_string(info.param.screenH);
                         });

TEST(MainStartup, LaunchShowsTheTitleOnceTheScriptsHaveParsed) {
    App app;
    Main& m = *app.main;
    EXPECT_EQ(Main::getInstance(), &m);
    EXPECT_EQ(m.push_app_id, "qmvexa");
    EXPECT_EQ(m.domain, "127.0.0.1:8390");
    EXPECT_EQ(m.sceneController()->currentClass(), "TitleScene");
    // The title is already the chosen class, but its scene object does not exist until the steps
    // in settle() have run.
    EXPECT_EQ(m.sceneController()->currentScene(), nullptr);
    // A new player meets no interstitial until the first floor map.
    EXPECT_FALSE(m.adManager()->interAd()->getSceneChangeOn());
    EXPECT_FALSE(m.adManager()->interAd()->getChudanFukkiOn());
    app.settle();
    ASSERT_NE(m.sceneController()->currentScene(), nullptr);
    EXPECT_TRUE(m.sceneController()->started());
    EXPECT_TRUE(m.pro()->ObjectDayCount1.is_object() && !m.pro()->ObjectDayCount1.empty());
    EXPECT_EQ(m.adManager()->adArr.size(), 9u);
    // A second application object stops at once.
    auto second = std::make_shared<Main>(app.h.runtime());
    EXPECT_FALSE(second->isInstance());
    EXPECT_EQ(Main::getInstance(), &m);
}

// Every name a script or a scene may ask for is a registered class.
TEST(MainStartup, RegistersEverySceneOfTheNameTable) {
    App app;
    for (const char* name : SceneNames::all) EXPECT_TRUE(app.main->sceneController()->isRegistered(name)) << name;
    // The opposite case: without it, a lookup that said yes to any name would pass.
    EXPECT_FALSE(app.main->sceneController()->isRegistered("Nowhere"));
}

// The first start fills in the defaults; the second must find them present and leave changed
// values alone.
TEST(MainStartup, FirstRunValuesAreWrittenOnce) {
    App app;
    for (const char* key : {"ini"}) EXPECT_EQ(readInt(app.data(), key), 1) << key;
    for (const char* key : {"op", "ed", "review", "soundNg"}) {
        // Asserted apart from the value, so that the 0 read next is a stored one and not the
        // reading of a missing key.
        ASSERT_TRUE(app.data().contains(key)) << key;
        EXPECT_EQ(readInt(app.data(), key), 0) << key;
    }
    // Both values differ from the first-run 0, so a second start that wrote the defaults again
    // would show.
    app.data()["op"] = 3;
    app.data()["review"] = 1;
    // The new start reads the save from storage, so the changes must be written before the
    // restart.
    app.main->so()->flushNow();
    app.restart();
    EXPECT_EQ(readInt(app.data(), "op"), 3);
    EXPECT_EQ(readInt(app.data(), "review"), 1);
    // op above 0 turns every interstitial trigger on from the start.
    EXPECT_TRUE(app.main->adManager()->interAd()->getSceneChangeOn());
    EXPECT_TRUE(app.main->adManager()->interAd()->getHouchiOn());
    EXPECT_TRUE(app.main->adManager()->interAd()->getChudanFukkiOn());
}

// An activation with no deactivation before it must not count as a resume: it traces the
// activation, but restores no frame rate and asks nothing of the adverts.
TEST(MainLifecycle, ActivationAtLaunchDoesNothing) {
    App app;
    app.settle();
    // Drops the lines of the launch, so the checks below see only what this activation traced.
    app.h.traces().clear();
    app.h.activate();
    EXPECT_TRUE(app.h.traces().contains("_onActivate：Mainアクティブになります"));
    EXPECT_FALSE(app.h.traces().contains("フレームレートを元に戻します"));
    EXPECT_EQ(app.ads->activeAll, 0);
    EXPECT_DOUBLE_EQ(app.h.stage().frameRate(), 24);
}

// An absence in seconds and whether it should end at the title; name becomes part of the test's
// name.
struct AwayCase {
    const char* name;
    std::int64_t seconds;
    bool backToTitle;
    bool after2038 = false;  // the clock past 2^31 seconds since 1970
};

void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class AwayTest : public ::testing::TestWithParam<AwayCase> {};

// The player leaves from the floor with music playing, so both outcomes can be told apart: a
// return to the title changes the scene and ends the music, a short absence keeps both.
TEST_P(AwayTest, LongAbsenceGoesBackToTheTitle) {
    App app;
    // 2^31 s is January 2038; this takes the clock to late 2039.
    if (GetParam().after2038) app.h.jumpWallClock(400'000'000'000);
    app.settle();
    Main& m = *app.main;
    m.sceneController()->toScene("FloorScene");
    app.settle();
    m.soundMaster()->playBGM("title");
    app.h.step();
    // Leaving the title stopped the adverts once already.
    const int stopsBefore = app.ads->stopAll;
    app.awayFor(GetParam().seconds);
    EXPECT_TRUE(app.h.traces().contains("フレームレートを元に戻します24"));
    EXPECT_DOUBLE_EQ(app.h.stage().frameRate(), 24);
    MySound& music = *m.soundMaster()->sm->mySoundBGMArr.at("title");
    if (GetParam().backToTitle) {
        EXPECT_EQ(m.sceneController()->currentClass(), "TitleScene");
        // Still under way, as awayFor() does not wait for the change to end.
        EXPECT_TRUE(m.sceneController()->changing());
        EXPECT_EQ(m.soundMaster()->sm->nowBGM, "");
        // The long absence stops them, and so does the floor as it leaves.
        EXPECT_EQ(app.ads->stopAll, stopsBefore + 2);
        EXPECT_EQ(m.adManager()->zengamenCnt, 0);
    } else {
        EXPECT_EQ(m.sceneController()->currentClass(), "FloorScene");
        EXPECT_FALSE(m.sceneController()->changing());
        EXPECT_EQ(m.soundMaster()->sm->nowBGM, "title");
        EXPECT_EQ(music.chudanFlg, 0);
        EXPECT_EQ(app.ads->stopAll, stopsBefore);
    }
}

// The limit is inclusive: 900 seconds go back to the title and 899 do not. The same pair past 2^31
// seconds would fail if the times were held in a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(Away, AwayTest,
                         ::testing::Values(AwayCase{"Exactly900s", 900, true}, AwayCase{"Only899s", 899, false},
                                           AwayCase{"Exactly900sAfter2038", 900, true, true},
                                           AwayCase{"Only899sAfter2038", 899, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// At the second deactivation the stage already runs at 0. Were that remembered as the rate to
// restore, the activation would bring back 0 and not 24.
TEST(MainLifecycle, SecondDeactivateKeepsTheRateThatRan) {
    App app;
    app.settle();
    app.h.deactivate();
    EXPECT_DOUBLE_EQ(app.h.stage().frameRate(), 0);
    app.h.deactivate();
    app.h.activate();
    EXPECT_DOUBLE_EQ(app.h.stage().frameRate(), 24);
    EXPECT_EQ(app.main->fps(), 24);
}

TEST(MainLifecycle, SuspendAndExitWriteTheSaveBeforeStopping) {
    App app;
    app.settle();
    std::int64_t now = app.h.clock().wallMs() / 1000;
    // Decodes the file afresh at each call, so it shows what is in storage and not what the save
    // object holds in memory. A missing or unreadable file gives -1, which matches no expected
    // time. Both returns must have the same type for the lambda to compile.
    auto savedTime = [&] {
        auto bytes = app.h.readStorageFile("vexa_prim");
        nlohmann::json v;
        if (!bytes || pf::decodeValue(*bytes, v) != pf::DecodeStatus::Ok) return std::int64_t{-1};
        return readInt64(v, "lastAppData");
    };
    // No tick runs after the deactivation: the file must already hold the time.
    app.h.backend().queueDeactivate();
    // This single tick delivers the queued deactivation.
    app.h.runtime().tick();
    EXPECT_EQ(savedTime(), now);
    app.h.activate();
    // Five seconds on, the exit has to write a new time; the one left by the suspend would no
    // longer match.
    app.h.jumpWallClock(5000);
    app.h.runtime().exiting();
    EXPECT_TRUE(app.h.runtime().exitRequested());
    EXPECT_EQ(savedTime(), now + 5);
}

// push_display() raises pushCnt to 1. The first resume uses it up and leaves the adverts alone;
// the second, with the count at 0, asks for them as usual. Ten seconds is far below the 900 that
// would lead back to the title.
TEST(MainLifecycle, FirstResumeAfterThePushPromptLeavesAdvertsAlone) {
    vt::HarnessOptions o;
    o.device = pf::DeviceProfile::make("ios");
    App app(o);
    app.settle();
    Main& m = *app.main;
    // Off for a new player; left so, the interstitial count could stay at 0 for a reason other
    // than the prompt.
    m.adManager()->interAd()->setChudanFukkiOn(true);
    m.sceneController()->push_display();
    EXPECT_EQ(m.sceneController()->pushCnt, 1);
    app.awayFor(10);
    EXPECT_EQ(m.sceneController()->pushCnt, 0);
    EXPECT_EQ(app.ads->activeAll, 0);
    EXPECT_EQ(app.ads->interTries, 0);
    app.awayFor(10);
    EXPECT_EQ(app.ads->activeAll, 1);
    EXPECT_EQ(app.ads->interTries, 1);
}

// A package whose start-up script, or a later day's the title queues, is missing or no JSON.
struct BrokenCase {
    const char* what;
    bool missing;
    const char* text = "";  // the file's content when present
    const char* file = "OP.txt";
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class BrokenScriptTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenScriptTest, ShowsAMessageNamingTheFile) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "velmora-pkg-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    fs::path pkg = tmpl;
    fs::copy(fs::path(VELMORA_PACKAGE_DIR) / "textfile", pkg / "textfile");
    const std::string file = GetParam().file;
    if (GetParam().missing)
        fs::remove(pkg / "textfile" / file);
    else
        std::ofstream(pkg / "textfile" / file, std::ios::trunc) << GetParam().text;
    {
        vt::HarnessOptions o;
        o.packageFolder = pkg;
        App app(o);
        app.h.step(60);
        SceneController& sc = *app.main->sceneController();
        EXPECT_TRUE(sc.loadFailed());
        EXPECT_FALSE(sc.started());  // no scene, or a title that never starts
        auto* panel = dynamic_cast<pf::Placeholder*>(app.main->getChildByName("loadError"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(app.main->getChildAt(app.main->numChildren() - 1), panel);
        EXPECT_NE(panel->caption.find(file), std::string::npos);
        EXPECT_TRUE(app.h.traces().contains("textfile/" + file));
    }
    fs::remove_all(pkg);
}

INSTANTIATE_TEST_SUITE_P(Scripts, BrokenScriptTest,
                         ::testing::Values(BrokenCase{"Missing", true}, BrokenCase{"NotJson", false, "{\"OP\": ["},
                                           BrokenCase{"NumberBeyondADouble", false, "{\"OP\": [-1e400]}"},
                                           BrokenCase{"LaterDayNotJson", false, "{\"Start\": [", "Day3.txt"},
                                           BrokenCase{"LaterDayMissing", true, "", "Day5.txt"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Scenes hand the talk engine the application object's services; this is where the
// engine's template meets the real Main.
TEST(TalkServicesTest, ComeFromTheApplicationObject) {
    App app;
    TalkServices s = SceneServices::fromMain(*app.main).talk();
    EXPECT_EQ(s.foManager, app.main->foManager());
    EXPECT_EQ(s.pro, app.main->pro());
    EXPECT_EQ(s.soundMaster, app.main->soundMaster());
    EXPECT_EQ(s.clickManager, app.main->myClickManager());
    ASSERT_TRUE(s.toScene);
    s.toScene("OPScene");
    EXPECT_TRUE(app.h.stepUntil([&] { return app.main->getChildByName("OPScene") != nullptr; }, 200));
}

// Scenes are handed the same services when the factory makes them.
TEST(SceneServicesTest, ComeFromTheApplicationObject) {
    App app;
    SceneServices s = SceneServices::fromMain(*app.main);
    // What the scenes use of the runtime is handed in as its parts, not the runtime itself.
    EXPECT_EQ(s.library, &app.main->runtime()->library());
    EXPECT_EQ(s.manufacturer, app.main->runtime()->device().manufacturer);
    EXPECT_EQ(s.so, app.main->so());
    EXPECT_EQ(s.foManager, app.main->foManager());
    EXPECT_EQ(s.pro, app.main->pro());
    EXPECT_EQ(s.sceneController, app.main->sceneController());
    EXPECT_EQ(s.myClickManager, app.main->myClickManager());
    EXPECT_EQ(s.soundMaster, app.main->soundMaster());
    EXPECT_EQ(s.textManager, app.main->textManager());
    EXPECT_EQ(s.displaynHeight, app.main->displaynHeight());
    EXPECT_EQ(s.talk().pro, app.main->pro());
    EXPECT_NE(s.talk().library, nullptr);
    EXPECT_FALSE(s.talk().manufacturer.empty());
}

}  // namespace
