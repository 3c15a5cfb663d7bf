#pragma once
// The settings popup of the day opening, the floor map, the rooms and the meeting: a sound
// switch, a way back to the title, the store-review page once adverts have loaded, and close.
// The scene makes one with its popup stack and the settings view clip and hands it to its
// header bar, which opens it.
//
// What is hard: the view takes no taps while it opens or closes, and the sound switch's value
// must reach the save files (it is flushed at once, not left for some later write).
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

class MyClickManager;
class PopupView;
class SceneController;
class SoundMaster;
namespace pf {
class DisplayObject;
class MovieClip;
}  // namespace pf

class SettingController {
public:
    struct Services {
        MyClickManager* clickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        SceneController* sceneController = nullptr;
        nlohmann::json* saveData = nullptr;  // the save object's data (soundNg)
        std::function<void()> flush;         // the save object's flush
        std::function<bool()> sinsaCheck;    // an advert page has loaded at least once
        std::function<void()> review;        // opens the store-review page in the browser
    };

    // settingViewAnime is the popup view; its child settingView holds the buttons.
    SettingController(PopupView* popup, pf::MovieClip* settingViewAnime, Services services);
    ~SettingController();
    SettingController(const SettingController&) = delete;
    SettingController& operator=(const SettingController&) = delete;

    void startShowSettingView();

    void onSoundButton();
    void onTitleButton();
    void onReviewButton();
    void onCloseButton();

    int soundNg() const;

private:
    void showSoundState();
    void takeTaps(bool on);
    pf::DisplayObject* part(const char* name) const;

    PopupView* popupView_;
    pf::MovieClip* view_;
    Services s_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
