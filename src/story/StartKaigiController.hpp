#pragma once
// The floor's start-meeting popup: the day's evidence as up to ten icons (each item got can
// be looked at in detail), go on investigating, or start the meeting. It also answers the
// floor's question whether any evidence of the day has been got.
#include <string>
#include <vector>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/ScriptValue.hpp"

class PopupView;

class StartKaigiController {
public:
    using Json = ScriptValue::Json;
    static constexpr int ICON_COUNT = 10;
    static constexpr double ICON_SCALE = 0.45;

    // What the popup uses of its scene's services.
    struct Services {
        const pf::Library* library = nullptr;
        MyFileObjectManager* foManager = nullptr;
        Pro* pro = nullptr;
        SceneController* sceneController = nullptr;
        MyClickManager* myClickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        static Services from(const SceneServices& s) {
            return {s.library, s.foManager, s.pro, s.sceneController, s.myClickManager, s.soundMaster};
        }
    };

    StartKaigiController(pf::MovieClip* startKaigiAnime, PopupView* popupView, const Services& services);
    StartKaigiController(pf::MovieClip* startKaigiAnime, PopupView* popupView, const SceneServices& services)
        : StartKaigiController(startKaigiAnime, popupView, Services::from(services)) {}
    ~StartKaigiController();
    StartKaigiController(const StartKaigiController&) = delete;
    StartKaigiController& operator=(const StartKaigiController&) = delete;

    bool isItemList() const;
    void play_loop() {}
    void setItemList() {}
    void startShowView() {}
    void finishShowView() {}
    void finishMoveIcon() {}
    void setTotalItem();

    void onIcon(int itemNo);
    void onCloseButton();
    void onContinueButton();
    void onStartKaigiButton();

    pf::MovieClip* startKaigiAnime;
    pf::MovieClip* startKaigiView = nullptr;
    PopupView* popupView;
    int totalItem = 0;
    // Index 0 a placeholder; then the record of each item got, or null when not got.
    std::vector<const Json*> itemArray;

private:
    // The record to show for item i of the day (its saved version for a versioned item),
    // or null with a trace when the data has none that can be shown.
    const Json* recordOf(int i);
    pf::DisplayObjectPtr picture(const Json& record);
    void setListShown(bool shown);

    Services s_;
    int dayCount_ = 0;
    pf::DisplayObject* detailPicture_ = nullptr;
};
