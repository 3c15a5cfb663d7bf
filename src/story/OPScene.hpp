#pragma once
// The game's opening: the talk "OP" of the opening script with its music, backgrounds and
// black fades, then the hand-over to the tutorial room (or, as an album replay, back to the
// scene waiting under it). The skip button shows once the tutorial room was finished once.
//
// What is hard: the opening ends three ways (a tap at the end, a final fade, the end of a
// skip) and must end once.
#include <memory>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/SceneKit.hpp"
#include "system/IFScene.hpp"

namespace pf {
class TextField;
}

class AnimationController;
class FadeController;
class PopupView;
class SkipViewController;

class OPScene : public pf::MovieClip, public IFScene {
public:
    explicit OPScene(const SceneServices& services);
    ~OPScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;

    bool isAnimationTalkAria = false;
    bool autoTalk = false;

    TalkManager* talkManager() const { return talk_.get(); }
    bool finished() const { return finished_; }

private:
    void onTalkAria();
    void onSkipButton();
    void finishOP();
    void findParts();

    SceneServices s_;
    SceneParts parts_;
    bool finished_ = false;
    // The layout's parts, found at the top of _start (the tweet button and the talk area's
    // background may be absent).
    pf::MovieClip* talkAriaAnime_ = nullptr;
    pf::MovieClip* backAnime_ = nullptr;
    pf::MovieClip* skipButton_ = nullptr;
    PopupView* popupView_ = nullptr;
    pf::MovieClip* fadePop_ = nullptr;
    pf::MovieClip* skipViewPart_ = nullptr;
    pf::TextField* bodyText_ = nullptr;
    pf::TextField* nameText_ = nullptr;
    pf::DisplayObject* tweetButton_ = nullptr;
    pf::DisplayObject* talkAriaBackground_ = nullptr;
    std::unique_ptr<TalkManager> talk_;
    std::unique_ptr<FadeController> fade_;
    std::unique_ptr<AnimationController> backController_;
    std::unique_ptr<SkipViewController> skipView_;
    std::uint64_t frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
