/*
 * Runs a talk on two portrait slots, sharing one flag, isNextSettingRight, that names the side the
 * next newcomer takes; the current speaker stands on the opposite side. changeCharaInfo is the
 * main entry: it opens the talk through startTalking when isStart is false, otherwise slides a new
 * speaker in and flips the flag, then sets the face. Portraits are created once and move between
 * slots. The animated hide and show methods report their end through finishAnimationFunc.
 */
#include "scenario/CharacterController.hpp"

#include <utility>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/Pro.hpp"
#include "system/AnimationController.hpp"
#include "system/MyUtil.hpp"

namespace {
constexpr const char* kSlotName[2] = {"image", "imageR"};
constexpr bool kLeft = false;
constexpr bool kRight = true;
// Also the highest index used in charas_, which has nine elements, so this must not exceed 8.
constexpr int kLastChara = Pro::MAX_CHAR_COUNT + 1;

// The nameArray position of a character's name: the number itself for 0 to 8, else -1.
int nameIndex(int charaNo) {
    if (charaNo < 0 || charaNo >= static_cast<int>(Pro::nameArray.size())) return -1;
    const auto name = Pro::nameArray[static_cast<std::size_t>(charaNo)];
    // The first equal name wins, so numbers sharing a name would all give the lowest position.
    for (std::size_t i = 0; i < Pro::nameArray.size(); ++i)
        if (Pro::nameArray[i] == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

CharacterController::CharacterController(pf::MovieClip* charaMC, pf::DisplayObjectContainer* parentScene,
                                         const pf::Library& library)
    : charaMC(charaMC), parentScene_(parentScene) {
    if (!charaMC) pf::trace("CharacterController: no portrait clip");
    anime_ = std::make_unique<AnimationController>(parentScene, charaMC);
    // A class that fails to load leaves its entry null and the rest still load; portrait() then
    // returns null for that number.
    for (int n = 1; n <= kLastChara; ++n) {
        const std::string cls = "Chara" + std::to_string(n);
        try {
            charas_[static_cast<std::size_t>(n)] = library.createAs<pf::MovieClip>(cls);
        } catch (const std::exception& e) {
            pf::trace(std::string("CharacterController: ") + e.what());
        }
    }
}

CharacterController::~CharacterController() = default;

pf::MovieClip* CharacterController::portrait(int charaNo) const {
    if (charaNo < 1 || charaNo > kLastChara) return nullptr;
    return charas_[static_cast<std::size_t>(charaNo)].get();
}

void CharacterController::play_loop() { anime_->play_loop(); }

// Does not check charaNo itself: callers pass a number already accepted by portrait() or
// nameIndex(). current_ is updated even if the clip lacks the slot, so expression changes still
// reach the portrait.
void CharacterController::putInto(bool right, int charaNo) {
    const int side = right ? 1 : 0;
    const char* slotName = kSlotName[side];
    const auto& chara = charas_[static_cast<std::size_t>(charaNo)];
    // The portrait may still stand in the other slot; it leaves it now.
    if (current_[1 - side] == chara) current_[1 - side] = nullptr;
    current_[side] = chara;
    auto* slot = charaMC ? charaMC->findAs<pf::DisplayObjectContainer>(slotName) : nullptr;
    if (!slot) {
        pf::trace(std::string("CharacterController: portrait clip has no slot ") + slotName);
        return;
    }
    slot->removeChildren();
    if (chara) slot->addChild(chara);
}

pf::MovieClip* CharacterController::currentOf(bool right) const {
    return current_[right ? 1 : 0].get();
}

void CharacterController::startTalking(int charaNo) {
    if (!portrait(charaNo)) {
        pf::trace("CharacterController: no portrait for character " + std::to_string(charaNo));
        return;
    }
    // isStart stays false here, which changeCharaInfo takes as a failed start.
    if (!charaMC) return;
    MyUtil::meidoChange(charaMC, 0);
    charaMC->visible = true;
    isStart = true;
    lastCharacterNo = charaNo;
    // Played directly, not through the wait: a fade-in reports nothing.
    if (isNextSettingRight) {
        charaMC->gotoAndPlay("fadeInChara");
        putInto(kLeft, charaNo);
    } else {
        charaMC->gotoAndPlay("fadeInCharaR");
        putInto(kRight, charaNo);
    }
}

// Example from the initial state: character 3 goes to `image` with NO_SLIDE; 5 then goes to
// `imageR` with SLIDE_TO_RIGHT and the flag turns false; 3 again goes to `image` with
// SLIDE_TO_LEFT and the flag is true again.
int CharacterController::changeCharaInfo(int charaNo, int imageNo, int mouseNo) {
    int result = NO_SLIDE;
    if (!isStart) {
        startTalking(charaNo);
        if (!isStart) return NO_SLIDE;  // no portrait for that number
    } else {
        if (charaMC) MyUtil::meidoChange(charaMC, 0);
        const int index = nameIndex(charaNo);
        if (index < 0) pf::trace("CharacterController: no character " + std::to_string(charaNo));
        // Number 0, an unknown number or the same speaker moves nothing, yet imageNo and mouseNo
        // below still apply to the portrait shown.
        if (index > 0 && index != lastCharacterNo) {
            if (isNextSettingRight) {
                result = SLIDE_TO_RIGHT;
                anime_->startAnimation("moveLeftChara");
                putInto(kRight, index);
            } else {
                result = SLIDE_TO_LEFT;
                anime_->startAnimation("moveRightChara");
                putInto(kLeft, index);
            }
            isNextSettingRight = !isNextSettingRight;
        }
        if (index > 0) lastCharacterNo = index;
    }
    // Must follow the flip above: the speaker is found opposite the next side, so reading the old
    // flag would change the previous speaker's face.
    if (pf::MovieClip* face = currentOf(isNextSettingRight ? kLeft : kRight)) {
        face->gotoAndStop(imageNo);
        if (auto* mouse = face->findAs<pf::MovieClip>("mouse")) mouse->gotoAndStop(mouseNo);
    }
    return result;
}

void CharacterController::setSpeakerBlack() {
    if (charaMC) MyUtil::meidoChange(charaMC, -0.5);
}

// The fade is chosen for the side the speaker stands on. finishTalk runs before the callback, so
// the clip is already stopped and invisible when finishAnimationFunc is called.
void CharacterController::startHiddenChara() {
    isStart = false;
    anime_->startAnimation(isNextSettingRight ? "fadeOutCharaL" : "fadeOutCharaR");
    anime_->finishFunc = [this] {
        finishTalk();
        finishAnimation();
    };
}

// Unlike finishTalk, leaves the clip's visibility as it is; a pending finishAnimationFunc is not
// called.
void CharacterController::startRapidHiddenChara() {
    isStart = false;
    if (charaMC) charaMC->gotoAndStop("fadeInChara");
}

// Shows a portrait without opening a talk: isStart stays false, so the next changeCharaInfo goes
// through startTalking. Unlike there, the fade runs through anime_ so that its end can be
// reported.
void CharacterController::startShowHiddenChara(int charaNo) {
    isStart = false;
    if (!portrait(charaNo)) {
        pf::trace("CharacterController: no portrait for character " + std::to_string(charaNo));
        return;
    }
    if (isNextSettingRight) {
        anime_->startAnimation("fadeInChara");
        putInto(kLeft, charaNo);
    } else {
        anime_->startAnimation("fadeInCharaR");
        putInto(kRight, charaNo);
    }
    anime_->finishFunc = [this] { finishAnimation(); };
}

// Keeps isNextSettingRight, so the next talk opens on the side where this one ended.
bool CharacterController::finishTalk() {
    isStart = false;
    if (charaMC) {
        charaMC->gotoAndStop(2);
        charaMC->visible = false;
    }
    return isNextSettingRight;
}

void CharacterController::showEffect(int /*effectNo*/) {}

void CharacterController::finishAnimation() {
    // Cleared before the call: the callback may set the next one.
    auto fn = std::move(finishAnimationFunc);
    finishAnimationFunc = nullptr;
    if (fn) fn();
}
