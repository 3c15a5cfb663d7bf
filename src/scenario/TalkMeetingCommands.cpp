// The talk engine's meeting commands: jumps between the meeting's lists, the suspicion meter,
// the opinion choice, the evidence and witness pickers, the debate and the bad ends.
#include "platform/display/movie_clip.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MeetingControllers.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/TalkManager.hpp"
#include "system/PopupView.hpp"

using Json = ScriptValue::Json;

namespace {

// Accepts a null array, so lookups can be nested and a failure at an inner level comes out as null
// at the end. The result points into the script and owns nothing.
const Json* entryOf(const Json* array, int index) {
    if (!array || !array->is_array() || index < 0 || static_cast<std::size_t>(index) >= array->size()) return nullptr;
    return &(*array)[static_cast<std::size_t>(index)];
}

}  // namespace

// --- guards and lists ----------------------------------------------------------------
// Every day-dependent read goes by storyDay(): a replay is judged by the day it replays.

bool TalkManager::giwakuAtMax() const { return giwakuController && giwakuController->giwakuValue >= 100; }

// An entry that exists but is not an array gives null too, so callers have one failure to test
// before branchTo.
const Json* TalkManager::nextList(int index) const {
    const Json* list = entryOf(nextObjectArray, index);
    return list && list->is_array() ? list : nullptr;
}

// Looks up Kaigi, GameOver, entry badEndNo_ and then its entry 0 in the day's script. Without
// services_.pro, or with a level missing, list stays null and the talk is abandoned with the
// number and day in the message.
void TalkManager::playBadEndList() {
    const int day = storyDay();
    const Json* list = nullptr;
    if (services_.pro) {
        const Json& kaigi = services_.pro->dayScript(day);
        if (kaigi.is_object() && kaigi.contains("Kaigi")) {
            const Json& k = kaigi["Kaigi"];
            if (k.is_object() && k.contains("GameOver")) list = entryOf(entryOf(&k["GameOver"], badEndNo_), 0);
        }
    }
    if (!list || !list->is_array())
        return abandonList("no bad-end talk " + std::to_string(badEndNo_) + " for day " + std::to_string(day));
    branchTo(list);
}

// A full meter wins over the script: at 100 the argument is not even read and the bad-end talk
// plays instead.
void TalkManager::setNextObject(const std::string& arg) {
    if (giwakuAtMax()) return playBadEndList();
    const int i = ScriptValue::toInt(ScriptValue::leadingInt(arg));
    const Json* list = nextList(i);
    if (!list) return abandonList("setNextObject names no list " + arg);
    branchTo(list);
}

void TalkManager::setBranchForItem(const std::string& arg) {
    const auto a = intArgs(arg, 0);
    if (a.size() < 3) return abandonList("setBranchForItem needs item, list and list: " + arg);
    const int day = storyDay();
    const bool got = services_.foManager && services_.foManager->getItemInAll(day, a[0]) > 0;
    const Json* list = nextList(got ? a[1] : a[2]);
    if (!list) return abandonList("setBranchForItem names no list " + arg);
    branchTo(list);
}

void TalkManager::branchEventNo(const std::string& arg) {
    if (giwakuAtMax()) {
        playBadEndList();
    } else {
        const auto a = intArgs(arg, 0);
        if (a.size() < 3) {
            abandonList("branchEventNo needs event, list and list: " + arg);
        } else {
            const int event = services_.foManager ? services_.foManager->getDayEvent(storyDay()) : 0;
            const Json* list = nextList(a[0] > event ? a[1] : a[2]);
            if (list) branchTo(list);
            else abandonList("branchEventNo names no list " + arg);
        }
    }
    innerStep();
}

void TalkManager::retrySelectWithLimit(const std::string& arg) {
    if (giwakuAtMax()) return playBadEndList();
    openSelect(arg, true, true);
    setSkipButtonVisible(false);  // opens as showSelectView does
}

// --- bad ends ------------------------------------------------------------------------

void TalkManager::gotoBadEnd(const std::string&) {
    cancelSkip();
    const int day = storyDay();
    // Each day takes a block of three numbers: badEndNo_ 1 on day 3 is stored as 1 + 2 * 3 = 7.
    // Numbers of different days stay apart as long as badEndNo_ spans three values.
    if (services_.foManager) services_.foManager->setBadEnd(badEndNo_ + (day - 1) * 3, true);
    if (services_.pro) services_.pro->badendNo = badEndNo_;
    startBadEndFade(false);
}

// Records the bad end as gotoBadEnd does, but the scene is kept under the ending and the talk can
// go on afterwards.
void TalkManager::addToBad(const std::string&) {
    cancelSkip();
    const int day = storyDay();
    if (services_.foManager) services_.foManager->setBadEnd(badEndNo_ + (day - 1) * 3, true);
    if (services_.pro) {
        services_.pro->badendNo = badEndNo_;
        // Set before the fade because the returning path in startBadEndFade leaves the status
        // alone; gotoBadEnd gets it at the end of the fade.
        services_.pro->endingStatus = EndingStatus::BADEND;
    }
    startBadEndFade(true);
}

void TalkManager::startBadEndFade(bool returns) {
    // Until the ending takes over, taps reach the overlay only: a tap stepping past the bad
    // end would clear the meeting while it is lost.
    badEndRunning_ = true;
    auto atEnd = guarded(alive_, [this, returns](const std::string&) {
        if (fadeController) fadeController->startFadeOutAnime(nullptr);
        if (returns) {
            // The scene waits under the ending and goes on when it comes back.
            badEndRunning_ = false;
            if (services_.addSceneWithoutInter) services_.addSceneWithoutInter("ENDScene");
            else trace("talk: no scene change for the bad end");
            return;
        }
        if (services_.pro) services_.pro->endingStatus = EndingStatus::BADEND;
        if (services_.toSceneWithoutInter) services_.toSceneWithoutInter("ENDScene");
        else trace("talk: no scene change for the bad end");
    });
    if (fadeController) fadeController->startLongFadeInAnime(atEnd);
    else atEnd("");
}

// --- suspicion meter -------------------------------------------------------------------

void TalkManager::startGiwakuChange() {
    isEnabled = false;
    giwakuController->finishFunc = guarded(alive_, [this] { finishChangeGiwaku(); });
    giwakuController->startChangeGiwakuAnime();
}

void TalkManager::changeGiwaku(const std::string& arg) {
    if (!giwakuController) return;
    // The distance has to be set before the animation starts. startChangeGiwaku sets none and
    // plays with what the controller already holds.
    giwakuController->setGiwakuDistance(ScriptValue::toInt(ScriptValue::leadingInt(arg)));
    startGiwakuChange();
}

void TalkManager::startChangeGiwaku(const std::string&) {
    // The final meeting has no meter; the record's Next decides what follows.
    if (!giwakuController) return;
    startGiwakuChange();
}

// Reaching 100 does not branch here; commands such as setNextObject and retryShowVS test for it
// when they run.
void TalkManager::finishChangeGiwaku() {
    isEnabled = true;
    innerStep();
}

void TalkManager::visibleGiwakuMater(const std::string& arg) {
    if (!giwakuController || !giwakuController->giwakuMeter) return;
    // 0 hides the meter and any other number shows it. The give-up button is left as it is, unlike
    // in setMeterAndGiveupVisible.
    giwakuController->giwakuMeter->visible = ScriptValue::toInt(ScriptValue::leadingInt(arg)) != 0;
}

void TalkManager::setMeterAndGiveupVisible(bool v) {
    // Meter and button are tested separately, so a meeting without a meter still shows and hides
    // its give-up button.
    if (giwakuController && giwakuController->giwakuMeter) giwakuController->giwakuMeter->visible = v;
    if (giveupButton) giveupButton->visible = v;
}

// --- opinion choice --------------------------------------------------------------------

void TalkManager::showIkenView(const std::string& arg) {
    const Json* branches = entryOf(selectObjectArray, ScriptValue::toInt(ScriptValue::leadingInt(arg)));
    if (!ikenController || !branches || !branches->is_array())
        return abandonList("no opinion choice " + arg + " to offer");
    ikenController->finishFunc = guarded(alive_, [this](int n) { finishIkenView(n); });
    ikenController->startShowIkenView();
    currentBranches_ = branches;
    selectLabels_.assign(1, "0");
    if (talkAriaAnime) talkAriaAnime->gotoAndPlay("moveUpTalkAriaToTop");
    setMeterAndGiveupVisible(false);
    isEnabled = false;
    cancelSkip();
}

void TalkManager::finishIkenView(int selectNo) {
    const Json* branch = entryOf(currentBranches_, selectNo);
    if (branch && branch->is_array()) branchTo(branch);
    else abandonList("opinion " + std::to_string(selectNo) + " has no branch");
    // Taps are still off: this step only hides the next-line marker, the branch starts at
    // the player's next tap.
    innerStep();
    if (talkAriaAnime) talkAriaAnime->gotoAndPlay("moveDownTalkAriaFromTop");
    setMeterAndGiveupVisible(true);
    isEnabled = true;
}

// Nothing to store: finishIkenView goes by the branch at the chosen index and compares it with no
// right answer.
void TalkManager::setSucceedIken(const std::string&) {}

// --- evidence picker -------------------------------------------------------------------

void TalkManager::setSuceedItem(const std::string& arg) {
    const auto a = intArgs(arg, 2);
    succeedItem_ = a[0];
    succeedVersion_ = a[1];
}

void TalkManager::startShowItem(const std::string& arg) {
    if (!showItemController) return abandonList("no evidence picker");
    isEnabled = false;
    showItemController->finishFunc = guarded(alive_, [this](int p) { decideItem(p); });
    itemQuestion_ = ScriptValue::toInt(ScriptValue::leadingInt(arg));
    cancelSkip();
    showItemController->startShowItemView();
}

// A right choice takes no branch and the current list simply goes on; a wrong one branches first.
// Both then step, with taps already back on.
void TalkManager::decideItem(int itemNo) {
    isEnabled = true;
    bool wrong = itemNo != succeedItem_;
    if (!wrong && succeedVersion_ != 0) {
        const int day = storyDay();
        // The right item in another version is still wrong: with item 7 and version 2 asked, a
        // recorded version 1 fails. So does a missing foManager, as the version cannot be
        // confirmed.
        wrong = !services_.foManager || services_.foManager->getItemVersion(day, succeedItem_) != succeedVersion_;
    }
    if (wrong) {
        // Entry 0 of the question serves every wrong item alike.
        const Json* list = entryOf(entryOf(itemTextObjectArray, itemQuestion_), 0);
        if (list && list->is_array()) branchTo(list);
        else abandonList("no wrong-evidence talk " + std::to_string(itemQuestion_));
    }
    innerStep();
}

// --- witness picker --------------------------------------------------------------------

void TalkManager::startShowCharaSelect(const std::string& arg) {
    if (!charaSelectController) return abandonList("no witness picker");
    if (talkAriaAnime) talkAriaAnime->gotoAndPlay("moveUpTalkAria");
    isEnabled = false;
    charaSelectController->startFunc = guarded(alive_, [this] { startCloseCharaSelect(); });
    charaSelectController->finishFunc = guarded(alive_, [this](int c) { finishCloseCharaSelect(c); });
    charaQuestion_ = ScriptValue::toInt(ScriptValue::leadingInt(arg));
    cancelSkip();
    charaSelectController->startShowCharaSelect();
}

void TalkManager::startCloseCharaSelect() {
    if (talkAriaAnime) talkAriaAnime->gotoAndPlay("moveDownTalkAria");
}

void TalkManager::finishCloseCharaSelect(int charaNo) {
    isEnabled = true;
    // Indexed by question and then by character, so right and wrong witnesses alike have their own
    // talk and no answer is compared.
    const Json* list = entryOf(entryOf(charaSelectTextObject, charaQuestion_), charaNo);
    if (list && list->is_array()) branchTo(list);
    else abandonList("no witness talk " + std::to_string(charaQuestion_) + " for " + std::to_string(charaNo));
    innerStep();
}

void TalkManager::setSucceedChara(const std::string&) {}

// --- debate ------------------------------------------------------------------------------

void TalkManager::startShowVS(const std::string& arg) {
    cancelSkip();
    if (!armDebate()) return;
    const auto a = intArgs(arg, 3);
    vsController->startShowVSAnime(a[0], a[1], a[2]);
}

void TalkManager::startVS(const std::string&) {
    cancelSkip();
    if (!armDebate()) return;
    vsController->startVS();
}

void TalkManager::retryShowVS(const std::string& arg) {
    if (giwakuAtMax()) {
        // The bad-end talk plays where the outcome did: popping the talk area here would
        // hide it with the lead-in still to read, and nothing left to tap.
        if (vsController) vsController->hideVSView();
        return playBadEndList();
    }
    // Only the talk area the debate pushed comes off the stack; whatever else is on top stays.
    if (talkAriaPushed_ && popupView) popupView->popView(false);
    talkAriaPushed_ = false;
    if (!armDebate()) return;
    const auto a = intArgs(arg, 3);
    vsController->retryVSAnime(a[0], a[1], a[2]);
}

bool TalkManager::armDebate() {
    if (!vsController) {
        abandonList("no debate");
        return false;
    }
    setTalkAriaVisible(false);
    vsController->finishFunc = guarded(alive_, [this](const Json* l, bool b) { finishBite(l, b); });
    return true;
}

// Shared end of startShowVS, startVS and retryShowVS: shows the talk area, branches to the talk
// the debate hands over and steps into it.
void TalkManager::finishBite(const Json* textObject, bool isBite) {
    if (isBite && popupView && talkAriaAnime) {
        // The roll ran out: the talk area stands above the debate.
        popupView->pushNewView(talkAriaAnime, false);
        // Set only after a real push, which is what lets retryShowVS pop exactly that view.
        talkAriaPushed_ = true;
    }
    setTalkAriaVisible(true);
    if (textObject && textObject->is_array()) branchTo(textObject);
    else abandonList("the debate gave no talk to go on with");
    innerStep();
}
