#pragma once
// The room's notice popup (story advanced, room emptied): opens on the popup stack, plays
// its title segment, and only then lets the close button end it with a one-shot callback.
#include <functional>
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "system/AnimationController.hpp"

class AdUnitFacade;
class MyClickManager;
class PopupView;
class SoundMaster;
namespace pf {
class TextField;
}

class NextStoryViewController {
public:
    struct Services {
        MyClickManager* clickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        std::function<bool()> sinsaCheck;
        // Bottom offset of tall displays (ceil of half the extra height).
        int marginY = 0;
        // The rectangle shown in the popup's `ad` place while adverts are allowed.
        AdUnitFacade* rectangle = nullptr;
    };

    NextStoryViewController(pf::MovieClip* nextStoryAnime, PopupView* popupView, Services services);
    ~NextStoryViewController();
    NextStoryViewController(const NextStoryViewController&) = delete;
    NextStoryViewController& operator=(const NextStoryViewController&) = delete;

    void play_loop();
    void startShowAnimation(const std::string& text = "");
    void finishShowAnimation();
    void finishShowTitle();
    void onCloseButton();
    void finishCloseAnimation();

    pf::MovieClip* nextStoryAnime;
    PopupView* popupView;
    std::unique_ptr<AnimationController> viewAnimeCon;
    bool isText = false;
    bool sinsaCheck = false;
    std::function<void()> finishCloseFunc;

private:
    pf::DisplayObject* closeButton_ = nullptr;
    pf::TextField* detailText_ = nullptr;
    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
