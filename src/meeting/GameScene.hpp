#pragma once
// The meeting that ends each of days 1 to 5: plays the day's Kaigi talk while the player keeps
// the suspicion meter down. Owns the meeting's controllers and hands them to its talk engine;
// runs the cut-in, the start card and the intro, the give-up popup, and on the talk's end the
// clear card, the day's bookkeeping and the result popup.
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/ScriptValue.hpp"
#include "system/IFScene.hpp"

namespace pf {
class TextField;
}

class AnimationController;
class CharaSelectController;
class CharacterController;
class FadeController;
class GiwakuController;
class IkenController;
class KaigiResultController;
class MeetingKit;
class MemberView;
class PopupView;
class RecordView;
class SceneHeader;
class SelectController;
class SettingController;
class SkipViewController;
class ShowItemController;
class TalkManager;
class VSController;

class GameScene : public pf::MovieClip, public IFScene {
public:
    using Json = ScriptValue::Json;

    explicit GameScene(const SceneServices& services);
    ~GameScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _taiki() override;
    void _fukki() override;

    void finishTalk(int returnValue);

    int dayCount = 1;

    // For tests and benchmarks.
    TalkManager* talkManager() const { return talkManager_.get(); }
    GiwakuController* giwakuController() const { return giwakuController_.get(); }
    MemberView* memberView() const { return memberView_.get(); }
    KaigiResultController* resultController() const { return kaigiResultController_.get(); }
    VSController* vsController() const;

private:
    void startShowItem(const std::string& imageName);
    void closeShowItem();
    void setBackgroundImageInRoom(const std::string& backName);
    void startShowStartAnimation();
    void finishStartAnime();
    void finishStartAnimeFade();
    void finishFadeInTalkAria();
    void finishBigBack();
    void finishCompleteAnime();
    void finishCompleteFadeIn();
    void onTalkTap();
    void onSkip();
    void onRecordButton();
    void onGiveup();
    void onContinue();
    void onGiveUpConfirm();
    // The give-up popup lies over the talk: countdowns, the roll and the meter hold still.
    bool overlayOpen() const;
    // The phases of _start, in order (the parts were adopted and hidden by the constructor).
    void findParts();
    void buildControllers();
    // The talk engine with its presenters and the meeting's script parts.
    void buildTalk();
    // The header, the member view and the complete animation's sound.
    void buildHeader();
    void fitDisplay();
    void registerTaps();
    // The meeting room behind the member view, which opens the meeting when it ends.
    void enter();

    SceneServices s_;
    // A part the layout lacks is a trace line and a hidden stand-in, never a silent null.
    SceneParts parts_{this, "GameScene"};
    // The layout's parts, found once at the top of _start; the optional ones may be null.
    struct Parts {
        PopupView* popupView = nullptr;
        pf::MovieClip* startAnime = nullptr;
        pf::MovieClip* hitoAnime = nullptr;
        pf::MovieClip* talkAriaAnime = nullptr;
        pf::TextField* bodyText = nullptr;
        pf::TextField* nameText = nullptr;
        pf::DisplayObject* tweetButton = nullptr;
        pf::MovieClip* backAnime = nullptr;
        pf::DisplayObjectContainer* backImage = nullptr;
        pf::MovieClip* fadeInOutPop = nullptr;
        pf::MovieClip* giwakuMeter = nullptr;
        pf::MovieClip* giwakuUpAnime = nullptr;
        pf::MovieClip* giwakuDownAnime = nullptr;
        pf::MovieClip* selectView = nullptr;
        pf::MovieClip* charaSelectAnime = nullptr;
        pf::MovieClip* charaSelectView = nullptr;
        pf::MovieClip* ikenAnime = nullptr;
        pf::MovieClip* resultPop = nullptr;
        pf::MovieClip* skipButton = nullptr;
        pf::MovieClip* skipView = nullptr;
        pf::MovieClip* recordView = nullptr;  // optional
        pf::MovieClip* settingViewAnime = nullptr;
        pf::MovieClip* usingItemView = nullptr;
        pf::DisplayObject* giveupButton = nullptr;
        pf::MovieClip* giveupClip = nullptr;  // optional: the same part, when it has a timeline
        pf::DisplayObject* headerPart = nullptr;  // optional
        SceneHeader* header = nullptr;  // optional: the same part, when it is a header
        pf::MovieClip* logAnime = nullptr;
        pf::MovieClip* completeAnime = nullptr;
        pf::MovieClip* completeChara = nullptr;
        pf::DisplayObject* noTouchView = nullptr;
        pf::DisplayObject* recordButton = nullptr;
        pf::MovieClip* giveUpAnime = nullptr;
        pf::MovieClip* decideItemView = nullptr;
        pf::DisplayObjectContainer* decideItemImage = nullptr;
        pf::DisplayObject* obiL = nullptr;  // optional
        pf::DisplayObject* obiR = nullptr;  // optional
    };
    Parts p_;
    const Json* start_ = nullptr;
    const Json* selects_ = nullptr;
    const Json* next_ = nullptr;
    const Json* item_ = nullptr;
    const Json* chara_ = nullptr;
    bool giveUpOpen_ = false;
    bool leaving_ = false;
    bool started_ = false;

    std::unique_ptr<AnimationController> hitoAnimeController_;
    std::unique_ptr<AnimationController> startAnimeController_;
    std::unique_ptr<AnimationController> talkAriaAnimeController_;
    std::unique_ptr<AnimationController> backAnimeController_;
    std::unique_ptr<FadeController> fadeController_;
    std::unique_ptr<MeetingKit> kit_;
    std::unique_ptr<GiwakuController> giwakuController_;
    std::unique_ptr<SelectController> selectController_;
    std::unique_ptr<CharaSelectController> charaSelectController_;
    std::unique_ptr<IkenController> ikenController_;
    std::unique_ptr<KaigiResultController> kaigiResultController_;
    std::unique_ptr<AnimationController> skipButtonController_;
    std::unique_ptr<SkipViewController> skipViewController_;
    std::unique_ptr<RecordView> recordView_;
    std::unique_ptr<SettingController> settingController_;
    std::unique_ptr<TalkManager> talkManager_;
    std::unique_ptr<MemberView> memberView_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
