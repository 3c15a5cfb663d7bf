#pragma once
// The hub of each day: the inn's map with the members' icons, the footer (finish, records,
// phone) with its objective log, and the header. It plays the chapter title card on a day's
// first visit, the chat tutorial and the all-items tutorial of day 1, the day-5 opening talk,
// the talks for closed rooms and for a finish without evidence, and opens the start-meeting
// popup.
//
// What is hard: the popup layer's order. The footer is pushed as a view so the phone button
// stands above the backdrop; while the talk area is pushed over it, the footer lies under the
// backdrop until the floor talk ends.
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "system/IFScene.hpp"

namespace pf {
class TextField;
}

class FadeController;
class HeaderManager;
class MapScroll;
class PhoneController;
class PopupView;
class RecordViewController;
class ReviewRequest;
class SelectController;
class SettingController;
class StartKaigiController;
class TalkManager;

class FloorScene : public pf::MovieClip, public IFScene {
public:
    explicit FloorScene(const SceneServices& services);
    ~FloorScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _taiki() override;
    void _fukki() override;

    bool haveAllItem();

    // Read by tests.
    int dayCount = 0;
    bool isFirstLine = false;
    bool isTutorial2 = false;
    pf::DisplayObject* phoneFocus = nullptr;
    pf::DisplayObject* focus2 = nullptr;
    TalkManager* talkManager() const { return talk_.get(); }
    PhoneController* phone() const { return phone_.get(); }
    StartKaigiController* startKaigi() const { return startKaigi_.get(); }
    PopupView* popupView() const { return popup_; }
    RecordViewController* record() const { return record_.get(); }
    SettingController* setting() const { return setting_.get(); }
    ReviewRequest* review() const { return review_.get(); }
    bool titleCardShown() const { return titleCardShown_; }

private:
    void onTalkAria();
    void onRecordButton();
    void onPhoneButton();
    void showReviewPop();
    void setPhoneStatus();
    void onFinishButton();
    void finishStartTitleViewAnime();
    void startNoEnterRoomText();
    void setFloorInfo();
    void setFooterLog();
    void setMemberIcon();
    void startTalkManager();

    // The phases of _start, in order: the parts found, then hidden and moved for the display.
    void findParts();
    void fitDisplay();
    // The popup stack and the header.
    void buildHeader();
    // The records, settings and review popups, made once the popup stack is known.
    void buildPopups();
    void buildMap();
    // The talk engine with its presenters.
    void buildTalk();
    // The start-meeting popup, the choice view and the phone.
    void buildControllers();
    void registerTaps();
    // The map, the footer's marks and log, the members' icons.
    void showFloor();
    // The day's title card on its first visit (or what follows it), and the music.
    void enter();
    void startAllItemTutorial();
    void onTalkResult(int result);
    void setNoTouch(bool noTouch);
    void showTalkAria();
    void pushTalkAria();
    void startFloorTalk(const ScriptValue::Json* list, const char* what);
    const ScriptValue::Json* dayKey(const char* key) const;
    pf::DisplayObjectPtr makeOverlay(const char* cls);
    void removeOverlay(pf::DisplayObject*& o);

    SceneServices s_;
    // Parts the layout must have; one it lacks is a trace line and a hidden stand-in.
    SceneParts parts_{this, "FloorScene"};
    // The layout's parts, found once at the top of _start; the optional ones may be null.
    HeaderManager* header_ = nullptr;
    MapScroll* map_ = nullptr;  // optional
    PopupView* popup_ = nullptr;
    struct Parts {
        pf::DisplayObjectContainer* mapScroll = nullptr;
        pf::MovieClip* logAnime = nullptr;
        pf::MovieClip* talkAriaAnime = nullptr;
        pf::TextField* bodyText = nullptr;  // optional
        pf::TextField* nameText = nullptr;  // optional
        pf::DisplayObject* tweetButton = nullptr;  // optional
        pf::MovieClip* talkAriaBackground = nullptr;
        pf::MovieClip* fadeInOutPop = nullptr;
        pf::MovieClip* startKaigiAnime = nullptr;
        pf::MovieClip* selectView = nullptr;
        pf::MovieClip* phoneAnime = nullptr;
        pf::MovieClip* phoneView = nullptr;  // optional
        pf::MovieClip* settingViewAnime = nullptr;
        pf::MovieClip* recordView = nullptr;  // optional
        pf::MovieClip* startTitleView = nullptr;
        pf::MovieClip* footerMC = nullptr;
        pf::MovieClip* finishButton = nullptr;
        pf::DisplayObject* recordButton = nullptr;
        pf::DisplayObject* phoneButton = nullptr;
        pf::DisplayObject* phoneNewMark = nullptr;
        pf::MovieClip* phoneIcon = nullptr;
        pf::DisplayObject* footerLog = nullptr;
        pf::TextField* footerLogText1 = nullptr;
        pf::TextField* footerLogText2 = nullptr;
    };
    Parts p_;
    bool titleCardShown_ = false;
    std::unique_ptr<TalkManager> talk_;
    std::unique_ptr<FadeController> fade_;
    std::unique_ptr<StartKaigiController> startKaigi_;
    std::unique_ptr<SelectController> select_;
    std::unique_ptr<PhoneController> phone_;
    std::unique_ptr<RecordViewController> record_;
    std::unique_ptr<SettingController> setting_;
    std::unique_ptr<ReviewRequest> review_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
