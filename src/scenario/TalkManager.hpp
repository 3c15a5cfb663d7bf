#pragma once
// The talk engine: plays a talk list record by record, dispatches command records by name,
// types lines into the talk area and reports each step's outcome to the scene.
//
// Steps are re-entrant: a tap, the engine's own frame work, a controller's finish callback
// and a command that steps itself all share one position and one set of flags, so every
// loop here is index-based and re-reads the position after each command.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/ScriptValue.hpp"

namespace pf {
class Library;
class TextField;
}  // namespace pf

class AdFacade;
class AnimationController;
class BackgroundCharacterController;
class CharacterController;
class FadeController;
class MyClickManager;
class MyFileObjectManager;
class PopupView;
class Pro;
class SelectController;
class SkipViewController;
class SoundMaster;
class TextWrite;
class TalkGiwaku;
class TalkIken;
class TalkShowItem;
class TalkCharaSelect;
class TalkVS;

// What a step reports. End results come only from the end of a list.
namespace TalkResult {
inline constexpr int TALK_TEXT_COMPLETED = 0;
inline constexpr int TALK_TEXT_SHOWN = 1;
inline constexpr int TALK_END = 2;
inline constexpr int TALK_IGNORED = 3;
inline constexpr int TALK_WAITING = 4;
inline constexpr int TALK_GET_ITEM = 5;
inline constexpr int TALK_NEXT_EVENT = 6;
inline constexpr int TALK_EMPTY_ROOM = 7;
inline constexpr int TALK_TRUE_ITEM = 8;
}  // namespace TalkResult

// The day opening's phone popup as the engine drives it (the story scene implements it).
class TalkPhonePopup {
public:
    virtual ~TalkPhonePopup() = default;
    virtual void addTalkCell(const std::string& nameString, const std::string& bodyString) = 0;
    virtual void startShowPhonePop() = 0;
    virtual void startClosePhonePop() = 0;
    // One-shot: run once after the next opening or closing.
    std::function<void()> finishFunc;
};

// The services the engine reaches; scenes build them from theirs (SceneServices::talk), tests by hand.
// Every member may be empty: the engine then leaves that effect out with a trace line.
struct TalkServices {
    MyFileObjectManager* foManager = nullptr;
    Pro* pro = nullptr;
    SoundMaster* soundMaster = nullptr;
    const pf::Library* library = nullptr;
    AdFacade* adManager = nullptr;
    MyClickManager* clickManager = nullptr;
    // Adverts allowed (advert manager sinsaCheck).
    std::function<bool()> sinsaCheck;
    // Scene change with the interstitial check.
    std::function<void(const std::string&)> toScene;
    // Scene changes without the interstitial check (the bad ends of a meeting).
    std::function<void(const std::string&)> toSceneWithoutInter;
    std::function<void(const std::string&)> addSceneWithoutInter;
    // Share front end (myTW._send_for_image).
    std::function<void(const std::string&, pf::BitmapDataPtr)> sendForImage;
    std::string manufacturer;
};

class TalkManager {
public:
    using Json = ScriptValue::Json;
    using Command = void (TalkManager::*)(const std::string&);

    // Caps that stop a script cycle (a list that leads back into itself without a stop).
    static constexpr int MAX_RECORDS_PER_STEP = 10000;
    static constexpr int MAX_STEP_DEPTH = 64;
    static constexpr int TAP_DELAY_FRAMES = 4;
    static constexpr int SKIP_INTERVAL = 4;  // one skip step when the counter exceeds it

    TalkManager(pf::TextField* textField, pf::TextField* nameTextField, pf::DisplayObject* tweetButton,
                TalkServices services = {});
    ~TalkManager();
    TalkManager(const TalkManager&) = delete;
    TalkManager& operator=(const TalkManager&) = delete;

    // --- what scenes set (all optional, not owned) -------------------------
    pf::MovieClip* talkAriaAnime = nullptr;
    pf::MovieClip* backgroundAnime = nullptr;
    AnimationController* backgroundController = nullptr;
    FadeController* fadeController = nullptr;
    pf::DisplayObject* titleAnime = nullptr;
    pf::MovieClip* usingItemView = nullptr;
    pf::DisplayObject* giveupButton = nullptr;
    PopupView* popupView = nullptr;
    CharacterController* charaController = nullptr;
    BackgroundCharacterController* backgroundCharacterController = nullptr;
    SelectController* selectController = nullptr;
    // The meeting's controllers; the final meeting has no meter.
    TalkGiwaku* giwakuController = nullptr;
    TalkIken* ikenController = nullptr;
    TalkShowItem* showItemController = nullptr;
    TalkCharaSelect* charaSelectController = nullptr;
    TalkVS* vsController = nullptr;
    AnimationController* ronpaAnimeController = nullptr;
    AnimationController* timeLimitController = nullptr;
    TalkPhonePopup* startPhoneController = nullptr;
    AnimationController* skipButtonController = nullptr;
    SkipViewController* skipViewController = nullptr;
    const Json* selectObjectArray = nullptr;
    const Json* nextObjectArray = nullptr;
    const Json* itemTextObjectArray = nullptr;
    const Json* charaSelectTextObject = nullptr;
    // Scene callbacks that stay set.
    std::function<void(const std::string&)> showItemViewFunc;
    std::function<void()> closeItemViewFunc;
    std::function<void(int)> startPhoneFunc;
    std::function<void(const std::string&)> interceptFunc;
    // One-shot callbacks.
    std::function<void()> finishFinalAnimation;
    std::function<void(int)> finishSkipTalkFunc;

    // --- what scenes read --------------------------------------------------
    bool isEnabled = true;
    bool isReload = false;
    bool isExitRoom = false;
    bool isInterceptItem = false;
    int lastMultiEventNo = 0;
    std::string gettingItemNo;
    std::unique_ptr<TextWrite> textWrite;

    // --- talk --------------------------------------------------------------
    void setTextObject(const Json* object);
    void setTextObjectWithIndex(const Json* object, int index);
    int shouldNextTalk();
    void play_loop();

    void setNameString(const std::string& nameString);
    void setBodyString(const std::string& bodyString);
    void clearBodyAndNameText();
    bool checkAssignTalkObject(const Json* object);

    void toggleSkip();
    void startSkip();
    void cancelSkip();
    bool getSkip() const { return skipping_; }

    // The share button's action.
    void tweetLine();

    // Non-record operations scenes call.
    void playLastBGM();

    // An album replay plays a day other than the one the player is on: its look-ups read the
    // replayed day, and it moves no story progress on.
    bool isReplay() const;
    int storyDay() const;
    // Whether the lines shown go to the stored talk log. A replay keeps the player's log and
    // save as they were: never in an album replay, and the opening, which the album replays
    // with no day of its own, switches it off itself.
    bool keepsTalkLog = true;

    // --- commands (record Name -> method, one text argument) ----------------
    // Presentation.
    void playSE(const std::string& arg);
    void stopSE(const std::string& arg);
    void playBGM(const std::string& arg);
    void changeBackgroundImageFadeIn(const std::string& arg);
    void changeBackgroundImageLongFadeIn(const std::string& arg);
    void changeBackgroundImageFadeOut(const std::string& arg);
    void addBackgroundImageFadeIn(const std::string& arg);
    void removeBackgroundImageFadeOut(const std::string& arg);
    void startFadeIn(const std::string& arg);
    void startFadeOut(const std::string& arg);
    void startFadeInOut(const std::string& arg);
    void startFinalFadeIn(const std::string& arg);
    void startFinalLongFadeIn(const std::string& arg);
    void startTransitionFade(const std::string& arg);
    void startFallAnimation(const std::string& arg);
    void startAnimationForBack(const std::string& arg);
    void startTalkAriaAnime(const std::string& arg);
    void visbleTalkAriaAnime(const std::string& arg);
    void visibleTalkAria(const std::string& arg);
    void startTimeLimitAnime(const std::string& arg);
    void waitTime(const std::string& arg);
    void startShowChara(const std::string& arg);
    void changeCharaInfo(const std::string& arg);
    void setSpeakerBlack(const std::string& arg);
    void finishTalk(const std::string& arg);
    void startHiddenChara(const std::string& arg);
    void rapidHiddenChara(const std::string& arg);
    void showHiddenChara(const std::string& arg);
    void instantHiddenChara(const std::string& arg);
    void showCharaEffect(const std::string& arg);
    void showItemView(const std::string& arg);
    void closeShowItemView(const std::string& arg);
    void showUsingItemView(const std::string& arg);
    void closeUsingItemView(const std::string& arg);
    void startRonpaAnime(const std::string& arg);
    // Story, item and room.
    void assignTalkObject(const std::string& arg);
    void assignTalkObjectForLINE(const std::string& arg);
    void assignTalkObjectForItem(const std::string& arg);
    void checkTrueRoot(const std::string& arg);
    void getItem(const std::string& arg);
    void getTrueItem(const std::string& arg);
    void interceptShowGetItem(const std::string& arg);
    void showSelectView(const std::string& arg);
    void showSelectViewNoLimit(const std::string& arg);
    void retrySelect(const std::string& arg);
    void increaseEvent(const std::string& arg);
    void increaseLineEvent(const std::string& arg);
    void increaseItumenEvent(const std::string& arg);
    void addMultiEvent(const std::string& arg);
    void setTrueRoot(const std::string& arg);
    void setReadTalk(const std::string& arg);
    void emptyRoom(const std::string& arg);
    void reloadRoom(const std::string& arg);
    void exitRoom(const std::string& arg);
    void startShowPhone(const std::string& arg);
    void startShowStartPhonePop(const std::string& arg);
    void startCloseStartPhonePop(const std::string& arg);
    void gotoNextScene(const std::string& arg);
    // Meeting.
    void setNextObject(const std::string& arg);
    void setBranchForItem(const std::string& arg);
    void branchEventNo(const std::string& arg);
    void retrySelectWithLimit(const std::string& arg);
    void setBadEndNo(const std::string& arg);
    void gotoBadEnd(const std::string& arg);
    void addToBad(const std::string& arg);
    void changeGiwaku(const std::string& arg);
    void startChangeGiwaku(const std::string& arg);
    void visibleGiwakuMater(const std::string& arg);
    void showIkenView(const std::string& arg);
    void setSucceedIken(const std::string& arg);
    void startShowItem(const std::string& arg);
    void setSuceedItem(const std::string& arg);
    void startShowCharaSelect(const std::string& arg);
    void setSucceedChara(const std::string& arg);
    void startShowVS(const std::string& arg);
    void startVS(const std::string& arg);
    void retryShowVS(const std::string& arg);
    int getBadEndNo() const { return badEndNo_; }
    // The meeting controllers' callbacks.
    void finishIkenView(int selectNo);
    void decideItem(int itemNo);
    void startCloseCharaSelect();
    void finishCloseCharaSelect(int charaNo);
    void finishChangeGiwaku();
    void finishBite(const Json* textObject, bool isBite = false);
    // A bad end's fades are under way: taps no longer step the talk.
    bool isBadEndRunning() const { return badEndRunning_; }

    // The choice view's callback (chosen number as text, "0" for a time-out).
    void finishSelect(const std::string& selectNo);

    // The whole command table; a name not in it is no command.
    static const std::unordered_map<std::string, Command>& commandTable();

    // Read-only views for scenes and tests.
    int position() const { return position_; }
    const std::string& lastName() const { return lastName_; }
    const std::string& lastLine() const { return lastLine_; }
    const pf::TextField* bodyField() const { return bodyText_; }
    const pf::TextField* nameField() const { return nameText_; }
    const std::string& lastBGM() const { return lastBGM_; }
    const std::string& secondItemNo() const { return secondItem_; }
    bool isWaitingFrames() const { return waiting_; }
    const std::vector<std::string>& pendingLabels() const { return selectLabels_; }
    const std::vector<int>& pendingValues() const { return selectValues_; }
    // The value of the last finished choice (what a suspicion meter takes as its change).
    int lastChoiceValue() const { return lastChoiceValue_; }

private:
    // gate: the checks before a step (a result, or -1 to go on). innerStep is the engine's
    // own step, whose end result is held for the scene's next step instead of being lost.
    int gate();
    int step();
    int runStep();
    void innerStep();
    int endOfList();
    void runCommand(const std::string& name, const std::string& body);
    void runTextInfo(const std::string& name, const std::optional<std::string>& body);
    // Makes a list current from its start (branches); a null list becomes the empty list.
    void branchTo(const Json* list);
    // Ends the current list cleanly: the loop reaches its end at the next advance.
    void abandonList(const std::string& why);
    void changeBackground(const std::string& className, bool andStep);
    void addBackground(const std::string& className);
    void removeBackground();
    void openSelect(const std::string& arg, bool timeLimit, bool retry);
    void foregroundSkip();
    // A final fade (command names it in trace lines), started by the overlay's start: the story
    // ends at its end, or at once without an overlay.
    using FinalFadeStart = void (FadeController::*)(std::function<void(const std::string&)>);
    void startFinalFade(const char* command, FinalFadeStart start);
    // End of a final fade: the overlay stays shown and finishFinalAnimation runs once.
    void endFinalFade();
    void setTalkAriaVisible(bool v);
    // Meeting helpers.
    bool giwakuAtMax() const;
    void playBadEndList();
    const Json* nextList(int index) const;
    void startGiwakuChange();
    void startBadEndFade(bool returns);
    // The start every debate command shares: the talk area hides and the debate's end comes to
    // finishBite. Without the mini-game the list ends and this is false.
    bool armDebate();
    void setMeterAndGiveupVisible(bool v);
    void setSkipButtonVisible(bool v);
    pf::DisplayObject* marker() const;
    pf::DisplayObjectPtr makeInstance(const std::string& className) const;
    const pf::Library* library() const;
    std::string manufacturer() const;
    // The integers of the argument, one a piece (a piece without a number reads as 0), and at
    // least `count` of them: missing ones are 0.
    static std::vector<int> intArgs(const std::string& arg, std::size_t count);
    // The command's argument as one integer (its leading digits; 0 when it has none).
    static int intArg(const std::string& arg);
    // A waiting command's end: taps on again and the next step; the second also shows the
    // talk area again.
    void resume();
    void resumeWithTalkAria();
    // False, with a trace line naming the command, when the scene did not set what it drives.
    bool hasPresenter(const void* presenter, const char* command, const char* what) const;
    void trace(const std::string& line) const;

    pf::TextField* bodyText_;
    pf::TextField* nameText_;
    pf::DisplayObject* tweetButton_;
    std::weak_ptr<pf::DisplayObject> tweetButtonAlive_;
    TalkServices services_;

    const Json* list_;
    int position_ = -1;
    int depth_ = 0;
    int recordsThisStep_ = 0;
    bool endReached_ = false;           // set by endOfList, read by the caller of a step
    std::optional<int> heldResult_;     // an end reached by the engine's own step

    std::vector<std::string> selectLabels_{"0"};
    std::vector<int> selectValues_{0};
    std::vector<std::string> lastSelectLabels_{"0"};
    const Json* currentBranches_ = nullptr;
    int lastChoiceValue_ = 0;

    bool tapDelay_ = false;
    int tapDelayCount_ = 0;
    bool markerArmed_ = false;
    bool storyAdvanced_ = false;
    bool roomEmptied_ = false;
    bool itemPending_ = false;
    bool trueItemPending_ = false;
    bool skipping_ = false;
    int skipCount_ = 0;
    bool endedWhileSkipping_ = false;
    bool waiting_ = false;
    int waitCount_ = 0;
    int waitLength_ = 0;

    std::string secondItem_;
    int badEndNo_ = 1;
    int succeedItem_ = 0;
    int succeedVersion_ = 0;
    int itemQuestion_ = 0;
    int charaQuestion_ = 0;
    bool badEndRunning_ = false;
    bool talkAriaPushed_ = false;
    std::string lastBGM_;
    std::string lastName_;
    std::string lastLine_;
    std::weak_ptr<pf::DisplayObject> addedBackground_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

