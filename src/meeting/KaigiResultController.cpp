#include "meeting/KaigiResultController.hpp"

#include <cmath>

#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "system/AdFacade.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

namespace {
template <class T = pf::DisplayObject>
T* at(pf::MovieClip* root, const char* path) {
    return root ? dynamic_cast<T*>(root->find(path)) : nullptr;
}
}  // namespace

TextNumberRollManager::TextNumberRollManager(pf::TextField* textField, SoundMaster* soundMaster)
    : numberTextField(textField), sound_(soundMaster) {}

void TextNumberRollManager::startNumberRoll(int frames, int goal, int start) {
    if (numberTextField) numberTextField->setText(std::to_string(start));
    goalNumber = goal;
    startNumber = start;
    totalFrame = frames;
    frameCount = 0;
    // A frame count of zero or less skips the division; the next play_loop then finishes the roll
    // at once.
    numberPerFrame = frames > 0 ? double(goal - start) / frames : 0;
    isRolling = true;
    if (sound_) sound_->playSE("numberRoll");
}

void TextNumberRollManager::play_loop() {
    if (!isRolling) return;
    ++frameCount;
    if (frameCount >= totalFrame) {
        if (numberTextField) numberTextField->setText(std::to_string(goalNumber) + "%");
        isRolling = false;
        finishRoll();
    } else if (numberTextField) {
        // Rounding up gives a whole number on each frame: from 0 to 75 in 24 frames the step is
        // 3.125, so frame 1 shows 4% and frame 23 shows 72%. Frame 24 takes the branch above and
        // writes the goal itself.
        numberTextField->setText(std::to_string(static_cast<int>(std::ceil(frameCount * numberPerFrame))) + "%");
    }
}

void TextNumberRollManager::finishRoll() {
    if (sound_) sound_->stopSE("numberRoll");
    // The callback is taken out before it is called, so it can store a new finishFunc or start
    // another roll without losing it here.
    auto f = std::move(finishFunc);
    finishFunc = nullptr;
    if (f) f();
}

KaigiResultController::KaigiResultController(pf::MovieClip* resultAnime, Services services)
    : pop_(resultAnime), s_(std::move(services)) {
    wait_ = std::make_unique<AnimationController>(nullptr, pop_);
    auto* t1 = at<pf::TextField>(pop_, "numberText1");
    auto* t2 = at<pf::TextField>(pop_, "numberText2");
    if (t1) t1->visible = false;
    if (t2) t2->visible = false;
    roll1_ = std::make_unique<TextNumberRollManager>(t1, s_.soundMaster);
    roll2_ = std::make_unique<TextNumberRollManager>(t2, s_.soundMaster);
    // The star row shows only through the mask, which slides to the right.
    if (auto* stars = at(pop_, "stars"); stars && at(pop_, "starMask")) {
        stars->mask = at(pop_, "starMask")->shared_from_this();
    }
    auto* next = at(pop_, "nextButton");
    if (next) {
        next->visible = false;
        next->y += s_.marginY * 2.0 / 3.0;
    }
    if (s_.clickManager) {
        if (next)
            s_.clickManager->addEventListener(next, ClickHandler(pf::ListenerKey{this, "next"}, [this](pf::Event&) { onNext(); }));
        if (auto* tw = at(pop_, "tweetButton"))
            s_.clickManager->addEventListener(tw, ClickHandler(pf::ListenerKey{this, "tweet"}, [this](pf::Event&) { onTweet(); }));
    }
}

KaigiResultController::~KaigiResultController() {
    if (!s_.clickManager) return;
    for (const char* n : {"nextButton", "tweetButton"})
        if (auto* b = at(pop_, n)) s_.clickManager->removeEventListener(b);
}

// Bands are 20 wide and include their upper end: 20 gives 0, 21 gives 1, 150 gives 7 and 199 gives
// 9, while 200 and above gives 10. Zero and negative totals are held at 0, so the result always
// fits the eleven entries of maskPositions.
int KaigiResultController::starsFor(int total) {
    if (total >= 200) return 10;
    const int n = static_cast<int>(std::ceil(total / 20.0)) - 1;
    return n < 0 ? 0 : n;
}

void KaigiResultController::play_loop() {
    wait_->play_loop();
    roll1_->play_loop();
    roll2_->play_loop();
    if (!isStartStar) return;
    auto* mask = at(pop_, "starMask");
    const double goal = maskPositions[static_cast<std::size_t>(starPositionNo)];
    // Counts 0 to 12 slide the mask evenly and 13 ends the move. For position 7 the goal is 378.5,
    // so count 6 puts the mask at 206.2 + 172.3 / 2 = 292.35.
    if (starCount > starCountMax) {
        isStartStar = false;
        if (mask) mask->x = goal;
    } else {
        if (mask) mask->x = maskPositions[0] + (goal - maskPositions[0]) * starCount / starCountMax;
        ++starCount;
    }
}

void KaigiResultController::startShowResultView(int number1, int number2) {
    number1Value = number1;
    number2Value = number2;
    if (auto* tw = at(pop_, "tweetButton")) tw->visible = false;
    // Asked once and kept, so the advert's background here and the advert started in
    // startShowNumber1 follow the same answer.
    sinsaCheck = s_.sinsaCheck && s_.sinsaCheck();
    if (auto* b = at(pop_, "adBack")) b->visible = sinsaCheck;
}

void KaigiResultController::startShowNumber1() {
    if (auto* t = at(pop_, "numberText1")) t->visible = true;
    roll1_->finishFunc = [this] {
        wait_->finishFunc = [this] {
            if (auto* t = at(pop_, "numberText2")) t->visible = true;
            roll2_->finishFunc = [this] {
                wait_->finishFunc = [this] { startStart(); };
                wait_->startAnimation("showNumber2");
            };
            roll2_->startNumberRoll(24, number2Value);
        };
        wait_->startAnimation("showNumber1");
    };
    roll1_->startNumberRoll(24, number1Value);
    if (sinsaCheck && s_.rectangle) s_.rectangle->_start(at(pop_, "ad"));
}

void KaigiResultController::startStart() {
    // The buttons wait for the clip's animation, not for the mask, which play_loop moves on its
    // own count.
    wait_->finishFunc = [this] {
        if (auto* n = at(pop_, "nextButton")) n->visible = true;
        if (auto* t = at(pop_, "tweetButton")) t->visible = true;
        if (s_.soundMaster) s_.soundMaster->playSE("star");
    };
    wait_->startAnimation("startStar");
    starPositionNo = starsFor(Pro::getTotalScore(number2Value, number1Value));
    starCount = 0;
    isStartStar = true;
}

void KaigiResultController::onNext() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    const int day = s_.foManager ? s_.foManager->getDayCount() : 0;
    if (s_.toScene) s_.toScene(day < 7 ? SceneNames::StartScene : SceneNames::TrueEndScene);
}

void KaigiResultController::onTweet() {
    const auto& w = s_.shareWords;
    const std::string msg = w[0] + w[1] + std::to_string(number1Value) + "% " + w[2] + std::to_string(number2Value) + "%";
    if (s_.share) s_.share(msg);
}
