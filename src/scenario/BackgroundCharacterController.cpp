#include "scenario/BackgroundCharacterController.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/SceneKit.hpp"
#include "system/AnimationController.hpp"

namespace {
constexpr int kSlots = 3;
constexpr int kCharacters = 8;

pf::DisplayObjectContainer* slotOf(pf::MovieClip* charas, int slotNo) {
    if (!charas) return nullptr;
    return charas->findAs<pf::DisplayObjectContainer>("charaAnime.chara" + std::to_string(slotNo));
}
}  // namespace

BackgroundCharacterController::BackgroundCharacterController(pf::MovieClip* charaAnimeMC, const pf::Library* library)
    : charaAnime(charaAnimeMC),
      anime_(std::make_unique<AnimationController>(nullptr, charaAnimeMC)),
      library_(library) {
    if (!charaAnime) pf::trace("BackgroundCharacterController: no room character clip");
}

// Defined here because the header only declares AnimationController, and unique_ptr needs the
// complete type to delete it.
BackgroundCharacterController::~BackgroundCharacterController() = default;

void BackgroundCharacterController::setBackgroundCharacter(int charaBitNo) {
    const pf::Library* library = library_;
    int count = 0;
    for (int n = 0; n < kCharacters; ++n) {
        if (!(charaBitNo & (1 << n))) continue;
        ++count;
        if (count > kSlots) continue;
        pf::DisplayObjectContainer* slot = slotOf(charaAnime, count);
        if (!slot) continue;
        replacePicture(slot, library, "CharaDef" + std::to_string(n + 1), "BackgroundCharacterController");
    }
    for (int slotNo = count + 1; slotNo <= kSlots; ++slotNo)
        if (pf::DisplayObjectContainer* slot = slotOf(charaAnime, slotNo)) slot->visible = false;
}

void BackgroundCharacterController::startFadeInAnimation() { anime_->startAnimation("fadeInRoomChara"); }

void BackgroundCharacterController::startFadeOutAnimation() { anime_->startAnimation("fadeOutRoomChara"); }

void BackgroundCharacterController::instantHidden() {
    for (int slotNo = 1; slotNo <= 2; ++slotNo)
        if (pf::DisplayObjectContainer* slot = slotOf(charaAnime, slotNo)) slot->removeChildren();
}

void BackgroundCharacterController::visibleCharacter(bool value) {
    if (charaAnime) charaAnime->visible = value;
}

void BackgroundCharacterController::play_loop() { anime_->play_loop(); }
