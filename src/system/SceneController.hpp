#pragma once
// Creates, shows, parks, brings back and destroys the scenes. Every change runs behind the
// curtain: the old scene goes and the new one is built at curtain frame 10, and the curtain
// opens only once the frame rate has held for the gate's time (the interstitial may show
// while it holds). Up to two scenes can wait, alive and off the display, under the current one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/display/display.hpp"
#include "system/IFScene.hpp"
#include "system/Loading.hpp"

namespace pf {
class Runtime;
}
class AdFacade;
class MyFileObject;
class TextManager;

// What the controller needs from the application object (Main implements it; tests fake it).
class SceneHost {
public:
    virtual ~SceneHost() = default;
    // The application object's display list: scenes and the curtain go on it.
    virtual pf::DisplayObjectContainer& sceneLayer() = 0;
    // Nominal frame rate (Main's fps) for the gate.
    virtual int sceneFps() const = 0;
    // Runs once, just before the first scene is built (Main's _start). False when the game
    // data cannot be used; `why` then holds the text for the player.
    virtual bool startGame(std::string& why) = 0;
    // Runs before a built scene is shown, once every queued script file has loaded: files
    // that scene queued are parsed here. False when one cannot be used (`why` as above).
    virtual bool sceneScriptsReady(std::string&) { return true; }
    // The script-file registry; null when none.
    virtual TextManager* sceneTexts() = 0;
    // The save object; null when none.
    virtual MyFileObject* sceneSave() = 0;
    // Makes the push registration with Main's push settings, calls _regist() and keeps it
    // alive until it is done.
    virtual void startPushRegistration() = 0;
};

class SceneController {
public:
    using Factory = std::function<std::shared_ptr<IFScene>()>;

    // Messages of the programming errors; thrown as std::logic_error.
    static constexpr const char* ERROR_ADD_SCENE = "★ERROR:addSceneは二回まで！！！";
    static constexpr const char* ERROR_UNREGISTERED_HEAD = "★ERROR:";
    static constexpr const char* ERROR_UNREGISTERED_TAIL = "はシーンコントローラーに登録されていません！！";

    // The runtime gives the clocks, the device and the curtain's library class.
    SceneController(SceneHost& main, AdFacade* adManager, pf::Runtime& runtime);
    ~SceneController();
    SceneController(const SceneController&) = delete;
    SceneController& operator=(const SceneController&) = delete;

    // Scene classes are names with a factory. The typed form also recognises instances for
    // getParentScene while the scene is still being constructed.
    void registScence(const std::string& sceneClass, Factory make,
                      std::function<bool(const pf::DisplayObject*)> isInstance = {});
    template <class T>
    void registScence(const std::string& sceneClass, Factory make = {}) {
        if constexpr (std::is_default_constructible_v<T>)
            if (!make) make = [] { return std::make_shared<T>(); };
        registScence(sceneClass, std::move(make),
                     [](const pf::DisplayObject* o) { return dynamic_cast<const T*>(o) != nullptr; });
    }

    void set_fps_ok_per(int per = 80);
    void set_fps_ok_sec(double sec = 0.5);
    void onetime_set_fps_ok_per(int per = 80);
    void onetime_set_fps_ok_sec(double sec = 0.5);

    void toScene(const std::string& sceneClass, bool interAD_display = true);
    // Throws ERROR_ADD_SCENE with two waiting levels in use, changing nothing.
    void addScene(const std::string& sceneClass, bool interAD_display = true);
    // A return with nothing waiting, or during a change, leaves the current scene shown and
    // writes a trace line.
    void toTaikiFukki(bool interAD_display = true);
    void toTaikiAndTaikiFukki(bool interAD_display = true);

    bool isRegistered(const std::string& sceneClass) const { return find(sceneClass) != nullptr; }

    IFScene* getTaikiScene() const { return taiki1_.scene.get(); }
    IFScene* getTaikiAndTaikiScene() const { return taiki2_.scene.get(); }
    // The first display ancestor of obj that is an instance of the current class.
    IFScene* getParentScene(const pf::DisplayObject* obj) const;

    void push_display();

    // Suspend and resume of the app, relayed to the current scene once it has started.
    void _chudan();
    void _active();

    // Kind of the change under way (changeDiv).
    static constexpr int CHANGE_TO_SCENE = 0;
    static constexpr int CHANGE_ADD_SCENE = 1;
    static constexpr int CHANGE_RETURN = 2;  // toTaikiFukki, toTaikiAndTaikiFukki

    int pushCnt = 0;
    int changeDiv = CHANGE_TO_SCENE;

    // State, for the application object and tests.
    IFScene* currentScene() const { return current_.scene.get(); }
    const std::string& currentClass() const { return current_.cls; }
    const std::string& taikiClass() const { return taiki1_.cls; }
    const std::string& taikiAndTaikiClass() const { return taiki2_.cls; }
    bool started() const { return startedFlg_; }
    bool changing() const { return checking_; }
    // True once a script file failed and the message is on screen.
    bool loadFailed() const { return loadFailed_; }
    Loading& curtain() { return *curtain_; }
    int frameCount() const { return frameCnt_; }
    double gatePer() const { return usePer_; }
    double gateSec() const { return useSec_; }

private:
    struct Slot {
        std::shared_ptr<IFScene> scene;
        std::string cls;
        explicit operator bool() const { return scene != nullptr; }
    };
    // Why a scene is destroyed at frame 10 of the change; it decides the order and the trace.
    enum class Doom { Leaving, Waiting, WaitingWaiting, Marked };
    struct Doomed {
        Doom why;
        Slot slot;
    };
    struct SceneClass {
        std::string name;
        Factory make;
        std::function<bool(const pf::DisplayObject*)> isInstance;
    };

    const SceneClass* find(const std::string& name) const;
    void countForInterAd();
    // The current scene is removed and goes out with the curtain; the change counts for adverts.
    void leaveCurrent();
    void beginChange();
    void onFrame();
    bool holdForScripts(int frame);
    void destroyLeaving();
    bool buildTarget();  // false when the game could not start
    bool decideInterAd();
    void reveal();
    void showLoadFailure(const std::string& why);
    void destroy(Slot& s);
    static pf::DisplayObject* displayOf(IFScene* s);
    void takeOffDisplay(IFScene* s);
    double nowMs() const;
    std::int64_t nowSec() const;

    SceneHost& main_;
    pf::Runtime& runtime_;
    AdFacade* adManager_;
    std::vector<SceneClass> sceneArr_;

    Slot current_;
    std::vector<Doomed> doomed_;  // destroyed at frame 10 of this change
    Slot taiki1_, taiki2_;
    IFScene* chudanScene_ = nullptr;

    bool startedFlg_ = false;
    bool interAdDisplay_ = true;
    bool checking_ = false;
    bool builtThisChange_ = false;
    bool loadFailed_ = false;
    int frameCnt_ = 0;
    double countStart_ = 0;
    double fpsOkPer_ = 0.8, fpsOkSec_ = 0.5;
    double onetimePer_ = 0, onetimeSec_ = 0;
    double usePer_ = 0.8, useSec_ = 0.5;
    int firstBuild_ = 0;

    std::shared_ptr<Loading> curtain_;
    std::shared_ptr<pf::DisplayObject> failurePanel_;
    // Its own dispatcher: the controller takes the frame event but is never displayed.
    pf::EventDispatcher frame_;
};
