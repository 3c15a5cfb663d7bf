#include "meeting/GiwakuController.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "system/AnimationController.hpp"
#include "system/SoundMaster.hpp"

namespace {

pf::MovieClip* clipAt(pf::MovieClip* root, const char* path) {
    return root ? dynamic_cast<pf::MovieClip*>(root->find(path)) : nullptr;
}

// Effects sit under the scene's seven top layers (bands, header, popups, fade...).
void underTopLayers(pf::MovieClip* effect) {
    if (!effect || !effect->parent()) return;
    auto* parent = effect->parent();
    // With 40 children the effect goes to index 32, which leaves 33 to 39, seven layers, above it.
    // With fewer than eight children it goes to the bottom.
    parent->setChildIndex(effect, std::max(0, parent->numChildren() - 8));
}

}  // namespace

GiwakuController::GiwakuController(pf::MovieClip* giwakuMC, pf::MovieClip* giwakuUpAnime,
                                   pf::MovieClip* giwakuDownAnime, int dayCount, const pf::Library* library,
                                   SoundMaster* soundMaster)
    : upAnime_(giwakuUpAnime), downAnime_(giwakuDownAnime), library_(library), soundMaster_(soundMaster) {
    giwakuMeter = giwakuMC;
    meterWait_ = std::make_unique<AnimationController>(nullptr, giwakuMC);
    upWait_ = std::make_unique<AnimationController>(nullptr, giwakuUpAnime);
    downWait_ = std::make_unique<AnimationController>(nullptr, giwakuDownAnime);
    blueLightWait_ = std::make_unique<AnimationController>(nullptr, clipAt(giwakuMC, "quakeAnime.blueLight"));
    // A day outside the table starts at 50 instead of reading past its end.
    const bool known = dayCount >= 0 && static_cast<std::size_t>(dayCount) < Pro::giwakuStartValue.size();
    if (!known) pf::trace("meter: no start value for day " + std::to_string(dayCount) + "; 50 is used");
    giwakuValue = known ? Pro::giwakuStartValue[static_cast<std::size_t>(dayCount)] : 50;
    if (auto* t = giwakuMC ? dynamic_cast<pf::TextField*>(giwakuMC->find("percentText")) : nullptr)
        t->setText(std::to_string(giwakuValue) + "%");
}

GiwakuController::~GiwakuController() = default;

// The integer division drops the last digit: 87 gives 80, and only 100 gives 100. Values outside
// the range are clamped first.
int GiwakuController::bandOf(int value) { return std::clamp(value, 0, 100) / 10 * 10; }

// Frames start at 1, so 0 to 19 share frame 1; 20 gives 2 and 100 gives 10.
int GiwakuController::colorFrameOf(int value) { return std::max(1, bandOf(value) / 10); }

// Tested from the top down, so each limit belongs to the higher colour: 60 is already 0xDE39FF, 59
// still 0x88FF39.
std::uint32_t GiwakuController::textColorOf(int value) {
    if (value >= 90) return 0xFF395D;
    if (value >= 60) return 0xDE39FF;
    if (value >= 30) return 0x88FF39;
    return 0x39FFD8;
}

void GiwakuController::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused) {
        for (auto* c : heldClips_) c->play();
        heldClips_.clear();
        return;
    }
    // Only clips that are playing are stopped and remembered, so a clip that was at rest before
    // the pause isn't set going by the resume.
    for (auto* c : {giwakuMeter, clipAt(giwakuMeter, "quakeAnime"), clipAt(giwakuMeter, "quakeAnime.blueLight"),
                    upAnime_, downAnime_}) {
        if (c && c->isPlaying()) {
            c->stop();
            heldClips_.push_back(c);
        }
    }
}

void GiwakuController::play_loop() {
    if (paused_) return;
    meterWait_->play_loop();
    upWait_->play_loop();
    downWait_->play_loop();
    blueLightWait_->play_loop();
}

void GiwakuController::setGiwakuDistance(int value) { giwakuDistance = value; }

// Only a step above zero counts as a miss; zero takes the lowering branch. The value and its
// display change at once, while finishFunc waits for the effect to end.
void GiwakuController::startChangeGiwakuAnime() {
    if (giwakuDistance > 0) {
        meterWait_->startAnimationWithNumber(2);
        if (auto* q = clipAt(giwakuMeter, "quakeAnime")) q->gotoAndPlay(2);
        if (soundMaster_) soundMaster_->playSE("giwakuUp");
        upWait_->finishFunc = [this] { finishChangeGiwakuAnime(); };
        upWait_->startAnimationWithNumber(2);
        ++missCount;
        underTopLayers(upAnime_);
    } else {
        blueLightWait_->startAnimationWithNumber(2);
        if (soundMaster_) soundMaster_->playSE("giwakuDown");
        downWait_->finishFunc = [this] { finishChangeGiwakuAnime(); };
        downWait_->startAnimationWithNumber(2);
        underTopLayers(downAnime_);
    }
    // At 95 a step of 10 ends at 100, and the surplus is lost.
    giwakuValue = std::clamp(giwakuValue + giwakuDistance, 0, 100);
    showValue();
}

void GiwakuController::showValue() {
    const int band = bandOf(giwakuValue);
    if (auto* holder = giwakuMeter ? dynamic_cast<pf::DisplayObjectContainer*>(
                                         giwakuMeter->find("quakeAnime.giwakuLineAnime.lineImage"))
                                   : nullptr) {
        replacePicture(holder, library_, "meter" + std::to_string(band), "meter");
    }
    if (auto* color = clipAt(giwakuMeter, "quakeAnime.giwakuLineAnime.lineColor"))
        color->gotoAndStop(colorFrameOf(giwakuValue));
    if (auto* t = giwakuMeter ? dynamic_cast<pf::TextField*>(giwakuMeter->find("percentText")) : nullptr) {
        pf::TextFormat f = t->defaultTextFormat();
        f.color = textColorOf(giwakuValue);
        t->setDefaultTextFormat(f);
        t->setText(std::to_string(giwakuValue) + "%");
    }
}

void GiwakuController::finishChangeGiwakuAnime() {
    // Moved out and cleared before the call, so it runs once and may itself set a new finishFunc
    // for the next change.
    auto f = std::move(finishFunc);
    finishFunc = nullptr;
    if (f) f();
}
