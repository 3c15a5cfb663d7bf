// The scene controller against a fake application object, fake scenes that log their calls
// and a fake interstitial, on the headless runtime's virtual clock.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/io/storage.hpp"
#include "support/harness/harness.hpp"
#include "system/AdFacade.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneController.hpp"
#include "system/TextManager.hpp"

namespace {

using Log = std::vector<std::string>;

// Stands in for a real scene: each life-cycle call adds "id.method" to a log shared by all the
// scenes, so a test compares the order of calls across scenes as one list. It derives from both
// pf::MovieClip and IFScene, which lets onLayer and getParentScene go from one side to the other.
class FakeScene : public pf::MovieClip, public IFScene {
public:
    // The hook runs inside the constructor, after id and log are set. It therefore acts while the
    // scene is still being built and before anyone holds a pointer to the finished scene.
    FakeScene(std::string id, Log& log, std::function<void(FakeScene&)> onBuild) : id(std::move(id)), log(log) {
        if (onBuild) onBuild(*this);
    }
    std::string id;
    // A reference to the fixture's log, so the fixture's log has to outlive any call made on the
    // scene.
    Log& log;
    void _start() override { log.push_back(id + "._start"); }
    // Kept out of the log, so that the exact comparisons in the tests see life-cycle calls alone.
    void play_loop(pf::Event&) override {}
    void _remove() override { log.push_back(id + "._remove"); }
    void _delete() override { log.push_back(id + "._delete"); }
    void _taiki() override { log.push_back(id + "._taiki"); }
    void _fukki() override { log.push_back(id + "._fukki"); }
    void _chudan() override { log.push_back(id + "._chudan"); }
    void _active() override { log.push_back(id + "._active"); }
};

// Package text files completed by hand: a file loads (or fails) when the test says so.
class ManualFiles : public pf::PackageFiles {
public:
    using Done = std::function<void(bool, std::string, std::string)>;
    // Pending loads are keyed by path, so a second request for a path still pending replaces the
    // first callback.
    void loadText(const std::string& path, Done done) override { pending[path] = std::move(done); }
    void complete(const std::string& path, bool ok, const std::string& text = "{}") {
        // The callback is moved out and its entry erased before it runs, so a callback that asks
        // for the same path again leaves a fresh entry behind. A path that was not requested makes
        // at() throw std::out_of_range.
        Done d = std::move(pending.at(path));
        pending.erase(path);
        d(ok, text, ok ? "" : "no such file");
    }
    std::map<std::string, Done> pending;
};

// Holds plain state and compares nothing: whether kirikaeCntNow has reached kirikaeCntMax is left
// to the code that reads both.
class FakeInter : public InterAdFacade {
public:
    bool sceneChangeOn = true, houchiOn = true, chudanFukkiOn = true;
    std::int64_t lastCMTime = 0;
    int dispSec = 0, kirikaeCntNow = 0, kirikaeCntMax = 0, reloads = 0;
    void setSceneChangeOn(bool on) override { sceneChangeOn = on; }
    bool getSceneChangeOn() const override { return sceneChangeOn; }
    void setHouchiOn(bool on) override { houchiOn = on; }
    bool getHouchiOn() const override { return houchiOn; }
    void setChudanFukkiOn(bool on) override { chudanFukkiOn = on; }
    bool getChudanFukkiOn() const override { return chudanFukkiOn; }
    void setSceneChangeDispCnt(int c) override { kirikaeCntMax = c; }
    void setSceneChangeDispSec(int s) override { dispSec = s; }
    void setHouchiDispSec(int) override {}
    void interAdCntAdd() override { ++kirikaeCntNow; }
    void clear() override { kirikaeCntNow = 0; }
    void ad_reload() override { ++reloads; }
    std::int64_t getLastCMTime() const override { return lastCMTime; }
    void setLastCMTime(std::int64_t s) override { lastCMTime = s; }
    int getDispSec() const override { return dispSec; }
    int getKirikaeCntNow() const override { return kirikaeCntNow; }
    int getKirikaeCntMax() const override { return kirikaeCntMax; }
    pf::DisplayObject* display() override { return nullptr; }
};

// The interstitial is driven by two switches: canShow decides whether a start succeeds, and
// displayed says whether one is on screen. A test plays the user closing it by setting displayed
// to false, which leaves stops unchanged.
class FakeAds : public AdFacade {
public:
    FakeInter inter;
    bool canShow = false, displayed = false;
    int starts = 0, stops = 0, zengamenCnt = 0;
    InterAdFacade* interAd() override { return &inter; }
    void _adChudanAll() override {}
    void _adActiveAll() override {}
    void _adStopAll() override {}
    bool _is_disp_interAdMC() const override { return displayed; }
    bool _is_disp_jishaZengamen() const override { return false; }
    bool _is_disp_jishaWall() const override { return false; }
    bool _start_interAdMC() override {
        // Refused attempts count too, so starts equal to 0 proves that no showing was even tried.
        ++starts;
        if (canShow) {
            displayed = true;
            // A successful showing resets the change counter, so counting towards the next one
            // begins again from 0.
            inter.kirikaeCntNow = 0;
        }
        return canShow;
    }
    void _stop_interAdMC() override {
        ++stops;
        displayed = false;
    }
    void _stop_jishaZengamen() override {}
    void _stop_jishaWall() override {}
    bool sinsaCheck() const override { return false; }
    void _start_jishaZengamen() override {}
    void _start_jishaWall() override {}
    int getZengamenCnt() const override { return zengamenCnt; }
    void setZengamenCnt(int c) override { zengamenCnt = c; }
};

// The application side the controller talks to. texts and save are borrowed pointers and stay null
// unless a test sets them, so most tests run with no script files to wait for and no save.
class FakeHost : public SceneHost {
public:
    std::shared_ptr<pf::Sprite> layer = std::make_shared<pf::Sprite>();
    int starts = 0;
    bool startOk = true;
    TextManager* texts = nullptr;
    MyFileObject* save = nullptr;
    int pushRegistrations = 0;
    pf::DisplayObjectContainer& sceneLayer() override { return *layer; }
    int sceneFps() const override { return 24; }
    bool startGame(std::string& why) override {
        ++starts;
        // The reason is written on failure alone; GameDataThatCannotStartShowsAMessage expects
        // this exact text on the error panel.
        if (!startOk) why = "damaged data";
        return startOk;
    }
    TextManager* sceneTexts() override { return texts; }
    MyFileObject* sceneSave() override { return save; }
    void startPushRegistration() override { ++pushRegistrations; }
};

class SceneControllerTest : public ::testing::Test {
protected:
    // The options reach the harness before the controller is built on its runtime, which is how
    // PushTest picks another device. The gate is set to 80 percent over 1 second: at 24 fps that
    // is 0.8 * 24 = 19.2, so 20 frames are needed.
    explicit SceneControllerTest(vt::HarnessOptions o = {}) : h(std::move(o)) {
        h.stage().addChild(host.layer);
        sc = std::make_unique<SceneController>(host, &ads, h.runtime());
        sc->set_fps_ok_per(80);
        sc->set_fps_ok_sec(1);
        // id is copied, since the loop variable is gone by the time a scene is built. onBuild is
        // read through this at build time, so a test can set it after the fixture has been
        // constructed.
        for (const char* id : {"A", "B", "C", "D"})
            sc->registScence<FakeScene>(id, [this, id] { return std::make_shared<FakeScene>(id, log, onBuild); });
    }
    ~SceneControllerTest() override {
        // The controller goes first, while the host, ads and runtime it was given still exist.
        sc.reset();
    }

    // Steps until the change under way has revealed its scene; the number of steps taken.
    int settle(int max = 300) {
        int n = 0;
        // The bound turns a change that hangs into a failed expectation instead of an endless
        // loop. With no change under way the loop does not run and the result is 0.
        while (sc->changing() && n < max) {
            h.step();
            ++n;
        }
        EXPECT_FALSE(sc->changing()) << "the change never ended";
        return n;
    }
    void show(const char* id) {
        sc->toScene(id);
        settle();
    }
    // Builds A, parks it under B, and B under C.
    void twoLevels() {
        show("A");
        sc->addScene("B");
        settle();
        sc->addScene("C");
        settle();
        // Leaves C current, B on the first waiting level and A on the second. The log is emptied
        // so that tests compare just the calls their own request causes.
        log.clear();
    }
    bool onLayer(IFScene* s) const {
        // A cross-cast between the two bases of FakeScene; a null scene gives null and so false. A
        // parked scene is alive but off the layer, which also gives false.
        auto* d = dynamic_cast<pf::DisplayObject*>(s);
        return d && d->parent() == host.layer.get();
    }

    // Members are destroyed in reverse order, so sc has to stay last: it uses the harness, host
    // and ads, and its factories refer to log and onBuild.
    vt::Harness h;
    FakeHost host;
    FakeAds ads;
    Log log;
    std::function<void(FakeScene&)> onBuild;
    std::unique_ptr<SceneController> sc;
};

// Frames from the request to the reveal for the gate in use; the build may take time.
struct GateCase {
    const char* what;
    bool onetime;
    double buildMs;
    // Counted in h.step() calls after toScene, not in curtain frames.
    int revealAt;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.what; }

class GateTest : public SceneControllerTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, RevealsAtTheFrameTheGateAllows) {
    const GateCase& c = GetParam();
    if (c.onetime) {
        // The launch gate: 0.6 * 24 * 0.2 = 2.88, so 3 frames. The scene is swapped in at step 9
        // (curtain frame 10), and steps 10, 11 and 12 then make up the three.
        sc->onetime_set_fps_ok_per(60);
        sc->onetime_set_fps_ok_sec(0.2);
    }
    // Moves the virtual clock during the build. With 900 ms added, the first 20 frames span about
    // 833 + 900 = 1733 ms, more than the 1 second allowed, so a second run of 20 is needed and the
    // reveal comes at step 40.
    onBuild = [this, ms = c.buildMs](FakeScene&) { h.clock().advance(ms); };
    sc->toScene("A");
    // Stopping one step short and then taking one more pins the reveal to an exact frame; a reveal
    // that is early or late by one fails.
    h.step(c.revealAt - 1);
    EXPECT_FALSE(sc->started());
    EXPECT_EQ(sc->curtain().currentFrame(), Loading::FRAME_HOLD);
    h.step();
    EXPECT_TRUE(sc->started());
    EXPECT_EQ(log, (Log{"A._start"}));
    // The one-time values serve one change only.
    sc->toScene("B");
    // The setters take percent, while the getter gives a fraction: 80 is read back as 0.8.
    EXPECT_DOUBLE_EQ(sc->gatePer(), 0.8);
    EXPECT_DOUBLE_EQ(sc->gateSec(), 1.0);
}

// The generated names must be unique and made of letters and digits; these cases give Usual,
// Launch and UsualSlowBuild.
INSTANTIATE_TEST_SUITE_P(Gate, GateTest,
                         ::testing::Values(GateCase{"usual: 20 frames within 1 s", false, 0, 20},
                                           GateCase{"launch: 3 frames within 0.2 s after frame 10", true, 0, 12},
                                           GateCase{"slow build: the count starts again", false, 900, 40}),
                         [](const auto& info) { return std::string(info.param.onetime ? "Launch" : "Usual") +
                                                       (info.param.buildMs > 0 ? "SlowBuild" : ""); });

TEST_F(SceneControllerTest, SceneLifeRunsInOrderBehindTheCurtain) {
    show("A");
    log.clear();
    sc->toScene("B");
    // _remove comes at once, inside toScene, while _delete waits until the curtain covers the
    // swap. A scene must therefore survive the frames between the two.
    EXPECT_EQ(log, (Log{"A._remove"}));
    h.step(9);  // curtain frame 10
    EXPECT_EQ(log, (Log{"A._remove", "A._delete"}));
    EXPECT_EQ(sc->currentClass(), "B");
    ASSERT_NE(sc->currentScene(), nullptr);
    EXPECT_TRUE(onLayer(sc->currentScene()));
    // The last child is drawn on top, so the new scene has to be put in below the curtain or it
    // would show before its reveal.
    EXPECT_EQ(host.layer->getChildAt(host.layer->numChildren() - 1), &sc->curtain());
    settle();
    EXPECT_EQ(log, (Log{"A._remove", "A._delete", "B._start"}));
    EXPECT_EQ(host.starts, 1);  // Main's _start only before the very first build
    // The curtain goes on playing after the reveal and leaves the layer at its end; FRAME_LAST
    // steps are enough to get there from the hold frame.
    h.step(Loading::FRAME_LAST);
    EXPECT_EQ(sc->curtain().parent(), nullptr);
}

TEST_F(SceneControllerTest, ThirdAddSceneThrowsAndChangesNothing) {
    twoLevels();
    EXPECT_EQ(sc->taikiClass(), "B");
    EXPECT_EQ(sc->taikiAndTaikiClass(), "A");
    IFScene* current = sc->currentScene();
    int frame = sc->curtain().currentFrame();
    // Caught by hand because the message itself is compared. The checks after it show that the
    // refusal comes before any state changes: scenes, both waiting levels, curtain frame and log
    // are as they were.
    try {
        sc->addScene("D");
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "★ERROR:addSceneは二回まで！！！");
    }
    EXPECT_EQ(sc->currentScene(), current);
    EXPECT_EQ(sc->taikiClass(), "B");
    EXPECT_EQ(sc->taikiAndTaikiClass(), "A");
    EXPECT_FALSE(sc->changing());
    EXPECT_EQ(sc->curtain().currentFrame(), frame);
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneControllerTest, ToTaikiAndTaikiFukkiDestroysTwoAndBringsBackTheSecond) {
    twoLevels();
    // Taken before the request, because both waiting levels are empty once the return is done.
    IFScene* a = sc->getTaikiAndTaikiScene();
    sc->toTaikiAndTaikiFukki();
    EXPECT_EQ(log, (Log{"C._remove", "B._remove"}));
    settle();
    // The current scene goes before the waiting one, in both the _remove and the _delete round.
    // The scene brought back gets _fukki rather than _start, as it was parked and not rebuilt.
    EXPECT_EQ(log, (Log{"C._remove", "B._remove", "C._delete", "B._delete", "A._fukki"}));
    EXPECT_EQ(sc->currentScene(), a);
    EXPECT_TRUE(onLayer(a));
    EXPECT_EQ(sc->getTaikiScene(), nullptr);
    EXPECT_EQ(sc->getTaikiAndTaikiScene(), nullptr);
    EXPECT_TRUE(h.traces().contains("前回シーンを削除:C"));
    EXPECT_TRUE(h.traces().contains("待機シーンを削除:B"));
}

TEST_F(SceneControllerTest, ToTaikiFukkiKeepsTheSecondLevelAlive) {
    twoLevels();
    IFScene* a = sc->getTaikiAndTaikiScene();
    IFScene* b = sc->getTaikiScene();
    sc->toTaikiFukki();
    settle();
    EXPECT_EQ(log, (Log{"C._remove", "C._delete", "B._fukki"}));
    EXPECT_EQ(sc->currentScene(), b);
    // With B shown again, A moves up from the second waiting level to the first, still off the
    // layer.
    EXPECT_EQ(sc->getTaikiScene(), a);
    EXPECT_EQ(sc->getTaikiAndTaikiScene(), nullptr);
    EXPECT_FALSE(onLayer(a));
    // The return has freed a level, so another addScene is accepted: B is parked on the first
    // level and A is pushed back to the second.
    sc->addScene("D");
    settle();
    EXPECT_EQ(sc->getTaikiAndTaikiScene(), a);
    EXPECT_EQ(sc->getTaikiScene(), b);
}

TEST_F(SceneControllerTest, ToSceneDestroysCurrentAndBothWaitingScenes) {
    twoLevels();
    sc->toScene("D");
    // All three scenes hear _remove at the request, from the current one down to the deepest
    // waiting one; the deletions behind the curtain keep the same order.
    EXPECT_EQ(log, (Log{"C._remove", "B._remove", "A._remove"}));
    settle();
    EXPECT_EQ(log, (Log{"C._remove", "B._remove", "A._remove", "C._delete", "B._delete", "A._delete", "D._start"}));
    EXPECT_TRUE(h.traces().contains("待機シーンを削除:B"));
    EXPECT_TRUE(h.traces().contains("待機待機シーンを削除；－A"));
    EXPECT_EQ(host.layer->numChildren(), 2);  // D and the curtain
}

// A return the controller cannot make, and how the test leads up to it.
enum class Refused { FirstLevelEmpty, SecondLevelEmpty, DuringAChange };

const char* nameOf(Refused r) {
    switch (r) {
        case Refused::FirstLevelEmpty: return "FirstLevelEmpty";
        case Refused::SecondLevelEmpty: return "SecondLevelEmpty";
        case Refused::DuringAChange: return "DuringAChange";
    }
    // Reached for a value outside the enumerators; without it the function could end with no
    // return value.
    return "Unknown";
}
void PrintTo(Refused r, std::ostream* os) { *os << nameOf(r); }

class RefusedReturnTest : public SceneControllerTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedReturnTest, KeepsTheSceneShown) {
    show("A");
    // Parking A under B fills the first level and leaves the second empty. The DuringAChange case
    // starts the same change but leaves it unfinished, and FirstLevelEmpty needs nothing beyond A.
    if (GetParam() == Refused::SecondLevelEmpty) {
        sc->addScene("B");
        settle();
    } else if (GetParam() == Refused::DuringAChange) {
        sc->addScene("B");
    }
    IFScene* current = sc->currentScene();
    std::string cls = sc->currentClass();
    // True in the DuringAChange case and false in the others; a refused return must neither end a
    // running change nor start one.
    bool changing = sc->changing();
    log.clear();
    h.traces().clear();
    if (GetParam() == Refused::SecondLevelEmpty) sc->toTaikiAndTaikiFukki();
    else sc->toTaikiFukki();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sc->currentScene(), current);
    EXPECT_EQ(sc->currentClass(), cls);
    EXPECT_EQ(sc->changing(), changing);
    EXPECT_TRUE(h.traces().contains("ignored"));
    // Lets the interrupted change finish in the DuringAChange case, which shows that the refused
    // request did not disturb it. In the other cases this returns at once.
    settle();
    EXPECT_NE(sc->currentScene(), nullptr);
    EXPECT_TRUE(onLayer(sc->currentScene()));
}

INSTANTIATE_TEST_SUITE_P(Returns, RefusedReturnTest,
                         ::testing::Values(Refused::FirstLevelEmpty, Refused::SecondLevelEmpty, Refused::DuringAChange),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_F(SceneControllerTest, UnregisteredClassThrowsAtFrameTen) {
    show("A");
    // Outside the try on purpose: an unknown name is accepted here and noticed when the scene has
    // to be built, so the error must come out of a step.
    sc->toScene("Nope");
    try {
        h.step(9);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "★ERROR:Nopeはシーンコントローラーに登録されていません！！");
    }
}

TEST_F(SceneControllerTest, GetParentSceneFindsTheSceneWhileItIsBuilt) {
    IFScene* found = nullptr;
    IFScene* self = nullptr;
    onBuild = [&](FakeScene& s) {
        auto inner = std::make_shared<pf::Sprite>();
        auto leaf = std::make_shared<pf::Sprite>();
        inner->addChild(leaf);
        s.addChild(inner);
        // Runs inside the scene's constructor, so the controller has no finished scene to compare
        // with and the answer has to come from the parents of leaf. That is why inner is attached
        // to the scene before the lookup.
        found = sc->getParentScene(leaf.get());
        self = &s;
    };
    show("A");
    EXPECT_EQ(found, self);
    auto loose = std::make_shared<pf::Sprite>();
    // A sprite with no parent belongs to no scene and gives null.
    EXPECT_EQ(sc->getParentScene(loose.get()), nullptr);
}

TEST_F(SceneControllerTest, SuspendReachesOnlyAStartedScene) {
    show("A");
    sc->toScene("B");
    // B has been built by now (step 9) but its gate has not passed, so _start is still to come. A
    // suspend at this point reaches neither the deleted A nor the unstarted B.
    h.step(10);
    log.clear();
    sc->_chudan();
    sc->_active();
    EXPECT_TRUE(log.empty());
    settle();
    log.clear();
    sc->_chudan();
    sc->_active();
    EXPECT_EQ(log, (Log{"B._chudan", "B._active"}));
}

TEST_F(SceneControllerTest, InterstitialAtTheFifthCountedChangeHoldsTheCurtain) {
    ads.inter.kirikaeCntMax = 5;
    ads.canShow = true;
    show("A");  // the first change of the app is not counted
    EXPECT_EQ(ads.inter.kirikaeCntNow, 0);
    sc->toScene("B", false);  // nor is a change that allows no interstitial
    settle();
    EXPECT_EQ(ads.inter.kirikaeCntNow, 0);
    // Four counted changes bring the counter to 4 of 5. No showing is tried yet, but the reload
    // comes at this point, so that the interstitial is ready for the fifth. Showing B while B is
    // current counts like any other change.
    for (const char* id : {"B", "C", "D", "A"}) show(id);
    EXPECT_EQ(ads.starts, 0);
    EXPECT_EQ(ads.inter.reloads, 1);  // one change ahead
    sc->toScene("B");
    // Three times the 20 steps a usual gate needs, so what still holds the curtain is the
    // displayed interstitial.
    h.step(60);
    EXPECT_EQ(ads.starts, 1);
    EXPECT_TRUE(sc->changing());
    EXPECT_EQ(sc->curtain().currentFrame(), Loading::FRAME_HOLD);
    ads.displayed = false;  // the player closes it
    // After the interstitial closes, the reveal waits for the next passing gate, one run of 20
    // frames plus a step at most. The unchanged starts shows that it is not asked for a second
    // time in the same change.
    EXPECT_LE(settle(), 21);
    EXPECT_EQ(ads.starts, 1);
}

TEST_F(SceneControllerTest, SceneChangeTriggerOffStampsTheLastShowing) {
    ads.inter.sceneChangeOn = false;
    ads.inter.dispSec = 120;
    show("A");
    // The stamp is in seconds while the clock gives milliseconds. It is set although nothing was
    // shown.
    EXPECT_EQ(ads.inter.lastCMTime, h.clock().wallMs() / 1000);
    EXPECT_EQ(ads.starts, 0);
    EXPECT_EQ(ads.stops, 0);  // overlays are closed only while the trigger is on
}

// Adds a text manager whose files load when the test says so, to check that the curtain waits for
// them.
class ScriptHoldTest : public SceneControllerTest {
protected:
    ScriptHoldTest() {
        texts = std::make_unique<TextManager>(files);
        // The controller already exists here, so it has to ask the host for its text manager later
        // rather than keep what it saw at construction.
        host.texts = texts.get();
    }
    // Declared before texts, which is built on it, so that it is destroyed after it.
    ManualFiles files;
    std::unique_ptr<TextManager> texts;
};

TEST_F(ScriptHoldTest, CurtainHoldsAtFrameTenUntilTheFilesHaveLoaded) {
    texts->addFile("OP.txt");
    sc->toScene("A");
    // Twice the steps a change needs with nothing pending. The wait is at the swap frame, so
    // neither startGame nor a build has happened yet.
    h.step(40);
    EXPECT_EQ(sc->curtain().currentFrame(), Loading::FRAME_SWAP);
    EXPECT_EQ(sc->currentScene(), nullptr);
    EXPECT_EQ(host.starts, 0);
    files.complete("textfile/OP.txt", true);
    settle();
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(log, (Log{"A._start"}));
}

TEST_F(ScriptHoldTest, CurtainHoldsAtFrameElevenUntilTheFilesHaveLoaded) {
    sc->toScene("A");
    // The scene is built at this step with no file pending. The file added next is therefore
    // caught by the second wait, between the build and the reveal.
    h.step(9);
    ASSERT_NE(sc->currentScene(), nullptr);
    texts->addFile("Day2.txt");
    h.step(40);
    EXPECT_EQ(sc->curtain().currentFrame(), Loading::FRAME_HOLD);
    EXPECT_FALSE(sc->started());
    files.complete("textfile/Day2.txt", true);
    EXPECT_LE(settle(), 21);  // the next passing gate
    EXPECT_TRUE(sc->started());
}

TEST_F(ScriptHoldTest, FileThatCannotLoadShowsAMessageInsteadOfWaitingForever) {
    texts->addFile("OP.txt");
    sc->toScene("A");
    // Far enough for the curtain to be waiting at the swap frame, so the failure arrives during
    // the wait.
    h.step(12);
    files.complete("textfile/OP.txt", false);
    h.step(2);
    EXPECT_TRUE(sc->loadFailed());
    // A failed load also ends the change, so code that waits on changing() does not wait forever.
    // The game is not started, and the panel and the trace both name the file.
    EXPECT_FALSE(sc->changing());
    EXPECT_EQ(host.starts, 0);
    auto* panel = dynamic_cast<pf::Placeholder*>(host.layer->getChildByName("loadError"));
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->caption.find("textfile/OP.txt"), std::string::npos);
    EXPECT_TRUE(h.traces().contains("textfile/OP.txt"));
}

TEST_F(SceneControllerTest, GameDataThatCannotStartShowsAMessage) {
    host.startOk = false;
    sc->toScene("A");
    // Past the swap frame, where startGame is called before the first build. Its refusal stops the
    // build, so there is no current scene, and the host's reason becomes the caption word for
    // word.
    h.step(30);
    EXPECT_TRUE(sc->loadFailed());
    EXPECT_EQ(sc->currentScene(), nullptr);
    auto* panel = dynamic_cast<pf::Placeholder*>(host.layer->getChildByName("loadError"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->caption, "damaged data");
}

// registrations is the total expected after two push_display calls, so 1 means that the second
// call did nothing.
struct PushCase {
    const char* profile;
    int pushFlgBefore;
    int registrations;
};

void PrintTo(const PushCase& c, std::ostream* os) {
    *os << c.profile << ", pushFlg " << c.pushFlgBefore;
}

class PushTest : public SceneControllerTest, public ::testing::WithParamInterface<PushCase> {
protected:
    PushTest() : SceneControllerTest(options()) {}
    // Static because it is called while the base class is still being constructed; GetParam is
    // static too, so it can be used this early.
    static vt::HarnessOptions options() {
        vt::HarnessOptions o;
        o.device = pf::DeviceProfile::make(GetParam().profile);
        return o;
    }
};

TEST_P(PushTest, RegistersOnceEverAndNeverOnAndroid) {
    host.save = MyFileObject::getLocal("pushtest", h.runtime());
    // The flag in the save is what makes registration happen once ever: the first call sets it to
    // 1, and the second finds it set. Starting at 1 stands for an earlier launch that had already
    // registered.
    host.save->data["pushFlg"] = GetParam().pushFlgBefore;
    sc->push_display();
    sc->push_display();
    int n = GetParam().registrations;
    EXPECT_EQ(host.pushRegistrations, n);
    EXPECT_EQ(ads.zengamenCnt, n);
    EXPECT_EQ(sc->pushCnt, n);
    // On Android the flag must stay 0, since nothing was registered there.
    EXPECT_EQ(readInt(host.save->data, "pushFlg"), n == 1 ? 1 : GetParam().pushFlgBefore);
}

INSTANTIATE_TEST_SUITE_P(Push, PushTest,
                         ::testing::Values(PushCase{"ios", 0, 1}, PushCase{"ios", 1, 0}, PushCase{"desktop", 0, 1},
                                           PushCase{"android", 0, 0}),
                         [](const auto& info) {
                             std::string n = info.param.profile;
                             // Gives names such as IosFirstTime and IosAlreadyRegistered. The cast
                             // matters because toupper is undefined for negative char values.
                             n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
                             return n + (info.param.pushFlgBefore ? "AlreadyRegistered" : "FirstTime");
                         });

}  // namespace
