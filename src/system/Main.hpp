#pragma once
// The application object and composition root: the root of the game's display tree, the
// holder of the settings and of the real display size, and the owner of every service for
// the app's lifetime, which it hands to each scene it makes (SceneServices); scenes never
// look it up. Construction is the start-up.
#include <functional>
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "system/SceneController.hpp"

class Ad;
class AdManager;
class Main;
class BitmapDataMaster;
class GtPushIOS;
class MyClickManager;
class MyDB;
class MyFileObject;
class MyFileObjectManager;
class MyTweet;
class Pro;
class SoundMaster;
class TextManager;

namespace pf {
class Runtime;
}

// What the runner (and tests) may choose; everything else is fixed in code.
struct MainOptions {
    // App server and push server hosts.
    std::string domain = "127.0.0.1:8390";
    std::string push_domain = "127.0.0.1:8390";
    // Builds the advert manager in start-up step 5 (tests put a spy here); empty: the real one.
    std::function<std::unique_ptr<AdManager>(Main&)> makeAdManager;
};

class Main : public pf::MovieClip, public SceneHost {
public:
    // Made by the runtime it runs in (the runner's, a test's harness).
    explicit Main(pf::Runtime& runtime, MainOptions options = {});
    ~Main() override;

    // The first Main constructed and still alive; null before.
    static Main* getInstance();
    // False for a second construction, which stopped at once.
    bool isInstance() const { return getInstance() == this; }

    // Settings: fixed once the application object is made; everything reads them.
    const std::string domain;
    const int appID = 108;
    const std::string appName = "Velmora";
    const std::string appPrefix = "vexa";
    static constexpr const char* kVersion = "1.1.0";  // also what `velmora --version` prints
    const std::string vNo = kVersion;
    const std::string push_domain;
    const std::string push_client_id = "1";
    const std::string push_app_id;

    // Design size and the real display in design pixels (MainShori keeps them).
    static constexpr int stageWidth = 640;
    static constexpr int stageHeight = 960;
    int displayWidth() const { return displayWidth_; }
    int displaynHeight() const { return displaynHeight_; }
    int fps() const { return fps_; }
    // The store-review page of the app server, in the system browser.
    void openReviewPage() const;
    int chudanFlg() const { return chudanFlg_; }

    // Services, made once in start-up order and kept for the app's lifetime. Other code reads
    // them here; scenes get them handed in (SceneServices).
    MyFileObject* so() const { return so_; }
    MyDB* myDB() const { return myDB_.get(); }
    AdManager* adManager() const { return adManager_.get(); }
    TextManager* textManager() const { return textManager_.get(); }
    Ad* ad_fotter() const { return ad_fotter_; }
    Ad* ad_rectan_360() const { return ad_rectan_360_; }
    Ad* ad_rectan_420() const { return ad_rectan_420_; }
    Ad* ad_rectan_450() const { return ad_rectan_450_; }
    Ad* ad_rectan_540() const { return ad_rectan_540_; }
    Ad* ad_rectan_600() const { return ad_rectan_600_; }
    Ad* ad_icon() const { return ad_icon_; }
    Ad* ad_feed() const { return ad_feed_; }
    Ad* ad_wide() const { return ad_wide_; }
    SceneController* sceneController() const { return sceneController_.get(); }
    MyFileObjectManager* foManager() const { return foManager_.get(); }
    MyTweet* myTW() const { return myTW_.get(); }
    MyClickManager* myClickManager() const { return myClickManager_.get(); }
    Pro* pro() const { return pro_.get(); }
    SoundMaster* soundMaster() const { return soundMaster_.get(); }
    BitmapDataMaster* bitmapDataMaster() const { return bitmapDataMaster_.get(); }

    // The script files queued at start-up, in their order (ScriptFiles::kAll).
    static const std::vector<std::string>& startupScripts();

    // Makes the game-data holder parse the start-up scripts; once, before the first scene.
    void _start();

    // Callbacks of the own-app advert and the wall.
    void call_zengamen_ok();
    void call_zengamen_ng();
    void call_zengamen_stop(int flg);
    void call_appJisha_stop(int flg);

    // The runtime that made this application object.
    pf::Runtime* runtime() const { return runtime_; }

    // SceneHost.
    pf::DisplayObjectContainer& sceneLayer() override { return *this; }
    int sceneFps() const override { return fps_; }
    bool startGame(std::string& why) override;
    bool sceneScriptsReady(std::string& why) override;
    TextManager* sceneTexts() override { return textManager_.get(); }
    MyFileObject* sceneSave() override { return so_; }
    void startPushRegistration() override;

private:
    // The start-up steps, in their order (step 3 is MainShori::_constract, 6 makes textManager).
    void openSaveObject();
    bool becomeTheInstance();
    void bindPanelClasses();
    void listenToTheStage();
    void makeAdManager(const MainOptions& options);
    void setInterstitialTriggers();
    void addAdvertUnits();
    void makeSceneController();
    void makeServices();
    void writeFirstRunValues();
    void sendInstallPing();
    void startFirstSceneChange();
    void queueStartupScripts();
    pf::BitmapDataPtr libraryBitmap(const char* name) const;

    template <class T>
    void regist(const std::string& name);
    void onActivate();
    void onDeactivate();
    void onExiting();

    pf::Runtime* runtime_ = nullptr;
    std::weak_ptr<pf::DisplayObject> stage_;
    // Written by the start-up and by MainShori only.
    friend class MainShori;
    int displayWidth_ = 640;
    int displaynHeight_ = 960;
    int fps_ = 24;
    int chudanFlg_ = 0;

    MyFileObject* so_ = nullptr;  // owned by the runtime's save-file registry
    std::unique_ptr<MyDB> myDB_;
    std::unique_ptr<AdManager> adManager_;
    std::unique_ptr<TextManager> textManager_;
    Ad* ad_fotter_ = nullptr;
    Ad* ad_rectan_360_ = nullptr;
    Ad* ad_rectan_420_ = nullptr;
    Ad* ad_rectan_450_ = nullptr;
    Ad* ad_rectan_540_ = nullptr;
    Ad* ad_rectan_600_ = nullptr;
    Ad* ad_icon_ = nullptr;
    Ad* ad_feed_ = nullptr;
    Ad* ad_wide_ = nullptr;
    std::unique_ptr<SceneController> sceneController_;
    std::unique_ptr<MyFileObjectManager> foManager_;
    std::unique_ptr<MyTweet> myTW_;
    std::unique_ptr<MyClickManager> myClickManager_;
    std::unique_ptr<Pro> pro_;
    std::unique_ptr<SoundMaster> soundMaster_;
    std::unique_ptr<BitmapDataMaster> bitmapDataMaster_;
    // Kept until the app ends: the registration must outlive the call that started it.
    std::unique_ptr<GtPushIOS> push_;
};
