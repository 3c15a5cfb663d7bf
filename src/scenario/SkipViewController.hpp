#pragma once
// The skip popup of a talk scene: shown on the scene's popup stack while read talks are
// skipped, with a cancel button and, where adverts are allowed, a rectangle advert.
#include <functional>
#include <memory>

#include "platform/display/movie_clip.hpp"

class AdUnitFacade;
class MyClickManager;
class PopupView;

class SkipViewController {
public:
    // The rectangle advert of the popup; every member may be empty.
    struct Ads {
        std::function<bool()> sinsaCheck;
        std::function<void(pf::DisplayObjectContainer* holder)> start;
        std::function<void()> stop;

        // The popup's rectangle unit, started in the popup's `ad` place while adverts are allowed.
        static Ads forUnit(std::function<bool()> sinsaCheck, AdUnitFacade* unit);
    };

    SkipViewController(PopupView* popupView, pf::MovieClip* skipView, MyClickManager* clickManager = nullptr,
                       Ads ads = {});
    ~SkipViewController();
    SkipViewController(const SkipViewController&) = delete;
    SkipViewController& operator=(const SkipViewController&) = delete;

    // One-shot: a tap on the cancel button calls it once and clears it.
    std::function<void()> cancelFunc;

    void showSkipView();
    void closeSkipView();
    // Keeps the popup above a fade overlay raised meanwhile.
    void foreground();
    // The cancel button's action.
    void onCancel();

    pf::MovieClip* skipView() const { return skipView_; }

private:
    PopupView* popupView_;
    pf::MovieClip* skipView_;
    MyClickManager* clickManager_;
    pf::DisplayObject* cancelButton_ = nullptr;
    std::weak_ptr<pf::DisplayObject> cancelButtonAlive_;
    Ads ads_;
    // The advert waits for the popup's first opening frame, which takes it from its parking
    // spot to where it stands.
    bool advertPending_ = false;
    void startAdvert();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
