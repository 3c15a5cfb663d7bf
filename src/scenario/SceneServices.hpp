#pragma once
// What a scene and its popups use, handed in when the scene is made (the scene factory fills
// it from Main, tests by hand with fakes). Scenes never reach for Main::getInstance() or the
// runtime global; every pointer here outlives the scene.
#include <functional>
#include <memory>
#include <string>

#include "scenario/TalkManager.hpp"

class AdFacade;
class AdUnitFacade;
class BitmapDataMaster;
class PopupView;
class RecordView;
class MyClickManager;
class MyFileObject;
class MyFileObjectManager;
class Pro;
class SceneController;
class SoundMaster;
class TextManager;

namespace pf {
class Library;
class MovieClip;
}  // namespace pf

struct SceneServices {
    const pf::Library* library = nullptr;
    MyFileObject* so = nullptr;
    MyFileObjectManager* foManager = nullptr;
    Pro* pro = nullptr;
    SceneController* sceneController = nullptr;
    MyClickManager* myClickManager = nullptr;
    SoundMaster* soundMaster = nullptr;
    TextManager* textManager = nullptr;
    BitmapDataMaster* bitmapDataMaster = nullptr;
    AdFacade* adManager = nullptr;
    // The advert units a scene starts and stops; each may be null (no advert layer).
    AdUnitFacade* ad_fotter = nullptr;
    AdUnitFacade* ad_rectan_360 = nullptr;
    AdUnitFacade* ad_rectan_420 = nullptr;
    AdUnitFacade* ad_rectan_450 = nullptr;
    AdUnitFacade* ad_rectan_540 = nullptr;
    AdUnitFacade* ad_rectan_600 = nullptr;

    // The design size and the real display in design pixels.
    int stageWidth = 640;
    int stageHeight = 960;
    int displayWidth = 640;
    int displaynHeight = 960;
    int fps = 24;

    // The device maker (the talk engine shares picture 0 on Android).
    std::string manufacturer;

    // The advert questions a scene asks; each may be empty (no advert layer).
    struct Adverts {
        // An advert page has loaded at least once: advert areas and review buttons show.
        std::function<bool()> sinsaCheck;
        // The share front end (myTW._send_for_image).
        std::function<void(const std::string&, pf::BitmapDataPtr)> sendForImage;
    };
    Adverts adverts;

    // What the scene's talk engines are given, built from the fields above.
    TalkServices talk() const;

    // Opens the store-review page of the app server in the system browser.
    std::function<void()> review;

    // Makes the record view on a layout's `recordView` and the scene's popup stack (set by the
    // composition root; a scene without it has no record view).
    std::function<std::unique_ptr<RecordView>(pf::MovieClip* view, PopupView* popup, const SceneServices& services)>
        makeRecordView;

    // Extra height split over the upper and lower margin (ceiling of half).
    int marginY() const {
        const int extra = displaynHeight - stageHeight;
        return extra > 0 ? (extra + 1) / 2 : 0;
    }
    // What a scrolled panel's mask height changes by: extra - 2 x ceil(extra / 2), so 0 for an
    // even extra height and -1 for an odd one.
    int maskHeightChange() const { return (displaynHeight - stageHeight) - 2 * marginY(); }

    // From the application object; a template so that this library never links Main.
    template <class M>
    static SceneServices fromMain(M& m);
};

template <class M>
SceneServices SceneServices::fromMain(M& m) {
    SceneServices s;
    s.library = &m.runtime()->library();
    s.so = m.so();
    s.foManager = m.foManager();
    s.pro = m.pro();
    s.sceneController = m.sceneController();
    s.myClickManager = m.myClickManager();
    s.soundMaster = m.soundMaster();
    s.textManager = m.textManager();
    s.bitmapDataMaster = m.bitmapDataMaster();
    s.adManager = m.adManager();
    s.ad_fotter = m.ad_fotter();
    s.ad_rectan_360 = m.ad_rectan_360();
    s.ad_rectan_420 = m.ad_rectan_420();
    s.ad_rectan_450 = m.ad_rectan_450();
    s.ad_rectan_540 = m.ad_rectan_540();
    s.ad_rectan_600 = m.ad_rectan_600();
    s.stageWidth = M::stageWidth;
    s.stageHeight = M::stageHeight;
    s.displayWidth = m.displayWidth();
    s.displaynHeight = m.displaynHeight();
    s.fps = m.fps();
    s.manufacturer = m.runtime()->device().manufacturer;
    // Every service is called by name, so renaming one fails the build here instead of
    // switching the feature off.
    if (auto* ad = m.adManager()) s.adverts.sinsaCheck = [ad] { return ad->sinsaCheck(); };
    if (auto* tw = m.myTW())
        s.adverts.sendForImage = [tw](const std::string& t, pf::BitmapDataPtr b) { tw->_send_for_image(t, b); };
    s.review = [&m] { m.openReviewPage(); };
    return s;
}
