#pragma once
// The ending scene: a bad ending (picture, typed narrative, a title strip that can be shared,
// a close button), or the normal or true ending (an effect clip over the ending picture, then
// a tap to leave). Every caller sets Pro's endingStatus (and badendNo, and the album values
// for a replay) before the change.
//
// What is hard: where a tap leads depends on the kind, on whether this is an album replay and
// on the waiting scenes below, and a replay must come back to the scene the album was opened
// from, never strand the player on the title with that scene destroyed.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "system/IFScene.hpp"

class AnimationController;
class TextWrite;
namespace pf {
class TextField;
}

class ENDScene : public pf::MovieClip, public IFScene {
public:
    explicit ENDScene(const SceneServices& services);
    ~ENDScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;

    // State by the names of the design.
    std::unique_ptr<AnimationController> badEndTitleCon, badEndTextCon, endingAnimeCon;
    std::unique_ptr<TextWrite> badEndTextWrite;
    bool isTextStart = false;
    int dayCount = 1;
    int badendNo = 1;
    std::string badendTitleString;
    bool sinsaCheck = false;

private:
    // Taps, in the order a player meets them.
    void onTapAria();
    void onTweetButton();
    void onCloseButton();
    // What a share would send (the text), for the share button.
    std::string shareText() const;

    void findParts();
    void startBadEnd();
    void startEnding(pf::MovieClip* effect, int imageFrame);
    void startTitleSequence();
    void onNarrativeClosed();
    void onTitleOpened();
    void onTitleDone();
    void enableTapAria();

    SceneServices s_;
    SceneParts parts_;
    bool leaving_ = false;
    // The layout's parts, found at the top of _start.
    pf::DisplayObjectContainer* badendImage_ = nullptr;
    pf::DisplayObject* badImageEffect_ = nullptr;
    pf::MovieClip* badEndTextAnime_ = nullptr;
    pf::TextField* badEndtext_ = nullptr;
    pf::MovieClip* badEndTitle_ = nullptr;
    pf::TextField* badendTitleText_ = nullptr;
    pf::MovieClip* normalEndEffect_ = nullptr;
    pf::MovieClip* trueEndEffect_ = nullptr;
    pf::MovieClip* endingImage_ = nullptr;
    pf::MovieClip* tapAria_ = nullptr;
    pf::MovieClip* kamaboko_ = nullptr;
    pf::MovieClip* closeButton_ = nullptr;
    pf::DisplayObject* titleMask_ = nullptr;
    pf::DisplayObject* titleAdBack_ = nullptr;
    pf::DisplayObject* titleAd_ = nullptr;
    std::uint64_t frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
