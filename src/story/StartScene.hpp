#pragma once
// The day opening: the day's picture, the time-limit card, then the day's opening talk with
// portraits, shown items and chat posts on a phone popup; after the talk's final fade it
// goes on to the day's floor (or the title, the album's scene, or the normal ending).
//
// What is hard: three gates come before the first step (card, talk-area entry, hand-over),
// and taps before the hand-over must do nothing.
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "system/IFScene.hpp"

namespace pf {
class TextField;
}

class AnimationController;
class CharacterController;
class FadeController;
class HeaderManager;
class SkipViewController;
class StartPhoneController;
class TalkManager;
class PopupView;
class SettingController;

class StartScene : public pf::MovieClip, public IFScene {
public:
    explicit StartScene(const SceneServices& services);
    ~StartScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _taiki() override;
    void _fukki() override;

    // Read by tests and the header.
    int day() const { return day_; }
    bool talkHandedOver() const { return handedOver_; }
    TalkManager* talkManager() const { return talk_.get(); }
    StartPhoneController* phoneController() const { return phone_.get(); }
    SettingController* setting() const { return setting_.get(); }

private:
    // The talk's final-fade callback.
    void gotoNextScene();
    void startShowItem(const std::string& imageName);
    void closeShowItem();
    // The phases of _start that come before the controllers.
    void findParts();
    void fitDisplay();
    void startTimeLimit();
    void finishTimeLimit();
    void finishTalkAriaEntry();
    void onTalkAria();
    void onPhonePop();
    void onSkipButton();
    void onTap(int result);
    void onTalkResult(int result);

    SceneServices s_;
    // Parts the layout must have; one it lacks is a trace line and a hidden stand-in.
    SceneParts parts_{this, "StartScene"};
    // The layout's parts, found once at the top of _start; the optional ones may be null.
    struct Parts {
        PopupView* popupView = nullptr;
        HeaderManager* header = nullptr;
        pf::DisplayObject* headerTitle = nullptr;
        pf::MovieClip* logAnime = nullptr;
        pf::MovieClip* settingViewAnime = nullptr;
        pf::MovieClip* talkAriaAnime = nullptr;
        pf::DisplayObject* talkAriaBackground = nullptr;
        pf::TextField* bodyText = nullptr;  // optional
        pf::TextField* nameText = nullptr;  // optional
        pf::DisplayObject* tweetButton = nullptr;  // optional
        pf::MovieClip* timeLimitView = nullptr;
        pf::MovieClip* timeMC = nullptr;
        pf::MovieClip* charaAnime = nullptr;
        pf::MovieClip* skipView = nullptr;
        pf::MovieClip* phonePop = nullptr;
        pf::MovieClip* skipButtonAnime = nullptr;
        pf::MovieClip* backAnime = nullptr;
        pf::DisplayObjectContainer* backImage = nullptr;
        pf::MovieClip* fadeInOutPop = nullptr;
        pf::MovieClip* usingItemView = nullptr;
        pf::MovieClip* showItemView = nullptr;
        pf::DisplayObjectContainer* showItemImage = nullptr;  // optional
    };
    Parts p_;
    int day_ = 0;
    bool handedOver_ = false;
    bool leaving_ = false;

    std::unique_ptr<TalkManager> talk_;
    std::unique_ptr<AnimationController> cardAnime_;
    std::unique_ptr<AnimationController> talkAriaAnime_;
    std::unique_ptr<AnimationController> backAnime_;
    std::unique_ptr<AnimationController> skipButtonAnime_;
    std::unique_ptr<CharacterController> chara_;
    std::unique_ptr<FadeController> fade_;
    std::unique_ptr<SkipViewController> skipView_;
    std::unique_ptr<StartPhoneController> phone_;
    std::unique_ptr<SettingController> setting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
