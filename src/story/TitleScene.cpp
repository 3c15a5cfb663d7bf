#include "story/TitleScene.hpp"

#include "platform/core/trace.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/ScriptFiles.hpp"
#include "scenario/TextWrite.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"
#include "system/TextManager.hpp"

// --- first-clear popup ---------------------------------------------------------------------

ClearPopController::ClearPopController(PopupView* popupView, pf::MovieClip* pop, Services services)
    : popupView_(popupView), pop_(pop), s_(services) {
    if (auto* tf = dynamic_cast<pf::TextField*>(pop_->getChildByName("detailText")))
        textWrite_ = std::make_unique<TextWrite>(*tf);
    second_ = std::make_unique<AnimationController>(nullptr, pop_);
}

ClearPopController::~ClearPopController() = default;

void ClearPopController::startShowView() {
    if (auto* b = pop_->getChildByName("closeButton")) b->visible = false;
    if (textWrite_) textWrite_->clearText();
    popupView_->finishAnimationFunction = guarded(alive_, [this] { startText(); });
    popupView_->pushNewView(pop_, true);
}

void ClearPopController::startText() {
    if (textWrite_ && s_.pro) {
        // In the `Color` object the key is the colour and the value is the word to be coloured.
        // The colours are set before the text is added and writing starts; entries whose value
        // gives no text are skipped.
        const auto& clear = s_.pro->clearObject;
        if (auto c = clear.find("Color"); c != clear.end() && c->is_object())
            for (auto it = c->begin(); it != c->end(); ++it)
                if (auto word = ScriptValue::text(it.value())) textWrite_->setColor(*word, it.key(), 30);
        textWrite_->addText(ScriptValue::text(clear, "Body").value_or(""));
        textWrite_->setWriteSpeed(2);
        textWrite_->writeStart();
        writing_ = true;
    }
    // The popup plays on: its second segment runs while the text is written.
    pop_->play();
}

// Writes on each frame until the writer reports that it has stopped, then shows the close button
// once. Clearing `writing_` makes later frames return at once.
void ClearPopController::play_loop() {
    if (!writing_ || !textWrite_) return;
    textWrite_->writeLoop();
    if (!textWrite_->isStart()) {
        writing_ = false;
        if (auto* b = pop_->getChildByName("closeButton")) b->visible = true;
    }
}

void ClearPopController::close() {
    if (textWrite_) textWrite_->clearText();
    // Ends the per-frame writing, so the next `play_loop` does not go on with a text that was just
    // cleared.
    writing_ = false;
    popupView_->popView(true);
}

// --- title ---------------------------------------------------------------------------------

TitleScene::TitleScene(const SceneServices& services) : s_(services), parts_(this, "TitleScene") {
    name = "TitleScene";
    // The day scripts 2 to 5 load while the curtain holds.
    if (s_.pro && !s_.pro->loadedFile && s_.textManager)
        for (const std::string& f : ScriptFiles::parsedAt(ScriptFiles::When::Title)) s_.textManager->addFile(f);
    // The library fills in the layout's parts after this constructor. They are read as the
    // scene joins the display, not at _start, because the shown buttons start their fade-in
    // then: the curtain may lift a few frames later, and the fade must be as far along by then.
    addEventListener(pf::ev::ADDED_TO_STAGE, {this, "TitleScene::build"}, [this](pf::Event&) { build(); });
}

TitleScene::~TitleScene() = default;

void TitleScene::build() {
    if (built_) return;
    built_ = true;
    titleAnime_ = parts_.get("titleAnime");
    startButton_ = parts_.get("titleAnime.startButton");
    continueButton_ = parts_.get("titleAnime.continueButton");
    resetButton_ = parts_.get("titleAnime.resetButton");
    selectButton_ = parts_.get("titleAnime.selectButton");
    resetAnime_ = parts_.get("resetAnime");
    daySelectAnime_ = parts_.get("daySelectAnime");
    cautionAnime_ = parts_.get("daySelectCautionAnime");
    clearPop_ = parts_.get("clearPop");
    popupView_ = parts_.get<PopupView>("popupView");
    for (int i = 1; i <= Pro::MAX_DAY_COUNT; ++i)
        daySelectButtons_.push_back(
            parts_.get<pf::DisplayObjectContainer>("daySelectAnime.daySelectView.daySelectButton" + std::to_string(i)));
    if (auto* black = parts_.optional<pf::DisplayObject>("titleAnime.blackMC")) black->mouseEnabled = false;

    for (pf::DisplayObject* o : {static_cast<pf::DisplayObject*>(resetAnime_), static_cast<pf::DisplayObject*>(daySelectAnime_),
                                 static_cast<pf::DisplayObject*>(cautionAnime_), static_cast<pf::DisplayObject*>(clearPop_),
                                 static_cast<pf::DisplayObject*>(selectButton_)})
        o->visible = false;
    MyFileObjectManager* fo = s_.foManager;
    if (!fo || fo->getIsReset()) {
        continueButton_->visible = false;
        resetButton_->visible = false;
        startButton_->visible = true;
        startButton_->gotoAndPlay(2);
    } else {
        continueButton_->visible = true;
        continueButton_->gotoAndPlay(2);
        resetButton_->visible = true;
        resetButton_->gotoAndPlay(2);
        startButton_->visible = false;
        if (fo->getHadClear()) {
            selectButton_->visible = true;
            selectButton_->gotoAndPlay(2);
            continueButton_->y -= 25;
            resetButton_->y += 25;
            selectButton_->y = (continueButton_->y + resetButton_->y) / 2;
        }
    }
}

void TitleScene::_start() {
    build();
    // The application object has parsed the title's files already; a scene built alone has not.
    if (s_.pro && !s_.pro->loadedFile) s_.pro->setText2();
    titleController_ = std::make_unique<AnimationController>(this, titleAnime_);
    clearPopController_ = std::make_unique<ClearPopController>(popupView_, clearPop_, s_);
    popupView_->_init(this);
    if (s_.soundMaster) s_.soundMaster->playBGM("title");
    frameListener_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event& e) { play_loop(e); });

    MyClickManager* cm = s_.myClickManager;
    registerTaps<TitleScene>(cm, parts_, this, alive_,
                             {{"titleAnime.startButton", &TitleScene::onStartButton},
                              {"titleAnime.continueButton", &TitleScene::onContinueButton},
                              {"titleAnime.resetButton", &TitleScene::onResetButton},
                              {"titleAnime.selectButton", &TitleScene::onSelectButton},
                              {"resetAnime.resetView.cancelButton", &TitleScene::onResetCancel},
                              {"resetAnime.resetView.decideButton", &TitleScene::onResetDecide},
                              {"clearPop.closeButton", &TitleScene::onClearClose},
                              {"daySelectAnime.daySelectView.closeButton", &TitleScene::onDaySelectClose},
                              {"daySelectCautionAnime.daySelectCautionView.noButton", &TitleScene::onCautionNo},
                              {"daySelectCautionAnime.daySelectCautionView.yesButton", &TitleScene::onCautionYes}});
    for (pf::MovieClip* b : {startButton_, continueButton_, resetButton_, selectButton_}) {
        b->mouseChildren = false;
        if (cm) cm->setClickFlg(b, false);
    }

    if (s_.sceneController) s_.sceneController->push_display();
    // Push registration above counts as the launch's own-app advert.
    if (s_.adManager && s_.adManager->getZengamenCnt() == 0) s_.adManager->_start_jishaZengamen();

    for (int i = 1; i <= static_cast<int>(daySelectButtons_.size()); ++i) {
        pf::DisplayObjectContainer* b = daySelectButtons_[static_cast<std::size_t>(i - 1)];
        for (const char* c : {"dayMC", "titleMC"})
            if (auto* mc = dynamic_cast<pf::MovieClip*>(b->getChildByName(c))) mc->gotoAndStop(i);
        register_(b, [this, i] { onDaySelectButton(i); });
        if (cm) cm->setKey(b, i);
        b->mouseChildren = false;
    }

    titleController_->finishFunc = guarded(alive_, [this] {
        buttonsLive_ = true;
        if (MyClickManager* c = s_.myClickManager)
            for (pf::MovieClip* b : {startButton_, continueButton_, resetButton_, selectButton_}) c->setClickFlg(b, true);
    });
    titleController_->startAnimationWithNumber(2);
    if (s_.pro) s_.pro->isPlayingAlbum = false;
    if (s_.foManager && s_.foManager->getFirstClear() == 1) {
        s_.foManager->setFirstClear(2);
        // Saved now: a crash before the next save must not show the popup again.
        if (s_.so) s_.so->flush();
        clearPopController_->startShowView();
    }
}

void TitleScene::play_loop(pf::Event&) {
    if (titleController_) titleController_->play_loop();
    popupView_->play_loop();
    if (clearPopController_) clearPopController_->play_loop();
}

// Puts the run's progress back to its start and saves it. An opening state of 2 drops to 1, so a
// continue before the opening is finished counts as a new game. The reset flag is cleared at the
// end; from then on `build` offers continue and reset instead of start.
void TitleScene::newGame() {
    MyFileObjectManager* fo = s_.foManager;
    if (!fo) return;
    fo->initItemArray();
    fo->initItemVersion();
    fo->initDayCount();
    fo->initDayEvent();
    if (fo->getOP() == 2) fo->setOP(1);
    fo->resetStartingChapter();
    fo->initIsUnreadWhite();
    fo->initIsUnreadMem();
    fo->initLastLineArray();
    fo->initLineEvent();
    fo->initFirstLine();
    fo->initTrueRoot();
    fo->initTrueItem();
    fo->setIsReset(false);
    if (s_.so) s_.so->flush();
}

void TitleScene::onStartButton() {
    // The first tap that leaves the scene wins; a second tap, on this or another leaving button,
    // is ignored.
    if (leaving_) return;
    leaving_ = true;
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::OPScene);
    newGame();
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

// The checks run in order of priority. An opening state below 2 starts a new game whatever the
// day. Days 6 and 7 go to their ending scenes. For other days the starting chapter decides: on day
// 3, chapter 1 leads to the start scene and chapter 2 to the floor scene. Without a save object
// the opening state reads as 0, so that also starts a new game.
void TitleScene::onContinueButton() {
    if (leaving_) return;
    leaving_ = true;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    SceneController* sc = s_.sceneController;
    MyFileObjectManager* fo = s_.foManager;
    if (!sc || !fo) return;
    const int op = s_.so ? readInt(s_.so->data, "op") : 0;
    const int day = fo->getDayCount();
    if (op < 2) {
        sc->toScene(SceneNames::OPScene);
        newGame();
    } else if (day == 6) {
        sc->toScene(SceneNames::StartScene);
    } else if (day == 7) {
        sc->toScene(SceneNames::TrueEndScene);
    } else if (fo->getStartingChapter(day) < 2) {
        sc->toScene(SceneNames::StartScene);
    } else {
        sc->toScene(SceneNames::FloorScene);
    }
}

// Only opens the question; nothing in the save changes until `onResetDecide`.
void TitleScene::onResetButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    popupView_->pushNewView(resetAnime_, true);
}

void TitleScene::onResetCancel() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    popupView_->popView(true);
}

// Sets the reset flag and loads the title again, where `build` then offers only the start button.
// The progress itself is cleared later, by `newGame`.
void TitleScene::onResetDecide() {
    if (leaving_) return;
    leaving_ = true;
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (s_.foManager) s_.foManager->setIsReset(true);
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::TitleScene);
}

void TitleScene::onSelectButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    popupView_->pushNewView(daySelectAnime_, true);
}

void TitleScene::onDaySelectButton(int day) {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    // Remembered for `onCautionYes`, which restarts this day if the player agrees. The caution is
    // pushed while the day selection is still on the popup stack.
    selectNo = day;
    popupView_->pushNewView(cautionAnime_, true);
}

void TitleScene::onDaySelectClose() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    popupView_->popView(true);
}

void TitleScene::onCautionNo() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    // Takes one view off the stack, the caution, which leaves the day selection under it.
    popupView_->popView(true);
}

void TitleScene::onCautionYes() {
    if (leaving_) return;
    leaving_ = true;
    if (MyFileObjectManager* fo = s_.foManager) {
        fo->restartDay(selectNo);
        // A chapter started here is past the tutorial: a later continue must go on with it,
        // not take it for an unfinished new game and wipe it.
        if (fo->getOP() < 2) fo->setOP(2);
    }
    // The restarted day is saved before the start scene is requested.
    if (s_.so) s_.so->flush();
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::StartScene);
}

void TitleScene::onClearClose() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    clearPopController_->close();
}

// Undoes what `_start` set going: the frame listener, the music and the taps, which are removed by
// owner in one call. The id goes to 0 so that it is not used for a second removal.
void TitleScene::_remove() {
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    if (s_.adManager) s_.adManager->_adStopAll();
    if (s_.soundMaster) s_.soundMaster->stopBGM();
    if (s_.myClickManager) s_.myClickManager->removeEventListenerAll(this);
}

// Pauses the per-frame work, and with it the animation and popups, until `_fukki`. Taps and music
// are not touched.
void TitleScene::_taiki() {
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
}

void TitleScene::_fukki() {
    // The test keeps a second listener from being added; with two, every animation would advance
    // twice per frame.
    if (!frameListener_) frameListener_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event& e) { play_loop(e); });
}
