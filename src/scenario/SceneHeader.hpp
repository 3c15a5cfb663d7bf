#pragma once
// The header bar as a scene that may not know the story screens sees it (the meeting): the
// library builds the header part as the story screens' class, and the scene reaches it here.
class PopupView;
class SettingController;
struct SceneServices;
namespace pf {
class MovieClip;
}

class SceneHeader {
public:
    virtual ~SceneHeader() = default;
    // Hands over the talk-log panel and the popup stack the header's buttons push onto.
    virtual void _ini(pf::MovieClip* logMC, PopupView* popupView, const SceneServices& services) = 0;
    virtual void setSettingController(SettingController* controller) = 0;
    virtual void play_loop() = 0;
};
