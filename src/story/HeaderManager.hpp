#pragma once
// The header bar of the in-game scenes: the day and chapter title, and the buttons of the
// own-apps wall, the settings popup and the talk log. LogView is the talk log's panel: the
// last fifty lines read, in a drag-scrolled container that opens at its end.
#include <memory>
#include <string>

#include "scenario/SceneHeader.hpp"
#include "scenario/SceneServices.hpp"
#include "system/Base_pop.hpp"

class MyScroll;
class PopupView;
class SettingController;
namespace pf {
class Library;
class TextField;
}  // namespace pf

class LogView : public Base_pop {
public:
    LogView();
    ~LogView() override;

    // Rebuilds the log text from the saved log, then the scroller.
    void _ini();
    void play_loop() override;
    void initScroll();
    // What the log uses of its scene's services.
    struct Services {
        MyFileObjectManager* foManager = nullptr;
        int stageHeight = 960;
        int displaynHeight = 960;
        static Services from(const SceneServices& s) { return {s.foManager, s.stageHeight, s.displaynHeight}; }
    };
    // Reads the layout (called once its children exist) and keeps the services.
    void setup(const Services& services);
    void setup(const SceneServices& services) { setup(Services::from(services)); }
    // The log text as the talk log gives it (for tests and the header).
    std::string buildLogText() const;

    std::unique_ptr<MyScroll> myScroll;
    double container_def_Y = 0;
    std::string nameTemplateText;
    pf::DisplayObject* closeButton = nullptr;

private:
    pf::DisplayObjectContainer* container_ = nullptr;
    pf::DisplayObject* scrollMask_ = nullptr;
    pf::TextField* logText_ = nullptr;
    Services s_;
    bool ready_ = false;
};

class HeaderManager : public pf::MovieClip, public SceneHeader {
public:
    HeaderManager();
    ~HeaderManager() override;

    // Makes the library build these two names as these classes.
    static void bindClasses(pf::Library& library);

    // What the header uses of its scene's services.
    struct Services {
        MyClickManager* myClickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        MyFileObjectManager* foManager = nullptr;
        AdFacade* adManager = nullptr;
        LogView::Services log;
        static Services from(const SceneServices& s) {
            return {s.myClickManager, s.soundMaster, s.foManager, s.adManager, LogView::Services::from(s)};
        }
    };
    void _ini(pf::MovieClip* logMC, PopupView* popupView, const Services& services);
    void _ini(pf::MovieClip* logMC, PopupView* popupView, const SceneServices& services) override {
        _ini(logMC, popupView, Services::from(services));
    }
    void setSettingController(SettingController* controller) override { settingCon = controller; }
    void play_loop() override;
    void setTitleMC(bool showTitle = false);

    pf::DisplayObject* logButton = nullptr;
    pf::DisplayObject* myAppButton = nullptr;
    pf::DisplayObject* settingButton = nullptr;
    pf::DisplayObjectContainer* titleMC = nullptr;
    SettingController* settingCon = nullptr;
    PopupView* popupView = nullptr;
    pf::MovieClip* logAnime = nullptr;

    LogView* logView() const { return logView_; }

private:
    void onLogButton();
    void onSettingButton();
    void onMyAppButton();
    void onLogClose();

    LogView* logView_ = nullptr;
    Services s_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
