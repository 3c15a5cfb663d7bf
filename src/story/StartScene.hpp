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
    // The construction steps; run once the layout's children are in.
    void construct();
    void startTimeLimit();
    void finishTimeLimit();
    void finishTalkAriaEntry();
    void onTalkAria();
    void onPhonePop();
    void onSkipButton();
    void onTap(int result);
    void onTalkResult(int result);
    pf::MovieClip* clip(const char* path) const;

    SceneServices s_;
    // Parts the layout must have; one it lacks is a trace line and a hidden stand-in.
    mutable SceneParts parts_{this, "StartScene"};
    bool constructed_ = false;
    int day_ = 0;
    bool handedOver_ = false;
    bool leaving_ = false;
    pf::MovieClip* imageMC_ = nullptr;
    HeaderManager* header_ = nullptr;
    PopupView* popup_ = nullptr;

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
