#pragma once
// The final meeting of the true route (day 7): the time-limit card, then the Kaigi talk of
// day 7 with its reply choices, portraits, evidence picker, debate, picture view and item popup; its final fade leads to the true
// ending on top, a bad end is shown on top and comes back here, and a talk that runs to its
// end leads to the title (or, in an album replay, back to the scene the album was opened from).
//
// What is hard: coming back from a bad end on top must pick the talk up where it stopped, with
// its music, and every talk step that a callback makes drops its result.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "system/IFScene.hpp"

class AnimationController;
class FadeController;
class MeetingKit;
class PopupView;
class SelectController;
class SkipViewController;

class TrueEndScene : public pf::MovieClip, public IFScene {
public:
    explicit TrueEndScene(const SceneServices& services);
    ~TrueEndScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _fukki() override;

    void finishTalk(int returnValue);
    void startShowItem(const std::string& imageName);
    void closeShowItem();

    int dayCount = 7;
    bool sinsaCheck = true;
    TalkManager* talkManager() const { return talk_.get(); }
    MeetingKit* meetingKit() const { return kit_.get(); }

private:
    void startShowGetItem(const std::string& gettingItem);
    void setBackgroundImageInRoom(const std::string& backName);
    void startTimeLimitAnime();
    // Taps.
    void onTalkAria();
    void onSkipButton();
    void finishEnding();
    void onItemCloseButton();
    void onItemTweetButton() {}

    void build();
    void replacePicture(pf::DisplayObjectContainer* holder, const std::string& cls);
    void stepDropped();

    SceneServices s_;
    SceneParts parts_;
    bool built_ = false;
    pf::MovieClip* talkAriaAnime_ = nullptr;
    pf::MovieClip* backAnime_ = nullptr;
    pf::MovieClip* timeLimitView_ = nullptr;
    pf::MovieClip* showItemView_ = nullptr;
    pf::MovieClip* getItemView_ = nullptr;
    pf::MovieClip* skipButton_ = nullptr;
    PopupView* popupView_ = nullptr;
    std::unique_ptr<AnimationController> talkAriaCon_, backCon_, skipButtonCon_, timeLimitCon_;
    std::unique_ptr<FadeController> fade_;
    std::unique_ptr<SelectController> select_;
    std::unique_ptr<MeetingKit> kit_;
    std::unique_ptr<SkipViewController> skipView_;
    std::unique_ptr<TalkManager> talk_;
    std::uint64_t frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
