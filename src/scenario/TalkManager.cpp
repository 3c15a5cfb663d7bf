#include "scenario/TalkManager.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SkipViewController.hpp"
#include "scenario/TextIDs.hpp"
#include "scenario/TextWrite.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;

namespace {

std::uint32_t parseHex(std::string_view hex) {
    std::uint32_t v = 0;
    for (char c : hex) {
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return v;
}

int nameIndex(std::string_view name) {
    for (std::size_t i = 0; i < Pro::nameArray.size(); ++i)
        if (Pro::nameArray[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

TalkManager::TalkManager(pf::TextField* textField, pf::TextField* nameTextField, pf::DisplayObject* tweetButton,
                         TalkServices services)
    : bodyText_(textField),
      nameText_(nameTextField),
      tweetButton_(tweetButton),
      services_(std::move(services)),
      list_(&ScriptValue::emptyList()) {
    if (bodyText_) {
        bodyText_->mouseEnabled = false;
        textWrite = std::make_unique<TextWrite>(*bodyText_);
        // Names keep the field's own size, also inside a line typed in a changed font size.
        const int size = static_cast<int>(bodyText_->defaultTextFormat().size);
        for (std::size_t i = 0; i < Pro::nameArray.size(); ++i)
            textWrite->setColor(std::string(Pro::nameArray[i]), "#" + std::string(Pro::nameColor[i]), size);
    } else {
        trace("talk: no body text field; lines are logged but not shown");
    }
    if (nameText_) nameText_->mouseEnabled = false;
    clearBodyAndNameText();
    if (tweetButton_ && services_.clickManager) {
        tweetButtonAlive_ = tweetButton_->weak_from_this();
        services_.clickManager->addEventListener(
            tweetButton_, ClickHandler(pf::ListenerKey{this, "tweetLine"}, guarded(alive_, [this](pf::Event&) { tweetLine(); })));
    }
}

TalkManager::~TalkManager() {
    *alive_ = false;
    if (services_.clickManager && tweetButtonAlive_.lock()) services_.clickManager->removeEventListener(tweetButton_);
}

void TalkManager::trace(const std::string& line) const { pf::trace(line); }

// --- lists --------------------------------------------------------------

void TalkManager::setTextObject(const Json* object) { setTextObjectWithIndex(object, -1); }

void TalkManager::setTextObjectWithIndex(const Json* object, int index) {
    list_ = (object && object->is_array()) ? object : &ScriptValue::emptyList();
    if (object && !object->is_array() && !object->is_null()) trace("talk: the given talk is not a list");
    position_ = std::max(-1, index);
    heldResult_.reset();
}

void TalkManager::branchTo(const Json* list) {
    list_ = (list && list->is_array()) ? list : &ScriptValue::emptyList();
    position_ = -1;
}

void TalkManager::abandonList(const std::string& why) {
    trace("talk: " + why + "; the talk ends here");
    list_ = &ScriptValue::emptyList();
    position_ = -1;
}

// --- stepping -------------------------------------------------------------

int TalkManager::gate() {
    if (auto* m = marker()) m->visible = false;
    if (tapDelay_ || !isEnabled || badEndRunning_) return TALK_IGNORED;
    if (textWrite && textWrite->isStart()) {
        textWrite->textAllWrite();
        return TALK_TEXT_COMPLETED;
    }
    if (services_.adManager &&
        (services_.adManager->_is_disp_interAdMC() || services_.adManager->_is_disp_jishaWall()))
        return TALK_IGNORED;
    return -1;
}

int TalkManager::shouldNextTalk() {
    if (int g = gate(); g >= 0) return g;
    // An end reached by the engine's own step is reported now instead of replaying the list.
    if (heldResult_) {
        int r = *heldResult_;
        heldResult_.reset();
        return r;
    }
    int r = step();
    if (heldResult_) {
        r = *heldResult_;
        heldResult_.reset();
    }
    return r;
}

void TalkManager::innerStep() {
    if (gate() >= 0) return;
    // The list already ended and waits to be reported; stepping now would replay it.
    if (heldResult_) return;
    int r = step();
    if (endReached_ && !heldResult_) heldResult_ = r;
}

int TalkManager::step() {
    if (depth_ >= MAX_STEP_DEPTH) {
        trace("talk: steps nested too deep (script cycle?); the talk ends here");
        list_ = &ScriptValue::emptyList();
        position_ = -1;
        return endOfList();
    }
    ++depth_;
    if (depth_ == 1) recordsThisStep_ = 0;
    int r = runStep();
    --depth_;
    return r;
}

int TalkManager::runStep() {
    endReached_ = false;
    for (;;) {
        if (++recordsThisStep_ > MAX_RECORDS_PER_STEP) {
            trace("talk: " + std::to_string(MAX_RECORDS_PER_STEP) +
                  " records in one step (script cycle?); the talk ends here");
            list_ = &ScriptValue::emptyList();
            position_ = -1;
            return endOfList();
        }
        ++position_;
        TalkList list(list_);
        if (position_ < 0 || static_cast<std::size_t>(position_) >= list.size()) {
            position_ = -1;
            return endOfList();
        }
        TalkRecord rec = list.at(static_cast<std::size_t>(position_));
        if (!rec.isRecord()) {
            trace("talk: element " + std::to_string(position_) + " is no record; passed over");
            continue;
        }
        if (rec.isKind(TextIDs::RUN_FUNCTION)) {
            const bool next = rec.next();
            runCommand(rec.name(), rec.body().value_or(""));
            // A nested step inside the command reached the end: nothing of this list is left.
            if (heldResult_) return *heldResult_;
            if (!next) return TALK_WAITING;
            continue;
        }
        if (rec.isKind(TextIDs::CHANGE_TEXT_INFO)) {
            runTextInfo(rec.name(), rec.body());
            continue;
        }
        if (rec.isKind(TextIDs::SELECT_ONE)) {
            selectLabels_.push_back(rec.name());
            selectValues_.push_back(ScriptValue::toInt(rec.bodyInt()));
            continue;
        }
        if (rec.isKind(TextIDs::LIME_TEXT)) {
            if (!startPhoneController) {
                // Reporting it would make a room record a true-route item that never was.
                trace("talk: chat message without a phone popup; passed over: " + rec.body().value_or(""));
                continue;
            }
            setTalkAriaVisible(false);
            startPhoneController->addTalkCell(rec.name(), rec.body().value_or(""));
            return TALK_TRUE_ITEM;
        }
        const std::string name = rec.name();
        const std::string body = rec.body().value_or("");
        setNameString(name);
        setBodyString(body);
        if (services_.foManager && keepsTalkLog && !isReplay()) services_.foManager->setTalkLog(name, body);
        return TALK_TEXT_SHOWN;
    }
}

int TalkManager::endOfList() {
    endReached_ = true;
    if (skipping_) endedWhileSkipping_ = true;
    if (itemPending_) {
        itemPending_ = false;
        storyAdvanced_ = false;
        return TALK_GET_ITEM;
    }
    if (roomEmptied_) {
        roomEmptied_ = false;
        return TALK_EMPTY_ROOM;
    }
    if (storyAdvanced_) {
        storyAdvanced_ = false;
        itemPending_ = false;
        return TALK_NEXT_EVENT;
    }
    if (trueItemPending_) {
        trueItemPending_ = false;
        return TALK_TRUE_ITEM;
    }
    return TALK_END;
}

void TalkManager::runCommand(const std::string& name, const std::string& body) {
    const auto& table = commandTable();
    auto it = table.find(name);
    if (it == table.end()) {
        trace("talk: unknown command \"" + name + "\"; passed over");
        return;
    }
    (this->*(it->second))(body);
}

void TalkManager::runTextInfo(const std::string& name, const std::optional<std::string>& body) {
    if (!textWrite) return;
    const bool hasArg = body && !body->empty();
    if (name == "setFontSize") {
        // Without a size the operation is the writer's default size.
        if (!hasArg) {
            textWrite->setDefaultFontSize();
            return;
        }
        auto size = ScriptValue::leadingInt(*body);
        if (size && *size > 0) textWrite->setFontSize(*size);
        else trace("talk: setFontSize without a usable size; passed over");
    } else if (name == "setDefaultFontSize") {
        textWrite->setDefaultFontSize();
    } else {
        trace("talk: unknown text format operation \"" + name + "\"; passed over");
    }
}

// --- frame work -----------------------------------------------------------

void TalkManager::play_loop() {
    std::weak_ptr<bool> alive = alive_;
    if (textWrite) textWrite->writeLoop();
    if (fadeController) fadeController->play_loop();
    if (!alive.lock()) return;
    if (backgroundController) backgroundController->play_loop();
    if (!alive.lock()) return;

    if (tapDelay_ && ++tapDelayCount_ >= TAP_DELAY_FRAMES) tapDelay_ = false;

    if (markerArmed_ && !(textWrite && textWrite->isStart())) {
        if (auto* m = marker()) m->visible = true;
        markerArmed_ = false;
    }

    if (skipping_) {
        if (++skipCount_ > SKIP_INTERVAL) {
            skipCount_ = 0;
            int r = shouldNextTalk();
            if (!alive.lock()) return;
            if (endedWhileSkipping_) {
                skipping_ = false;
                endedWhileSkipping_ = false;
                if (skipViewController) {
                    skipViewController->cancelFunc = nullptr;
                    skipViewController->closeSkipView();
                }
                auto fn = std::move(finishSkipTalkFunc);
                finishSkipTalkFunc = nullptr;
                setSkipButtonVisible(false);
                if (fn) fn(r);
                if (!alive.lock()) return;
            }
        }
    }

    if (waiting_) {
        if (waitCount_ > waitLength_) {
            waiting_ = false;
            waitCount_ = 0;
            resume();
        } else {
            ++waitCount_;
        }
    }
}

// --- line display ---------------------------------------------------------

void TalkManager::setNameString(const std::string& nameString) {
    if (nameText_) {
        pf::TextFormat f = nameText_->defaultTextFormat();
        int i = nameIndex(nameString);
        f.color = i >= 0 ? parseHex(Pro::nameColor[static_cast<std::size_t>(i)]) : 0x999999;
        nameText_->setDefaultTextFormat(f);
        nameText_->setText(nameString);
    }
    lastName_ = nameString;
}

void TalkManager::setBodyString(const std::string& bodyString) {
    if (textWrite) {
        textWrite->clearText();
        textWrite->addText(bodyString);
        textWrite->writeStart();
    }
    markerArmed_ = true;
    tapDelay_ = true;
    tapDelayCount_ = 0;
    lastLine_ = bodyString;
}

void TalkManager::clearBodyAndNameText() {
    if (nameText_) nameText_->setText("");
    if (textWrite) textWrite->clearText();
    markerArmed_ = false;
    if (auto* m = marker()) m->visible = false;
}

pf::DisplayObject* TalkManager::marker() const {
    return talkAriaAnime ? talkAriaAnime->find("talkAria.kamaboko") : nullptr;
}

// --- room-start choice ----------------------------------------------------

bool TalkManager::checkAssignTalkObject(const Json* object) {
    TalkList list(object);
    if (list.empty()) return false;
    TalkRecord first = list.at(0);
    if (!first.isRecord()) return false;
    const std::string name = first.name();
    if (name == "checkTrueRoot") {
        const int trueRoot = services_.foManager ? services_.foManager->getTrueRoot() : 0;
        auto n = first.bodyInt();
        if (n && *n > trueRoot && trueRoot > 0) {
            const Json* alt = first.other(1);
            if (!alt || !alt->is_array()) {
                trace("talk: checkTrueRoot has no talk at Other[1]");
                return false;
            }
            setTextObject(alt);
            return true;
        }
        return false;
    }
    if (name != "assignTalkObject") {
        setTextObject(object);
        return true;
    }
    const int event = services_.foManager ? services_.foManager->getDayEvent() : 0;
    TalkList::Branch b = list.select(0, event);
    if (!b.matched || !b.list || !b.list->is_array()) return false;
    setTextObject(b.list);
    return true;
}

// --- skip -----------------------------------------------------------------

void TalkManager::toggleSkip() {
    if (skipping_) cancelSkip();
    else startSkip();
}

void TalkManager::startSkip() {
    skipping_ = true;
    skipCount_ = 0;
    endedWhileSkipping_ = false;
    if (skipViewController) {
        skipViewController->showSkipView();
        skipViewController->cancelFunc = guarded(alive_, [this] { cancelSkip(); });
    }
}

void TalkManager::cancelSkip() {
    // Only a running skip has its popup on the stack; popping otherwise would close
    // whatever view the scene has on top.
    if (!skipping_) return;
    skipping_ = false;
    endedWhileSkipping_ = false;
    finishSkipTalkFunc = nullptr;
    if (skipViewController) {
        skipViewController->cancelFunc = nullptr;
        skipViewController->closeSkipView();
    }
}

void TalkManager::setSkipButtonVisible(bool v) {
    if (skipButtonController && skipButtonController->clip()) skipButtonController->clip()->visible = v;
}

void TalkManager::setTalkAriaVisible(bool v) {
    if (talkAriaAnime) talkAriaAnime->visible = v;
}

// Fade commands call this after starting their fade, which has raised its overlay: the skip
// popup goes above it, so its cancel button can still be tapped.
void TalkManager::foregroundSkip() {
    if (skipViewController) skipViewController->foreground();
}

// --- sharing --------------------------------------------------------------

void TalkManager::tweetLine() {
    int index = nameText_ ? nameIndex(nameText_->text()) : -1;
    if (index < 0 || index > 6) index = 0;
    if (manufacturer().find("Android") != std::string::npos) index = 0;
    pf::BitmapDataPtr picture;
    const std::string cls = "SNSImage" + std::to_string(index);
    if (const pf::Library* lib = library()) {
        try {
            picture = lib->bitmapData(cls);
        } catch (const std::exception& e) {
            trace(std::string("talk: no share picture: ") + e.what());
        }
    } else {
        trace("talk: no library for \"" + cls + "\"");
    }
    const std::string message =
        lastName_ + std::string(Pro::tweetKakko1) + lastLine_ + std::string(Pro::tweetKakko2);
    if (services_.sendForImage) services_.sendForImage(message, picture);
    else trace("talk: no share front end; line not shared");
}

// --- helpers --------------------------------------------------------------

// Only services handed in are used; a missing one is absent (its users say so).
const pf::Library* TalkManager::library() const { return services_.library; }

std::string TalkManager::manufacturer() const { return services_.manufacturer; }

int TalkManager::intArg(const std::string& arg) { return ScriptValue::toInt(ScriptValue::leadingInt(arg)); }

void TalkManager::resume() {
    isEnabled = true;
    innerStep();
}

void TalkManager::resumeWithTalkAria() {
    setTalkAriaVisible(true);
    resume();
}

bool TalkManager::hasPresenter(const void* presenter, const char* command, const char* what) const {
    if (presenter) return true;
    trace(std::string("talk: ") + command + " without " + what);
    return false;
}

pf::DisplayObjectPtr TalkManager::makeInstance(const std::string& className) const {
    const pf::Library* lib = library();
    if (!lib) {
        trace("talk: no library for \"" + className + "\"");
        return nullptr;
    }
    try {
        return lib->create(className);
    } catch (const std::exception& e) {
        trace(std::string("talk: ") + e.what());
        return nullptr;
    }
}

std::vector<int> TalkManager::intArgs(const std::string& arg, std::size_t count) {
    std::vector<int> out;
    for (auto piece : ScriptValue::splitArgs(arg)) out.push_back(ScriptValue::toInt(ScriptValue::leadingInt(piece)));
    if (out.size() < count) out.resize(count, 0);
    return out;
}
