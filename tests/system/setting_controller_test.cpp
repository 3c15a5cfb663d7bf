// The settings popup by taps: the sound switch reaching the sound table and the save at once,
// no taps while it opens, the review button shown only once adverts have loaded and opening
// the review page, the way back to the title.
#include <gtest/gtest.h>

#include "platform/display/library.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyUtil.hpp"
#include "system/PopupView.hpp"
#include "system/SettingController.hpp"
#include "system/SoundManager.hpp"
#include "system/SoundMaster.hpp"

namespace {

class SettingTest : public ::testing::Test {
protected:
    // The scene is put together by hand, and each name set here becomes a segment of the dotted
    // paths that find and tap use, so renaming a part breaks the lookups. bindClass has to run
    // before createAs asks for a PopupView.
    void SetUp() override {
        pf::Library& lib = h.runtime().library();
        PopupView::bindClass(lib);
        scene->name = "scene";
        h.stage().addChild(scene);
        view = lib.createAs<pf::MovieClip>("SettingViewAnime");
        view->name = "settingViewAnime";
        scene->addChild(view);
        popup = lib.createAs<PopupView>("PopupView");
        popup->name = "popupView";
        scene->addChild(popup);
        popup->_init(scene.get());
        // Nothing else in the fixture calls play_loop, so without this listener the popup would
        // not move on from frame to frame and open would run out of steps.
        frame = scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { popup->play_loop(); });
        // The reader looks soundNg up in the save whenever it is called and falls back to 0 when
        // the key is missing.
        sound = std::make_unique<SoundMaster>(h.runtime().mixer(), [this] { return static_cast<int>(save.value("soundNg", 0)); });
    }
    void TearDown() override { clicks.removeEventListenerAll(scene.get()); }

    // Kept out of SetUp so that a test can change the save before the controller exists. The
    // services hold pointers and lambdas over the fixture's members, so adsLoaded is read when
    // asked and may change after this call.
    SettingController& make() {
        SettingController::Services s;
        s.clickManager = &clicks;
        s.soundMaster = sound.get();
        s.saveData = &save;
        s.flush = [this] { ++flushes; };
        s.sinsaCheck = [this] { return adsLoaded; };
        s.review = [this] { ++reviews; };
        controller = std::make_unique<SettingController>(popup.get(), view.get(), s);
        return *controller;
    }
    // Waits at most 100 steps for the popup to finish opening, then runs one more frame. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void open() {
        controller->startShowSettingView();
        ASSERT_TRUE(h.stepUntil([&] { return popup->popupViewStatus == PopupViewStatus::SHOWING; }, 100));
        h.step();
    }
    // A part counts as shown only if it exists and every parent up to the root is visible too; its
    // own flag may be true under a hidden parent.
    bool shows(const std::string& part) {
        pf::DisplayObject* o = h.stage().find("scene.settingViewAnime.settingView." + part);
        if (!o) return false;
        for (; o; o = o->parent())
            if (!o->visible) return false;
        return true;
    }
    int soundFrame() {
        return static_cast<pf::MovieClip*>(h.stage().find("scene.settingViewAnime.settingView.soundButton"))->currentFrame();
    }
    bool tap(const std::string& part) { return h.tap("scene.settingViewAnime.settingView." + part); }

    // Members are destroyed in reverse order, so the controller goes before the popup, view and
    // sound table it points to, and the harness goes last.
    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> scene = std::make_shared<pf::Sprite>();
    std::shared_ptr<pf::MovieClip> view;
    std::shared_ptr<PopupView> popup;
    std::unique_ptr<SoundMaster> sound;
    std::unique_ptr<SettingController> controller;
    nlohmann::json save = {{"soundNg", 0}};
    std::uint64_t frame = 0;
    int flushes = 0;
    int reviews = 0;
    bool adsLoaded = false;
};

TEST_F(SettingTest, TheSoundSwitchReachesTheSoundTableAndTheSaveAtOnce) {
    // Written before make, so the popup opens on frame 2, sound off, and the first tap turns the
    // sound on.
    save["soundNg"] = 1;
    make();
    open();
    EXPECT_EQ(soundFrame(), 2);
    ASSERT_TRUE(tap("soundButton"));
    EXPECT_EQ(save["soundNg"], 0);
    EXPECT_EQ(soundFrame(), 1);
    // One flush for each tap, while the popup is still open: the save does not wait for the
    // closing.
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(sound->sm->mySoundSEArr.at("click")->offFlg, 0);
    ASSERT_TRUE(tap("soundButton"));
    EXPECT_EQ(save["soundNg"], 1);
    EXPECT_EQ(soundFrame(), 2);
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(sound->sm->mySoundSEArr.at("click")->offFlg, 1);
    for (auto& [name, bgm] : sound->sm->mySoundBGMArr) EXPECT_EQ(bgm->offFlg, 1) << name;
}

TEST_F(SettingTest, NoTapIsTakenWhileItOpens) {
    make();
    controller->startShowSettingView();
    h.step();
    // Makes sure the tap below falls in the opening phase; in any other state the test would prove
    // nothing.
    ASSERT_EQ(popup->popupViewStatus, PopupViewStatus::START_ANIMATION);
    // The press reaches nothing of the view while it opens.
    pf::Rect b = h.stage().find("scene.settingViewAnime.settingView.soundButton")->getBounds(&h.stage());
    h.tapAt(b.x + b.width / 2, b.y + b.height / 2);
    EXPECT_EQ(save["soundNg"], 0);
    EXPECT_EQ(flushes, 0);
}

TEST_F(SettingTest, TheReviewButtonShowsOnlyOnceAdvertsHaveLoaded) {
    make();
    open();
    EXPECT_FALSE(shows("reviewButton"));
    EXPECT_FALSE(shows("reviewBack"));
    EXPECT_FALSE(shows("reviewDetail"));
    if (const char* dir = std::getenv("VELMORA_SHOTS")) {
        EXPECT_TRUE(h.backend().renderToPng(h.stage(), std::filesystem::path(dir) / "settings_no_advert_640x960.png"));
    }
    ASSERT_TRUE(tap("closeButton"));
    ASSERT_TRUE(h.stepUntil([&] { return popup->popupViewStatus == PopupViewStatus::NOT_SHOWING; }, 100));
    adsLoaded = true;
    open();
    EXPECT_TRUE(shows("reviewButton"));
    EXPECT_TRUE(shows("reviewBack"));
    EXPECT_TRUE(shows("reviewDetail"));
    ASSERT_TRUE(tap("reviewButton"));
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(popup->popupViewStatus, PopupViewStatus::SHOWING) << "the popup stays open";
    if (const char* dir = std::getenv("VELMORA_SHOTS")) {
        EXPECT_TRUE(h.backend().renderToPng(h.stage(), std::filesystem::path(dir) / "settings_640x960.png"));
    }
}

}  // namespace
