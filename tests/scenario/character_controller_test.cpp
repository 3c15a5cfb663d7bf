// Talk portraits: which slot a speaker lands in, slides, faces, dimming and the hide/show ends.
#include "scenario/CharacterController.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "support/harness/harness.hpp"

namespace {

// Puts the portrait clip in a scene on the harness stage and gives the controller raw pointers to
// both. The controller is declared last and so destroyed first, while the clip, the scene and the
// library still exist.
class CharacterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<pf::Sprite>();
        h.stage().addChild(scene);
        clip = h.runtime().library().createAs<pf::MovieClip>("CharaAnime");
        scene->addChild(clip);
        ctl = std::make_unique<CharacterController>(clip.get(), scene.get(), h.runtime().library());
        // Ties the controller to the frame events, so stepping the harness is what drives its
        // play_loop().
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { ctl->play_loop(); });
    }

    // The portrait standing in a slot ("image" or "imageR"), or null.
    pf::DisplayObject* inSlot(const char* slot) {
        auto* s = clip->findAs<pf::DisplayObjectContainer>(slot);
        return s && s->numChildren() > 0 ? s->getChildAt(0) : nullptr;
    }
    // 0 is normal and negative is darker: a multiplier of 0.5 reads as -0.5.
    double lightness() const { return clip->colorTransform.redMultiplier - 1; }
    // Steps until the clip stops, and gives false if it is still playing after 100 steps.
    bool settle() { return h.stepUntil([&] { return !clip->isPlaying(); }, 100); }

    vt::Harness h;
    std::shared_ptr<pf::Sprite> scene;
    std::shared_ptr<pf::MovieClip> clip;
    std::unique_ptr<CharacterController> ctl;
};

// One line of talk and what it must lead to. In the tables below, result is 0 when no slide
// starts, 1 when the speaker comes in at the right slot and 2 when the speaker comes in at the
// left one again.
struct Line {
    int chara;
    int result;
    const char* label;  // the segment the clip plays after the line
    const char* slot;   // where the speaker's face is set
    // Differs from chara when that number has no portrait: after {3, ...} a line of 0 still sets
    // the face of 3.
    int speaker;        // the portrait in that slot
};
struct Dialogue {
    const char* name;
    std::vector<Line> lines;
};

// GoogleTest finds this overload by the argument's type and prints the name in messages instead of
// the raw bytes.
void PrintTo(const Dialogue& c, std::ostream* os) { *os << c.name; }

class Dialogues : public CharacterControllerTest, public ::testing::WithParamInterface<Dialogue> {};

TEST_P(Dialogues, SpeakersAlternateBetweenTheSlots) {
    int n = 0;
    for (const Line& line : GetParam().lines) {
        SCOPED_TRACE("line " + std::to_string(++n));
        // The 3 ends up as the portrait's frame and the 2 as the frame of its "mouse" clip, as
        // checked below.
        EXPECT_EQ(ctl->changeCharaInfo(line.chara, 3, 2), line.result);
        EXPECT_EQ(clip->currentLabel(), line.label);
        EXPECT_EQ(inSlot(line.slot), ctl->portrait(line.speaker));
        EXPECT_EQ(ctl->portrait(line.speaker)->currentFrame(), 3);
        EXPECT_EQ(ctl->portrait(line.speaker)->findAs<pf::MovieClip>("mouse")->currentFrame(), 2);
        // The fade or slide has to finish before the next line, so each line starts from a clip at
        // rest.
        ASSERT_TRUE(settle());
        ctl->portrait(line.speaker)->gotoAndStop(1);  // so the next line's face is seen to change
    }
}

// A label that repeats means no new segment was started: the same speaker, the player's 0 and
// numbers without a portrait leave the clip where it was. The next different speaker still takes
// the other slot, as 8 does after 3 and 0.
INSTANTIATE_TEST_SUITE_P(
    Talks, Dialogues,
    ::testing::Values(
        Dialogue{"ABAB",
                 {{1, 0, "fadeInChara", "image", 1},
                  {2, 1, "moveLeftChara", "imageR", 2},
                  {1, 2, "moveRightChara", "image", 1},
                  {2, 1, "moveLeftChara", "imageR", 2}}},
        Dialogue{"SameSpeakerOnlyChangesTheFace",
                 {{4, 0, "fadeInChara", "image", 4}, {4, 0, "fadeInChara", "image", 4}}},
        Dialogue{"PlayerLineKeepsTheSpeaker",
                 {{3, 0, "fadeInChara", "image", 3},
                  {0, 0, "fadeInChara", "image", 3},
                  {8, 1, "moveLeftChara", "imageR", 8}}},
        Dialogue{"NumbersWithoutANameKeepTheSpeaker",
                 {{5, 0, "fadeInChara", "image", 5},
                  {9, 0, "fadeInChara", "image", 5},
                  {-1, 0, "fadeInChara", "image", 5},
                  {6, 1, "moveLeftChara", "imageR", 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharacterControllerTest, DimmedSpeakerIsRestoredByTheNextLine) {
    ctl->startTalking(1);
    ctl->setSpeakerBlack();
    EXPECT_DOUBLE_EQ(lightness(), -0.5);
    // A line by the player, who has no portrait, is enough to restore the brightness.
    ctl->changeCharaInfo(0, 1, 1);
    EXPECT_DOUBLE_EQ(lightness(), 0);
    ctl->setSpeakerBlack();
    // The talk ends while dimmed, and the darkness must not carry over to the next speaker.
    ctl->finishTalk();
    ctl->startTalking(2);
    EXPECT_DOUBLE_EQ(lightness(), 0);
}

TEST_F(CharacterControllerTest, TalkEndedOnTheRightSlotStartsTheNextThere) {
    ctl->changeCharaInfo(1, 1, 1);
    ctl->changeCharaInfo(2, 1, 1);
    EXPECT_FALSE(ctl->finishTalk());
    EXPECT_FALSE(clip->visible);
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_FALSE(ctl->isStart);

    // The last speaker stood on the right, so the new talk fades in there with the R segment. It
    // returns 0, since it opens a talk and nobody slides.
    EXPECT_EQ(ctl->changeCharaInfo(3, 4, 1), 0);
    EXPECT_TRUE(clip->visible);
    EXPECT_EQ(clip->currentLabel(), "fadeInCharaR");
    EXPECT_EQ(inSlot("imageR"), ctl->portrait(3));
    EXPECT_EQ(ctl->portrait(3)->currentFrame(), 4);
}

TEST_F(CharacterControllerTest, HideFadesOutThenEndsTheTalkAndCallsBackOnce) {
    ctl->changeCharaInfo(1, 1, 1);
    ASSERT_TRUE(settle());
    ctl->startHiddenChara();
    int calls = 0;
    bool fieldClearedFirst = false;
    ctl->finishAnimationFunc = [&] {
        ++calls;
        // The field must already be empty when the callback runs. Clearing it afterwards would
        // wipe out the new callback that the next statement stores.
        fieldClearedFirst = !ctl->finishAnimationFunc;
        ctl->finishAnimationFunc = [&] { calls += 100; };  // for a later animation
    };
    EXPECT_EQ(clip->currentLabel(), "fadeOutCharaL");
    EXPECT_FALSE(ctl->isStart);
    ASSERT_TRUE(h.stepUntil([&] { return calls > 0; }, 100));
    EXPECT_TRUE(fieldClearedFirst);
    EXPECT_FALSE(clip->visible);
    EXPECT_EQ(clip->currentFrame(), 2);
    h.step(30);
    // The callback stored from inside belongs to a later animation. If this same ending ran it
    // too, the count would be 101.
    EXPECT_EQ(calls, 1);
}

TEST_F(CharacterControllerTest, RevealWithoutSpeakingThenTheNextLineFadesInAgain) {
    ctl->startShowHiddenChara(7);
    int calls = 0;
    ctl->finishAnimationFunc = [&] { ++calls; };
    EXPECT_EQ(clip->currentLabel(), "fadeInChara");
    EXPECT_EQ(inSlot("image"), ctl->portrait(7));
    ASSERT_TRUE(h.stepUntil([&] { return calls > 0; }, 100));
    h.step(10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ctl->isStart);
    // Revealing a portrait does not start a talk, so this counts as a first line: 0, with a fade
    // into the left slot in place of 7.
    EXPECT_EQ(ctl->changeCharaInfo(2, 1, 1), 0);
    EXPECT_EQ(clip->currentLabel(), "fadeInChara");
    EXPECT_EQ(inSlot("image"), ctl->portrait(2));
}

TEST_F(CharacterControllerTest, NumbersWithoutAPortraitAreTracedAndDoNothing) {
    // Portraits run from 1 to 8, so 0 and 9 lie just outside either end.
    for (int bad : {-1, 0, 9, 1000}) {
        SCOPED_TRACE(bad);
        // Cleared on each pass, so the trace found below comes from this number and not from the
        // one before.
        h.traces().clear();
        const int frame = clip->currentFrame();
        int calls = 0;
        ctl->startShowHiddenChara(bad);
        ctl->finishAnimationFunc = [&] { ++calls; };
        EXPECT_TRUE(h.traces().contains("no portrait for character " + std::to_string(bad)));
        ctl->startTalking(bad);
        EXPECT_FALSE(ctl->isStart);
        EXPECT_EQ(ctl->changeCharaInfo(bad, 1, 1), 0);
        EXPECT_FALSE(ctl->isStart);
        h.step(20);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(clip->currentFrame(), frame);
        // The callback refers to calls, which ends with this pass, so it is removed before it
        // could be run later.
        ctl->finishAnimationFunc = nullptr;
    }
}

TEST_F(CharacterControllerTest, RapidHideStopsAtOnceWithoutCallback) {
    ctl->changeCharaInfo(1, 1, 1);
    int calls = 0;
    ctl->startRapidHiddenChara();
    // Set after the hide, as in the fading case, but here no animation is left that could end and
    // call it.
    ctl->finishAnimationFunc = [&] { ++calls; };
    EXPECT_FALSE(ctl->isStart);
    EXPECT_EQ(clip->currentFrameLabel(), "fadeInChara");
    EXPECT_FALSE(clip->isPlaying());
    h.step(20);
    EXPECT_EQ(calls, 0);
}

}  // namespace
