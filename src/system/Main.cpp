#include "system/Main.hpp"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "ads/AdManager.hpp"
#include "ads/MyDB.hpp"
#include "ads/MyTweet.hpp"
#include "meeting/ENDScene.hpp"
#include "meeting/GameOverScene.hpp"
#include "meeting/GameScene.hpp"
#include "meeting/SaveScene.hpp"
#include "meeting/TrueEndScene.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/ScriptFiles.hpp"
#include "story/FloorScene.hpp"
#include "story/HeaderManager.hpp"
#include "story/OPScene.hpp"
#include "story/RecordViewController.hpp"
#include "story/RoomScene.hpp"
#include "story/MapScroll.hpp"
#include "story/StartScene.hpp"
#include "story/TalkBox.hpp"
#include "story/TalkScroll.hpp"
#include "story/StoryView.hpp"
#include "story/SubbackLoop.hpp"
#include "story/TitleScene.hpp"
#include "system/BitmapDataMaster.hpp"
#include "system/MainShori.hpp"
#include "system/PopupView.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/MyUtil.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"
#include "system/TextManager.hpp"

namespace {

// The one application object; only the root knows it.
Main*& instanceSlot() {
    static Main* instance = nullptr;
    return instance;
}

// The advert layer's view of the application object.
class MainAdHost final : public AdHost {
public:
    explicit MainAdHost(Main& m) : m_(m) {}
    pf::DisplayObjectContainer& adLayer() override { return m_; }
    int displayWidth() const override { return m_.displayWidth(); }
    int displaynHeight() const override { return m_.displaynHeight(); }
    int fps() const override { return m_.fps(); }
    int chudanFlg() const override { return m_.chudanFlg(); }
    void call_zengamen_ok() override { m_.call_zengamen_ok(); }
    void call_zengamen_ng() override { m_.call_zengamen_ng(); }
    void call_zengamen_stop(int flg) override { m_.call_zengamen_stop(flg); }
    void call_appJisha_stop(int flg) override { m_.call_appJisha_stop(flg); }
    void chudanBGM() override {
        // Looked up and tested at each call, because this host is made in step 5 and the sound
        // master not before step 10. The click manager below is treated the same way.
        if (SoundMaster* s = m_.soundMaster()) s->chudanBGM();
    }
    void rePlayBGM() override {
        if (SoundMaster* s = m_.soundMaster()) s->rePlayBGM();
    }
    // Gives the "Body" text of entry chara, or an empty string when the data, the entry or the
    // text is not there. With three entries, chara 2 reads the last one, while 3 and -1 give "".
    // The tests come before the indexing because reading a missing element of a const json value
    // is undefined.
    std::string interAdLine(int chara) override {
        if (!m_.pro()) return "";
        const auto& lines = m_.pro()->interAdObject;
        if (!lines.is_array() || chara < 0 || static_cast<std::size_t>(chara) >= lines.size()) return "";
        const auto& item = lines[static_cast<std::size_t>(chara)];
        return item.is_object() && item.contains("Body") && item["Body"].is_string() ? item["Body"].get<std::string>()
                                                                                     : "";
    }
    void registerTap(pf::DisplayObject* button, std::function<void()> onTap) override {
        // The callback is copied into the listener and the event is dropped. Without a click
        // manager nothing is registered.
        if (MyClickManager* c = m_.myClickManager()) c->addEventListener(button, [onTap](pf::Event&) { onTap(); });
    }
    void unregisterTap(pf::DisplayObject* button) override {
        if (MyClickManager* c = m_.myClickManager()) c->removeEventListener(button);
    }

private:
    Main& m_;
};

}  // namespace

Main* Main::getInstance() { return instanceSlot(); }

const std::vector<std::string>& Main::startupScripts() {
    static const std::vector<std::string> files = ScriptFiles::parsedAt(ScriptFiles::When::Startup);
    return files;
}

template <class T>
void Main::regist(const std::string& name) {
    // A scene class that takes its services is handed them when it is made; they are read
    // then, not at registration, because step 10 makes most of them after this step.
    auto make = [this]() -> std::shared_ptr<T> {
        // Decided at compile time for each scene class: TitleScene, for example, has a constructor
        // from SceneServices and takes the first branch, while a class without one is
        // default-constructed.
        if constexpr (std::is_constructible_v<T, const SceneServices&>) {
            SceneServices s = SceneServices::fromMain(*this);
            // The return type is spelled out so that the RecordViewController is handed back as a
            // pointer to its base, RecordView.
            s.makeRecordView = [](pf::MovieClip* view, PopupView* popup, const SceneServices& services) -> std::unique_ptr<RecordView> {
                return std::make_unique<RecordViewController>(view, popup, services);
            };
            return std::make_shared<T>(s);
        }
        else
            return std::make_shared<T>();
    };
    pf::Library& lib = runtime_->library();
    // If the library has a class of this name, the factory is bound to it and the scene is created
    // through the library; otherwise the factory is called directly. The name is captured by value
    // because the lambda is used after this call has returned.
    if (lib.has(name)) {
        lib.bindClass(name, make);
        sceneController_->registScence<T>(name, [this, name] { return runtime_->library().createAs<T>(name); });
    } else {
        sceneController_->registScence<T>(name, make);
    }
}

Main::Main(pf::Runtime& runtime, MainOptions options)
    : domain(options.domain), push_domain(options.push_domain), push_app_id("qm" + appPrefix),
      runtime_(&runtime) {
    openSaveObject();
    // A second Main ends here with its save object and myDB_ made but none of the later services,
    // so it must not be used as the application.
    if (!becomeTheInstance()) return;
    MainShori::_constract(this);
    listenToTheStage();
    makeAdManager(options);
    textManager_ = std::make_unique<TextManager>(runtime_->packageFiles());
    setInterstitialTriggers();
    addAdvertUnits();
    makeSceneController();
    makeServices();
    writeFirstRunValues();
    sendInstallPing();
    startFirstSceneChange();
    queueStartupScripts();
}

// 1. The settings have their values (above); the save object opens, then myDB.
void Main::openSaveObject() {
    so_ = MyFileObject::getLocal(appPrefix, *runtime_);
    myDB_ = std::make_unique<MyDB>(AdPlatform::of(*runtime_));
}

// 2. One application object: a second one stops here.
bool Main::becomeTheInstance() {
    if (instanceSlot()) {
        pf::trace("Main: an application object exists already; this one stops");
        return false;
    }
    instanceSlot() = this;
    name = "main";
    bindPanelClasses();
    return true;
}

// 2b. The library's panel classes are made as the game's own classes, so that screens
// placing them from the library get working panels.
void Main::bindPanelClasses() {
    pf::Library& lib = runtime_->library();
    // Popups that screens place from the library are the popup stack's own class.
    PopupView::bindClass(lib);
    HeaderManager::bindClasses(lib);
    TalkScroll::bindClass(lib);
    TalkBox::bindClasses(lib);
    MapScroll::bindClass(lib);
    StoryView::bindClass(lib);
    SubbackLoop::bindClasses(lib);
}

// 4. Life-cycle handlers.
void Main::listenToTheStage() {
    pf::Stage& stage = runtime_->stage();
    stage_ = stage.weak_from_this();
    stage.addEventListener(pf::ev::ACTIVATE, {this, "Main::onActivate"}, [this](pf::Event&) { onActivate(); });
    stage.addEventListener(pf::ev::DEACTIVATE, {this, "Main::onDeactivate"}, [this](pf::Event&) { onDeactivate(); });
    stage.addEventListener(pf::ev::EXITING, {this, "Main::onExiting"}, [this](pf::Event&) { onExiting(); });
}

// 5. Advert manager with its overlays and the interstitial's settings.
void Main::makeAdManager(const MainOptions& options) {
    adManager_ = options.makeAdManager ? options.makeAdManager(*this)
                                      : std::make_unique<AdManager>(AdPlatform::of(*runtime_), domain, appID, appPrefix, vNo);
    adManager_->setHost(std::make_unique<MainAdHost>(*this));
    adManager_->useJishaZengamen();
    adManager_->useJishaWall(libraryBitmap("JishaHikei"), libraryBitmap("JishaCloseBtn"), libraryBitmap("JishaTitle"));
    adManager_->useInterAdMC();
    if (InterAdFacade* inter = adManager_->interAd()) {
        inter->setSceneChangeDispCnt(5);
        inter->setSceneChangeDispSec(120);
        inter->setHouchiDispSec(60);
    }
}

// 7. No interstitial before the tutorial was ever finished.
void Main::setInterstitialTriggers() {
    InterAdFacade* inter = adManager_->interAd();
    if (!inter) return;
    // Read once at launch, so a later change of op is not picked up here. On a first run this
    // comes before step 11 has written op, so the result rests on what readInt gives for a missing
    // key.
    bool on = readInt(so_->data, "op") > 0;
    inter->setSceneChangeOn(on);
    inter->setHouchiOn(on);
    inter->setChudanFukkiOn(on);
}

// 8. Advert units.
void Main::addAdvertUnits() {
    ad_fotter_ = adManager_->addFotter();
    ad_rectan_360_ = adManager_->addRectangle(360);
    ad_rectan_420_ = adManager_->addRectangle(420);
    ad_rectan_450_ = adManager_->addRectangle(450);
    ad_rectan_540_ = adManager_->addRectangle(540);
    ad_rectan_600_ = adManager_->addRectangle(600);
    ad_icon_ = adManager_->addIcon(100, "00FF00");
    ad_feed_ = adManager_->addInFeed(600, 120, "224422", "000000");
    ad_wide_ = adManager_->addNativeWide(150, "000000", "FFFFFF");
}

// 9. Scene controller and the ten scenes.
void Main::makeSceneController() {
    // The controller is handed the advert manager as a bare pointer, which is why the destructor
    // drops the controller first.
    sceneController_ = std::make_unique<SceneController>(*this, adManager_.get(), *runtime_);
    sceneController_->set_fps_ok_per(80);
    sceneController_->set_fps_ok_sec(1);
    // The registered name is also the library class that regist looks up, so the two must stay
    // equal.
    regist<TitleScene>(SceneNames::TitleScene);
    regist<GameScene>(SceneNames::GameScene);
    regist<FloorScene>(SceneNames::FloorScene);
    regist<OPScene>(SceneNames::OPScene);
    regist<RoomScene>(SceneNames::RoomScene);
    regist<StartScene>(SceneNames::StartScene);
    regist<SaveScene>(SceneNames::SaveScene);
    regist<GameOverScene>(SceneNames::GameOverScene);
    regist<ENDScene>(SceneNames::ENDScene);
    regist<TrueEndScene>(SceneNames::TrueEndScene);
}

// 10. The remaining services; the sound table reads soundNg as it is made.
void Main::makeServices() {
    foManager_ = std::make_unique<MyFileObjectManager>(*so_);
    myTW_ = std::make_unique<MyTweet>(AdPlatform::of(*runtime_), domain, appName, appPrefix);
    myClickManager_ = std::make_unique<MyClickManager>(-0.3);
    pro_ = std::make_unique<Pro>(Pro::TextSource::of(*textManager_));
    foManager_->setPro(pro_.get());
    soundMaster_ = std::make_unique<SoundMaster>(runtime_->mixer(), SoundMaster::soundNgOf(*so_));
    bitmapDataMaster_ = std::make_unique<BitmapDataMaster>(&runtime_->library());
}

// 11. First run.
void Main::writeFirstRunValues() {
    // A non-zero ini marks a save that was already set up. Without this test each launch would put
    // op and ed back to 0 and lose the player's progress.
    if (readInt(so_->data, "ini") != 0) return;
    so_->data["ini"] = 1;
    so_->data["op"] = 0;
    so_->data["ed"] = 0;
    so_->data["review"] = 0;
    so_->data["soundNg"] = 0;
    // Needs the manager from step 10. The single flush comes last, so the values above and
    // whatever this call puts into the save object are written together.
    foManager_->_ini();
    so_->flush();
}

// 12. Install ping, until one succeeds.
void Main::sendInstallPing() {
    // The flag is not written in this method; the save object is passed along to _install instead.
    // While install reads 0, the next launch sends the ping again.
    if (readInt(so_->data, "install") != 0) return;
    // "iOS" anywhere in the manufacturer string gives 1; anything else, an empty string included,
    // gives 2.
    int os = runtime_->device().manufacturer.find("iOS") != std::string::npos ? 1 : 2;
    myDB_->_install(domain, appPrefix, so_, os);
}

// 13-14. The first change, with the gentler gate.
void Main::startFirstSceneChange() {
    // Both values are set ahead of toScene so that the request finds them. The standing values
    // from step 9 are 80 and 1.
    sceneController_->onetime_set_fps_ok_per(60);
    sceneController_->onetime_set_fps_ok_sec(0.2);
    sceneController_->toScene(SceneNames::TitleScene);
}

// 15. The scripts; the curtain waits for them before building the title.
void Main::queueStartupScripts() {
    for (const std::string& f : startupScripts()) textManager_->addFile(f);
}

pf::BitmapDataPtr Main::libraryBitmap(const char* name) const {
    pf::Library& lib = runtime_->library();
    // Tested first so that a missing picture is traced by name. The caller gets null, and
    // makeAdManager passes that on to the wall as it is.
    if (lib.has(name)) return lib.bitmapData(name);
    pf::trace(std::string("Main: no library picture \"") + name + "\"");
    return nullptr;
}

Main::~Main() {
    if (getInstance() != this) return;
    // The runtime may have gone first (its stage with it); then there is nothing to take off.
    if (auto stage = stage_.lock()) stage->removeListenersOf(this);
    sceneController_.reset();
    // Scenes on the display list go while the services their parts reach still exist.
    removeChildren();
    // Its overlays sit on this object and use the click manager: gone before either.
    adManager_.reset();
    // The scenes on display go while the services they unregister from still stand.
    removeChildren();
    MainShori::tracking.reset();
    instanceSlot() = nullptr;
}

void Main::_start() { pro_->setText1(); }

namespace {
// A text that is no JSON would leave the game with empty data; stop with a message instead.
bool scriptsUsable(const Pro& pro, std::string& why) {
    const std::string& f = pro.brokenScript();
    if (f.empty()) return true;
    pf::trace("Main: script file textfile/" + f + " is not valid JSON; the game cannot start");
    why = "The game data is damaged (textfile/" + f + ").\nPlease reinstall the app.";
    return false;
}
}  // namespace

bool Main::startGame(std::string& why) {
    _start();
    return scriptsUsable(*pro_, why);
}

// The title queues the later days; they are parsed just before it starts, so that a damaged
// one stops the game there rather than leaving an empty day to be found later.
bool Main::sceneScriptsReady(std::string& why) {
    if (pro_->loadedFile) return true;
    pro_->setText2();
    return scriptsUsable(*pro_, why);
}

// These four are reached through MainAdHost. The first needs no action; the other three set the
// advert units active again and ignore the flag where they get one.
void Main::call_zengamen_ok() {}
void Main::call_zengamen_ng() { adManager_->_adActiveAll(); }
void Main::call_zengamen_stop(int) { adManager_->_adActiveAll(); }
void Main::call_appJisha_stop(int) { adManager_->_adActiveAll(); }

void Main::startPushRegistration() {
    push_ = std::make_unique<GtPushIOS>(AdPlatform::of(*runtime_), push_app_id, push_client_id, push_domain);
    push_->_regist();
}

void Main::onActivate() {
    pf::trace("_onActivate：Mainアクティブになります");
    MainShori::_active(this);
}

void Main::onDeactivate() {
    pf::trace("_onDeactivateHandler:Main中断します");
    MainShori::_chudan(this);
}

// Passes the event on and releases nothing itself; the services go in the destructor.
void Main::onExiting() {
    pf::trace("_exitHandler：Main終了します");
    MainShori::_exit(this);
}

void Main::openReviewPage() const { MyUtil::webOpen(runtime_->net(), MyUtil::reviewURL(domain, appID)); }
