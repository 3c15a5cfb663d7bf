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
#include "scenario/GetItemPopup.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "system/IFScene.hpp"

namespace pf {
class TextField;
}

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

    void findParts();
    void stepDropped();

    SceneServices s_;
    SceneParts parts_;
    // The layout's parts, found once at the top of _start; the optional ones may be null.
    struct Parts {
        pf::MovieClip* talkAriaAnime = nullptr;
        pf::TextField* bodyText = nullptr;
        pf::TextField* nameText = nullptr;
        pf::DisplayObject* tweetButton = nullptr;  // optional
        pf::MovieClip* backAnime = nullptr;
        pf::DisplayObjectContainer* backImage = nullptr;
        pf::MovieClip* timeLimitView = nullptr;
        pf::MovieClip* timeMC = nullptr;  // optional
        pf::MovieClip* showItemView = nullptr;
        pf::DisplayObjectContainer* showItemImage = nullptr;
        pf::DisplayObject* showItemBack1 = nullptr;
        pf::DisplayObject* showItemBack2 = nullptr;
        pf::MovieClip* skipButton = nullptr;
        pf::MovieClip* skipView = nullptr;
        pf::MovieClip* fadeInOutPop = nullptr;
        pf::MovieClip* selectView = nullptr;
        pf::MovieClip* usingItemView = nullptr;
        pf::DisplayObject* header = nullptr;  // optional
        pf::DisplayObject* obiR = nullptr;  // optional
        pf::DisplayObject* obiL = nullptr;  // optional
        PopupView* popupView = nullptr;
    };
    Parts p_;
    GetItemPopup getItem_;
    std::unique_ptr<AnimationController> talkAriaCon_, backCon_, skipButtonCon_, timeLimitCon_;
    std::unique_ptr<FadeController> fade_;
    std::unique_ptr<SelectController> select_;
    std::unique_ptr<MeetingKit> kit_;
    std::unique_ptr<SkipViewController> skipView_;
    std::unique_ptr<TalkManager> talk_;
    std::uint64_t frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
