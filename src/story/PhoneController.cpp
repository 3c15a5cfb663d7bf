#include "story/PhoneController.hpp"

#include <utility>

#include "platform/core/trace.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextIDs.hpp"
#include "scenario/TextWrite.hpp"
#include "story/TalkScroll.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using Json = ScriptValue::Json;

// Ties the command names used in scripts to handlers. A handler's result tells shouldNextTalk what
// to do next: true goes on to the following record in the same step, false stops there and waits.
// The table is built once, at the first call.
const std::unordered_map<std::string, PhoneController::Command>& PhoneController::commandTable() {
    static const std::unordered_map<std::string, Command> table = {
        {"setTextObjectForTalkManager", &PhoneController::setTextObjectForTalkManager},
        {"changeTextObjectForTalkManager", &PhoneController::changeTextObjectForTalkManager},
        {"increaseEvent", &PhoneController::increaseEvent},
        {"increaseLineEvent", &PhoneController::increaseLineEvent},
        {"showSelectViewNoLimit", &PhoneController::showSelectViewNoLimit},
        {"retrySelect", &PhoneController::retrySelect},
        {"gotoNextRoom", &PhoneController::gotoNextRoom},
        {"reloadRoom", &PhoneController::reloadRoom},
        {"setLINEImage", &PhoneController::setLINEImage},
        {"playSE", &PhoneController::playSE},
        {"stopSE", &PhoneController::stopSE},
    };
    return table;
}

PhoneController::PhoneController(pf::MovieClip* viewMC, PopupView* popup, Services services)
    : phoneView(viewMC),
      popupView(popup),
      lineTextObject(&ScriptValue::emptyList()),
      selectObjectArray(&ScriptValue::emptyList()),
      s_(std::move(services)) {
    dayCount_ = s_.foManager ? s_.foManager->getDayCount() : 0;
    if (phoneView) {
        talkScroll = phoneView->findAs<TalkScroll>("talkScroll");
        talkBackgroune = phoneView->find("talkBackgroune");
        talkAnime = phoneView->findAs<pf::MovieClip>("talkAnime");
    }
    if (!talkScroll) pf::trace("PhoneController: no chat list talkScroll");
    if (talkScroll)
        talkScroll->setup(s_.chat);

    if (MyClickManager* clicks = s_.myClickManager) {
        if (auto* close = part("closeButton"))
            clicks->addEventListener(close, ClickHandler({this, "Phone::onClose"}, [this](pf::Event&) { onClose(); }));
        for (int k : {1, 2}) {
            auto* cell = dynamic_cast<pf::DisplayObjectContainer*>(part(k == 1 ? "cell1" : "cell2"));
            if (!cell) continue;
            clicks->addEventListener(cell, ClickHandler({this, "Phone::onCell"}, [this, k](pf::Event&) { onCell(k); }));
            clicks->setKey(cell, k);
            cell->mouseChildren = false;
            if (auto* dummy = cell->getChildByName("dummy")) {
                cell->hitArea = dummy->self();
                dummy->visible = false;
            }
        }
        // The group chat is shown and never opened.
        if (auto* cell2 = part("cell2")) clicks->setClickFlg(cell2, false);
        if (talkScroll) {
            for (pf::DisplayObject* o : {static_cast<pf::DisplayObject*>(talkScroll->container),
                                         static_cast<pf::DisplayObject*>(talkScroll->replyButton)}) {
                if (!o) continue;
                clicks->addEventListener(o, ClickHandler({this, "Phone::onList"}, [this](pf::Event&) { onList(); }));
                clicks->setDownMeido(o, 0);
            }
        }
        if (talkAnime) {
            clicks->addEventListener(talkAnime, ClickHandler({this, "Phone::onTalkAria"}, [this](pf::Event&) { onTalkAria(); }));
            clicks->setDownMeido(talkAnime, 0);
        }
    }

    if (talkScroll) talkScroll->visible = false;
    showTalkAria(false);
    auto* talkAria = talkAnime ? talkAnime->findAs<pf::DisplayObjectContainer>("talkAria") : nullptr;
    talkManager = std::make_unique<TalkManager>(talkAria ? talkAria->findAs<pf::TextField>("bodyText") : nullptr,
                                                talkAria ? talkAria->findAs<pf::TextField>("nameText") : nullptr,
                                                talkAria ? talkAria->find("tweetButton") : nullptr, s_.talk);
    talkManager->talkAriaAnime = talkAnime;

    if (auto* t = part("cell1.lastText")) t->visible = false;
    if (auto* n = part("cell1.newMessage")) n->visible = false;
    setLineTextObject();
    setCellInfo();
    if (talkScroll) talkScroll->setCellInfoFunc = guarded(alive_, [this] { setCellInfo(); });
    setEnableBack(!firstLineDue());
}

PhoneController::~PhoneController() {
    *alive_ = false;
    // The click handlers hold a bare this, so what the constructor registered is taken off again
    // here. An object registered there in future needs its removal here too.
    if (MyClickManager* clicks = s_.myClickManager) {
        for (const char* p : {"closeButton", "cell1", "cell2"})
            if (auto* o = part(p)) clicks->removeEventListener(o);
        if (talkScroll) {
            if (talkScroll->container) clicks->removeEventListener(talkScroll->container);
            if (talkScroll->replyButton) clicks->removeEventListener(talkScroll->replyButton);
        }
        if (talkAnime) clicks->removeEventListener(talkAnime);
    }
}

pf::DisplayObject* PhoneController::part(const char* path) const { return phoneView ? phoneView->find(path) : nullptr; }

void PhoneController::setTappable(pf::DisplayObject* o, bool on) {
    if (o && s_.myClickManager) s_.myClickManager->setClickFlg(o, on);
}

void PhoneController::showTalkAria(bool v) {
    if (talkAnime) talkAnime->visible = v;
    if (talkBackgroune) talkBackgroune->visible = v;
}

void PhoneController::play_loop() {
    std::weak_ptr<bool> alive = alive_;
    if (talkScroll) talkScroll->play_loop();
    if (talkManager) talkManager->play_loop();
    // Should the talk's frame destroy this controller, the local weak pointer has expired and
    // selectCon must not be read.
    if (!alive.lock()) return;
    if (selectCon && tickSelectCon) selectCon->play_loop();
}

// Looks up list n of the day under the script's LINE entry and checks each level on the way. The
// result refers either to the script itself or to the shared empty list, never to a temporary made
// here, because callers keep its address in lineTextObject or selectObjectArray. The script must
// therefore stay in place while a conversation uses it. The text in what serves the trace alone.
const Json& PhoneController::line(int n, const char* what) {
    const Json& empty = ScriptValue::emptyList();
    if (!s_.pro) return empty;
    const Json& script = s_.pro->dayScript(dayCount_);
    // For a script that is no object, lines becomes end(), and the next test stops before it is
    // dereferenced. A negative day becomes a huge size_t there and fails the same bound as a day
    // past the end.
    auto lines = script.is_object() ? script.find(std::string(TextIDs::LINE)) : script.end();
    if (lines == script.end() || !lines->is_array() || static_cast<std::size_t>(dayCount_) >= lines->size()) {
        pf::trace("PhoneController: day " + std::to_string(dayCount_) + " has no chat; " + what + " is empty");
        return empty;
    }
    const Json& day = (*lines)[static_cast<std::size_t>(dayCount_)];
    if (n < 0 || !day.is_array() || static_cast<std::size_t>(n) >= day.size() || !day[static_cast<std::size_t>(n)].is_array()) {
        pf::trace("PhoneController: day " + std::to_string(dayCount_) + " has no chat " + std::to_string(n) + "; " +
                  what + " is empty");
        return empty;
    }
    return day[static_cast<std::size_t>(n)];
}

void PhoneController::setLineTextObject() {
    isStartLine = false;
    // Day 0 gets no conversation; the reply table and the lock on the way out keep the state they
    // had.
    if (dayCount_ == 0) {
        lineTextObject = &ScriptValue::emptyList();
        return;
    }
    // Number 0 means that no conversation is set. The day's list 0 is no conversation either: it
    // holds the reply branches that showSelectViewNoLimit picks from.
    const int n = s_.foManager ? s_.foManager->getLineEvent() : 0;
    lineTextObject = n == 0 ? &ScriptValue::emptyList() : &line(n, "the conversation");
    selectObjectArray = &line(0, "the reply table");
    // Re-asked at every opening: the lock holds only while a first conversation can be played.
    setEnableBack(!firstLineDue());
}

void PhoneController::setLineTextObjectWithNumber(int lineNo) {
    if (lineNo != 0) {
        // isStartLine lets onCell play this conversation even when nothing is marked unread. The
        // index is -1 because shouldNextTalk counts up before it reads, so the first record read
        // is 0.
        isStartLine = true;
        isEvent = true;
        lineTextObject = &line(lineNo, "the conversation");
        objectIndex = -1;
    } else {
        lineTextObject = &ScriptValue::emptyList();
    }
}

void PhoneController::setCellInfo() {
    // With no conversation to offer, the cell's marks are left as they are instead of being
    // cleared.
    if (dayCount_ == 0 || lineTextObject->empty()) return;
    const bool unread = s_.foManager && s_.foManager->getIsUnreadWhite() > 0;
    if (auto* t = part("cell1.lastText")) t->visible = unread;
    if (auto* n = part("cell1.newMessage")) n->visible = unread;
}

// Announces a message once: state 2 drops to 1 as it is asked, so a second call returns false and
// isUnreadMessage reports the message from then on. If both states change in one call, the sound
// still plays once.
bool PhoneController::isNewMessage() {
    if (!s_.foManager) return false;
    bool changed = false;
    if (s_.foManager->getIsUnreadWhite() == 2) {
        s_.foManager->setIsUnreadWhite(1);
        changed = true;
    }
    if (s_.foManager->getIsUnreadMem() == 2) {
        s_.foManager->setIsUnreadMem(1);
        changed = true;
    }
    if (changed && s_.soundMaster) s_.soundMaster->playSE("vib");
    return changed;
}

bool PhoneController::isUnreadMessage() {
    return s_.foManager && (s_.foManager->getIsUnreadWhite() == 1 || s_.foManager->getIsUnreadMem() == 1);
}

// True while the first conversation is unfinished and could be started now. An empty list gives
// false, because no conversation could then be played to lift the lock that setEnableBack puts on
// the exits.
bool PhoneController::firstLineDue() {
    if (!s_.foManager || !s_.foManager->isFirstLine()) return false;
    if (lineTextObject->empty()) return false;
    return s_.foManager->getIsUnreadWhite() > 0 || isStartLine;
}

// Switches the list's left button and the close button together, so that one of them does not stay
// open while the other is locked.
void PhoneController::setEnableBack(bool value) {
    if (talkScroll && talkScroll->leftButton) setTappable(talkScroll->leftButton, value);
    if (auto* close = part("closeButton")) {
        setTappable(close, value);
        if (s_.myClickManager) s_.myClickManager->setDefaultMeido(close, value ? 0 : -0.5);
    }
}

void PhoneController::onCell(int key) {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    // The number is noted for a tap on cell 2 as well, but only cell 1 goes on to open the list.
    selectLineNo = key;
    if (key != 1) return;
    // A cell that looks new plays (state 2 as well as 1).
    const bool starts = (s_.foManager && s_.foManager->getIsUnreadWhite() >= 1) || isStartLine;
    if (starts) {
        // starts already holds the old value, so the flag can be dropped here without stopping
        // this conversation.
        isStartLine = false;
        if (auto* close = part("closeButton")) close->visible = false;
        // This frees the left button too, which is hidden and switched off again further down;
        // turning the order round would leave it tappable during the conversation.
        if (s_.foManager && s_.foManager->isFirstLine()) setEnableBack(true);
    }
    if (talkScroll) {
        talkScroll->visible = true;
        talkScroll->_ini();
    }
    // Tells a conversation being played from a re-read. Messages are collected for the save, and
    // taps on the list move on, only while this is set.
    isEvent = starts;
    if (starts) {
        if (talkScroll) {
            setTappable(talkScroll->container, true);
            setTappable(talkScroll->replyButton, true);
            if (auto* m = talkScroll->replyButton ? talkScroll->replyButton->find("marker") : nullptr) m->visible = true;
            if (talkScroll->leftButton) {
                talkScroll->leftButton->visible = false;
                setTappable(talkScroll->leftButton, false);
            }
        }
        // The messages of this conversation are what will be kept, not a re-read's.
        lastLineArray = Json::array();
        objectIndex = -1;
        shouldNextTalk();
        return;
    }
    // A re-read puts the stored messages in at once, so there is nothing to tap through and the
    // reply marker is hidden.
    if (talkScroll) {
        setTappable(talkScroll->container, false);
        setTappable(talkScroll->replyButton, false);
        if (auto* m = talkScroll->replyButton ? talkScroll->replyButton->find("marker") : nullptr) m->visible = false;
    }
    if (!s_.foManager) return;
    // A copy of the stored conversation: a later one in this scene stores only itself.
    const nlohmann::json stored = s_.foManager->getLastLineArray();
    if (!stored.is_array()) return;
    for (const auto& r : stored) {
        if (!r.is_object()) continue;
        // dump and parse carry the record from the save's JSON type to the script's, which
        // TalkRecord reads.
        Json rec = Json::parse(r.dump());
        TalkRecord tr(rec);
        if (!tr.isKind(TextIDs::LIME_TEXT)) continue;
        if (talkScroll) talkScroll->setCell(tr.name(), tr.body().value_or(""));
    }
}

// Takes one step and returns 1 when a record waits for the player, 2 when the conversation has
// ended. Records that need no tap run within the same call: two SELECT_ONE records followed by a
// showSelectViewNoLimit command collect two replies, open the choice and return 1. The bound on
// the loop keeps a script that never waits from hanging the frame.
int PhoneController::shouldNextTalk() {
    for (int guard = 0; guard < TalkManager::MAX_RECORDS_PER_STEP; ++guard) {
        ++objectIndex;
        showTalkAria(false);
        TalkList list(lineTextObject);
        if (objectIndex < 0 || static_cast<std::size_t>(objectIndex) >= list.size()) {
            endConversation();
            return 2;
        }
        TalkRecord rec = list.at(static_cast<std::size_t>(objectIndex));
        if (!rec.isRecord()) continue;
        if (rec.isKind(TextIDs::NORMAL_TEXT)) {
            showTalkAria(true);
            talkManager->setNameString(rec.name());
            talkManager->setBodyString(rec.body().value_or(""));
            return 1;
        }
        if (rec.isKind(TextIDs::LIME_TEXT)) {
            if (talkScroll) talkScroll->setCell(rec.name(), rec.body().value_or(""));
            // The raw record is kept, so that endConversation can store it and a later onCell can
            // rebuild the cell from it.
            if (isEvent) lastLineArray.push_back(rec.raw());
            // A message with next() set pulls in the following record without a tap.
            if (rec.next()) continue;
            return 1;
        }
        if (rec.isKind(TextIDs::RUN_FUNCTION)) {
            const auto& table = commandTable();
            auto it = table.find(rec.name());
            if (it == table.end()) {
                pf::trace("PhoneController: unknown command \"" + rec.name() + "\"; it waits for a tap");
                return 1;
            }
            // A command can change the scene or call back into it. If the controller is gone
            // afterwards, the step has to return without touching a member, so the pointer is
            // taken before the call.
            std::weak_ptr<bool> alive = alive_;
            const bool goOn = (this->*(it->second))(rec.body().value_or(""));
            if (!alive.lock()) return 1;
            if (goOn) continue;
            return 1;
        }
        if (rec.isKind(TextIDs::SELECT_ONE)) {
            selectArray.push_back(rec.name());
            continue;
        }
        // A record of a kind not handled above waits for a tap like a text; the next step moves
        // past it.
        return 1;
    }
    pf::trace("PhoneController: too many records in one step (script cycle?); the conversation ends");
    endConversation();
    return 2;
}

// Only a played conversation replaces the stored one, so isEvent is read before it is cleared. The
// unread state and the first-line mark are settled before the exits are freed, because onClose
// asks firstLineDue again and would otherwise refuse the tap.
void PhoneController::endConversation() {
    objectIndex = -1;
    if (isEvent) {
        if (s_.foManager) s_.foManager->setLastLineArray(nlohmann::json::parse(lastLineArray.dump()));
        if (talkScroll) {
            setTappable(talkScroll->container, false);
            setTappable(talkScroll->replyButton, false);
            if (auto* m = talkScroll->replyButton ? talkScroll->replyButton->find("marker") : nullptr) m->visible = false;
        }
    }
    isEvent = false;
    if (talkScroll && talkScroll->leftButton) talkScroll->leftButton->visible = true;
    if (s_.foManager) {
        s_.foManager->setIsUnreadWhite(0);
        s_.foManager->finishFirstLine();
    }
    setEnableBack(true);
    if (auto* close = part("closeButton")) close->visible = true;
    // reloadRoom only sets the flag; the change of scene waits until here so that the records
    // after that command can still be played.
    if (isReload && s_.sceneController) s_.sceneController->toScene(SceneNames::RoomScene);
    if (s_.so) s_.so->flush();
}

void PhoneController::onList() {
    // After the end objectIndex is back at -1, and a step would play the list from its first
    // record again, so only a running conversation moves on.
    if (isEvent) shouldNextTalk();
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

void PhoneController::onTalkAria() {
    // While the text is still being written out, a tap only completes it; the next tap moves on.
    if (talkManager->textWrite && talkManager->textWrite->isStart()) {
        talkManager->textWrite->textAllWrite();
        return;
    }
    shouldNextTalk();
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

void PhoneController::onClose() {
    // Asked again at the tap itself, so closing is refused while the first conversation is due
    // even if the button lets a tap through.
    if (firstLineDue()) return;
    if (popupView) {
        popupView->popView();
        if (finishCloseView) {
            // The callback now belongs to the popup and runs when its animation ends. A moved-from
            // std::function has no specified content, so it is set to null to keep a second close
            // from passing it on again.
            popupView->finishAnimationFunction = std::move(finishCloseView);
            finishCloseView = nullptr;
        }
    }
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

// --- choices -----------------------------------------------------------------

bool PhoneController::showSelectViewNoLimit(const std::string& arg) {
    const auto i = ScriptValue::leadingInt(arg);
    const Json* branches = nullptr;
    // The argument picks a set of branches: "2" takes entry 2 of the day's reply table. Text
    // without a leading number, a negative number or one past the end leaves branches null.
    if (i && *i >= 0 && selectObjectArray->is_array() && static_cast<std::size_t>(*i) < selectObjectArray->size())
        branches = &(*selectObjectArray)[static_cast<std::size_t>(*i)];
    if (!selectCon || !branches || !branches->is_array()) {
        pf::trace("PhoneController: no choice " + arg + " to offer; it waits for a tap");
        // Drops the replies collected for this choice, so that they do not turn up in the next
        // one.
        selectArray.assign(1, "0");
        return false;
    }
    if (popupView && selectCon->selectView) popupView->pushNewView(selectCon->selectView);
    selectCon->finishAnimationFunc = guarded(alive_, [this](const std::string& k) { finishSelectView(k); });
    selectCon->startShowSelectView(selectArray, false);
    currentSelectObject = branches;
    // A copy for retrySelect, since finishSelectView clears selectArray as soon as a reply is
    // chosen.
    lastSelectArray = selectArray;
    showTalkAria(true);
    return false;
}

bool PhoneController::retrySelect(const std::string& arg) {
    // Puts the last replies back, so the script can offer them again without repeating its
    // SELECT_ONE records; the argument picks the branches afresh.
    selectArray = lastSelectArray;
    return showSelectViewNoLimit(arg);
}

void PhoneController::finishSelectView(const std::string& choice) {
    // The choice view goes first: the branch may open it again or close the phone.
    if (popupView) popupView->popView();
    const auto k = ScriptValue::leadingInt(choice);
    const Json* branch = nullptr;
    if (currentSelectObject && currentSelectObject->is_array() && k && *k >= 0 &&
        static_cast<std::size_t>(*k) < currentSelectObject->size())
        branch = &(*currentSelectObject)[static_cast<std::size_t>(*k)];
    // A reply without a usable branch gets the empty list. shouldNextTalk then finds index 0 past
    // its end and closes the conversation in the usual way, which also frees the exits.
    if (!branch || !branch->is_array()) {
        pf::trace("PhoneController: reply " + choice + " has no branch; the conversation ends");
        branch = &ScriptValue::emptyList();
    }
    lineTextObject = branch;
    objectIndex = -1;
    // One entry "0" stays at the front, so new replies start at index 1: A and B give "0", "A",
    // "B". This has to happen before the step below, which may already collect the replies of the
    // next choice.
    selectArray.assign(1, "0");
    shouldNextTalk();
}

// --- hand-overs and story ---------------------------------------------------------

bool PhoneController::setTextObjectForTalkManager(const std::string&) {
    // The scene's talk receives the same list together with the index of this command, not a list
    // of its own.
    if (parentTalkManager) parentTalkManager->setTextObjectWithIndex(lineTextObject, objectIndex);
    else pf::trace("PhoneController: no scene talk to hand the conversation to");
    // Sets the index to the last record so that the next count runs past the end: with 8 records
    // it becomes 7, and the following pass reaches 8 and ends the phone's conversation.
    objectIndex = static_cast<int>(lineTextObject->size()) - 1;
    return true;
}

bool PhoneController::changeTextObjectForTalkManager(const std::string&) {
    if (!parentTalkManager) {
        pf::trace("PhoneController: no scene talk to hand the conversation to");
        return true;
    }
    parentTalkManager->setTextObjectWithIndex(lineTextObject, objectIndex);
    objectIndex = static_cast<int>(lineTextObject->size()) - 1;
    // Unlike setTextObjectForTalkManager, this closes the phone and has the scene's talk take its
    // step at once. That step may destroy the phone, so alive is checked before
    // parentTalkResultFunc is used to pass on the result.
    if (popupView) popupView->popView();
    if (talkScroll) talkScroll->visible = false;
    std::weak_ptr<bool> alive = alive_;
    const int r = parentTalkManager->shouldNextTalk();
    if (alive.lock() && parentTalkResultFunc) parentTalkResultFunc(r);
    return false;
}

bool PhoneController::increaseEvent(const std::string& arg) {
    // Goes to the phone's own TalkManager, not to parentTalkManager, so it works without a scene
    // talk.
    talkManager->increaseEvent(arg);
    return true;
}

bool PhoneController::increaseLineEvent(const std::string& arg) {
    talkManager->increaseLineEvent(arg);
    return true;
}

bool PhoneController::gotoNextRoom(const std::string& arg) {
    const int room = ScriptValue::toInt(ScriptValue::leadingInt(arg));
    if (s_.pro) {
        s_.pro->roomNo = room;
        // The character bits are worked out for the target room before the scene changes; without
        // a file object manager, event 1 is assumed.
        s_.pro->charaBitInRoom = s_.pro->charaInRoom(dayCount_, room, s_.foManager ? s_.foManager->getDayEvent() : 1);
    }
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::RoomScene);
    return false;
}

bool PhoneController::reloadRoom(const std::string&) {
    SceneController* sc = s_.sceneController;
    IFScene* holder = sc ? sc->getParentScene(phoneView) : nullptr;
    auto* scene = dynamic_cast<pf::DisplayObject*>(holder);
    // Applies only when the phone lies in a room scene. The room number stays, but the bits are
    // worked out anew because the event may have moved on during the conversation. isReload then
    // makes endConversation load the room again.
    if (scene && scene->className == SceneNames::RoomScene && s_.pro) {
        isReload = true;
        s_.pro->charaBitInRoom =
            s_.pro->charaInRoom(dayCount_, s_.pro->roomNo, s_.foManager ? s_.foManager->getDayEvent() : 1);
    }
    return true;
}

bool PhoneController::setLINEImage(const std::string& arg) {
    if (talkScroll) talkScroll->setImageCell(ScriptValue::toInt(ScriptValue::leadingInt(arg)));
    // An image waits for a tap. It is not added to lastLineArray, so a re-read shows the text
    // messages without it.
    return false;
}

bool PhoneController::playSE(const std::string& arg) {
    if (s_.soundMaster) {
        // The name "stop" is reserved: it silences all sound effects, whereas the stopSE command
        // ends the one it names.
        if (arg == "stop") s_.soundMaster->stopSEAll();
        else s_.soundMaster->playSE(arg);
    }
    return true;
}

bool PhoneController::stopSE(const std::string& arg) {
    if (s_.soundMaster) s_.soundMaster->stopSE(arg);
    return true;
}
