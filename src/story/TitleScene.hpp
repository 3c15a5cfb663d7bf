#pragma once
// The first screen and the one every finished or abandoned game returns to: start,
// continue, start over and (after a clear) chapter select, by the saved progress; the day
// scripts 2 to 5 are parsed here; a first clear is celebrated with a typed popup.
//
// What is hard: the buttons stay untappable until the title clip's intro has stopped, and
// continue picks its scene by an ordered list of tests of the save.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/SceneKit.hpp"
#include "system/IFScene.hpp"

class AnimationController;
class PopupView;
class TextWrite;

// The first-clear popup: opens, types the clear text with its coloured words, and shows its
// close button only once the whole text is written.
class ClearPopController {
public:
    // What the popup uses of its scene's services: the clear text.
    struct Services {
        Pro* pro = nullptr;
        static Services from(const SceneServices& s) { return {s.pro}; }
    };
    ClearPopController(PopupView* popupView, pf::MovieClip* pop, Services services);
    ClearPopController(PopupView* popupView, pf::MovieClip* pop, const SceneServices& services)
        : ClearPopController(popupView, pop, Services::from(services)) {}
    ~ClearPopController();
    void startShowView();
    void play_loop();
    // The close button's action.
    void close();
    bool isWriting() const { return writing_; }

private:
    void startText();
    PopupView* popupView_;
    pf::MovieClip* pop_;
    Services s_;
    std::unique_ptr<TextWrite> textWrite_;
    std::unique_ptr<AnimationController> second_;
    bool writing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TitleScene : public pf::MovieClip, public IFScene {
public:
    explicit TitleScene(const SceneServices& services);
    ~TitleScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _taiki() override;
    void _fukki() override;

    int selectNo = 1;
    // Buttons take taps once the title clip's intro has stopped.
    bool buttonsLive() const { return buttonsLive_; }

private:
    void onContinueButton();
    void onStartButton();
    void onResetButton();
    void onSelectButton();
    void onResetCancel();
    void onResetDecide();
    void onDaySelectButton(int day);
    void onDaySelectClose();
    void onCautionNo();
    void onCautionYes();
    void onClearClose();

    // The parts, read as the scene joins the display (see the constructor), and the buttons'
    // first state.
    void build();
    // The new-game resets of start (and of a continue before the tutorial was finished).
    void newGame();
    void register_(pf::DisplayObject* o, std::function<void()> fn, bool darkens = true) {
        registerTap(s_.myClickManager, o, alive_, std::move(fn), darkens);
    }

    SceneServices s_;
    SceneParts parts_;
    bool built_ = false;
    bool buttonsLive_ = false;
    bool leaving_ = false;
    pf::MovieClip* titleAnime_ = nullptr;
    pf::MovieClip* startButton_ = nullptr;
    pf::MovieClip* continueButton_ = nullptr;
    pf::MovieClip* resetButton_ = nullptr;
    pf::MovieClip* selectButton_ = nullptr;
    pf::MovieClip* resetAnime_ = nullptr;
    pf::MovieClip* daySelectAnime_ = nullptr;
    pf::MovieClip* cautionAnime_ = nullptr;
    pf::MovieClip* clearPop_ = nullptr;
    PopupView* popupView_ = nullptr;
    // The chapter select's buttons, day 1 first.
    std::vector<pf::DisplayObjectContainer*> daySelectButtons_;
    std::unique_ptr<AnimationController> titleController_;
    std::unique_ptr<ClearPopController> clearPopController_;
    std::uint64_t frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
