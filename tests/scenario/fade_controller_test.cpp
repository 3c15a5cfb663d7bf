// The black fade overlay and the room characters.
#include "scenario/FadeController.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/BackgroundCharacterController.hpp"
#include "support/harness/harness.hpp"

namespace {

// The controller gets raw pointers to a clip and a scene that the fixture owns. The overlay starts
// hidden and below a second sprite, so a test can see that starting a fade shows it and moves it
// to the top.
class FadeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<pf::Sprite>();
        h.stage().addChild(scene);
        pop = h.runtime().library().createAs<pf::MovieClip>("FadeInOutPop");
        pop->visible = false;
        scene->addChild(pop);
        scene->addChild(std::make_shared<pf::Sprite>());  // something drawn above it
        fade = std::make_unique<FadeController>(pop.get(), scene.get());
        // Stepping the harness moves the controller on through this listener, so one displayed
        // frame gives one play_loop call.
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { fade->play_loop(); });
    }
    // The tag is fixed here, but the frame is read when the callback runs. A fade-in that ends on
    // frame 38 with the argument RoomBack3 is logged as "end:RoomBack3@38".
    FadeController::FinishFunc record(const std::string& tag) {
        return [this, tag](const std::string& arg) { calls.push_back(tag + ":" + arg + "@" + std::to_string(pop->currentFrame())); };
    }
    bool onTop() const { return scene->getChildIndex(pop.get()) == scene->numChildren() - 1; }

    vt::Harness h;
    std::shared_ptr<pf::Sprite> scene;
    std::shared_ptr<pf::MovieClip> pop;
    // Declared after scene and pop, so it is destroyed before the objects its raw pointers refer
    // to.
    std::unique_ptr<FadeController> fade;
    std::vector<std::string> calls;
};

struct FadeCase {
    const char* name;
    void (FadeController::*start)(FadeController::FinishFunc);
    const char* label;
    int stopFrame;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class Fades : public FadeControllerTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(Fades, SegmentEndsHideTheOverlayAndReportOnce) {
    const FadeCase& c = GetParam();
    (fade.get()->*c.start)(record("end"));
    // Set after the fade has started and still expected in the callback, so the controller has to
    // read it when the segment ends.
    fade->finishArg = "RoomBack3";
    EXPECT_TRUE(pop->visible);
    EXPECT_TRUE(onTop());
    EXPECT_EQ(pop->currentLabel(), c.label);
    // The limit of 400 steps leaves room for the longest segment, which stops at frame 275, and
    // keeps a fade that never ends from hanging the test.
    ASSERT_TRUE(h.stepUntil([&] { return !calls.empty(); }, 400));
    EXPECT_EQ(calls, std::vector<std::string>{"end:RoomBack3@" + std::to_string(c.stopFrame)});
    EXPECT_FALSE(pop->visible);
    EXPECT_STREQ(fade->state().c_str(), FadeController::NO_ANIME);
    fade->play_loop();  // a second call in the same frame
    h.step(5);
    // Neither the extra call nor five more frames may repeat the report, so the finished fade must
    // have dropped its callback or its running state.
    EXPECT_EQ(calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, Fades,
    ::testing::Values(FadeCase{"FadeIn", &FadeController::startFadeInAnime, "fadeInBlack", 38},
                      FadeCase{"FadeOut", &FadeController::startFadeOutAnime, "fadeOutBlack", 73},
                      FadeCase{"LongFadeIn", &FadeController::startLongFadeInAnime, "longFadeInBlack", 162},
                      FadeCase{"FinalFadeIn", &FadeController::startFinalFadeInAnime, "finalFadeInBlack", 275}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FadeControllerTest, CallbackStartingAFadeOutKeepsTheOverlayShown) {
    fade->startFadeInAnime([this](const std::string&) {
        calls.push_back("in");
        fade->startFadeOutAnime(record("out"));
    });
    ASSERT_TRUE(h.stepUntil([&] { return !calls.empty(); }, 100));
    // The overlay has to be hidden before the callback runs. Hiding it afterwards would also hide
    // the fade-out that the callback has just started.
    EXPECT_TRUE(pop->visible);
    EXPECT_EQ(pop->currentLabel(), "fadeOutBlack");
    ASSERT_TRUE(h.stepUntil([&] { return calls.size() == 2; }, 100));
    // Nothing stands between the colon and the @ because this test sets no finishArg.
    EXPECT_EQ(calls.back(), "out:@73");
    EXPECT_FALSE(pop->visible);
}

// The first callback installs a second one while it is itself being called. A controller that
// cleared its stored callback after the call would wipe out the new one, and "second" would never
// be logged.
TEST_F(FadeControllerTest, CallbackStartingAFadeInKeepsItsNewCallback) {
    int first = 0;
    fade->startFadeInAnime([&](const std::string&) {
        ++first;
        fade->startLongFadeInAnime(record("second"));
    });
    fade->finishArg = "BlackBackground";
    ASSERT_TRUE(h.stepUntil([&] { return !calls.empty(); }, 400));
    EXPECT_EQ(first, 1);
    // The argument stays set for a fade whose caller set none.
    EXPECT_EQ(calls, std::vector<std::string>{"second:BlackBackground@162"});
}

// A null callback is allowed: the overlay still hides and the state still returns to NO_ANIME.
TEST_F(FadeControllerTest, EmptyCallbackEndsSilently) {
    fade->startFadeOutAnime(nullptr);
    ASSERT_TRUE(h.stepUntil([&] { return !pop->visible; }, 100));
    EXPECT_STREQ(fade->state().c_str(), FadeController::NO_ANIME);
}

class RoomCharactersTest : public ::testing::Test {
protected:
    void SetUp() override {
        charas = h.runtime().library().createAs<pf::MovieClip>("RoomCharas");
        h.stage().addChild(charas);
        ctl = std::make_unique<BackgroundCharacterController>(charas.get(), &h.runtime().library());
    }
    pf::DisplayObjectContainer* slot(int n) {
        return charas->findAs<pf::DisplayObjectContainer>("charaAnime.chara" + std::to_string(n));
    }
    // "CharaDefN" for a shown slot holding one picture, "-" for a hidden one, "" for an empty one.
    std::string slotText(int n) {
        auto* s = slot(n);
        if (!s->visible) return "-";
        return s->numChildren() == 1 ? s->getChildAt(0)->className : "";
    }
    vt::Harness h;
    std::shared_ptr<pf::MovieClip> charas;
    std::unique_ptr<BackgroundCharacterController> ctl;
};

struct BitsCase {
    int bits;
    std::vector<std::string> slots;
};

void PrintTo(const BitsCase& c, std::ostream* os) { *os << "bits " << c.bits; }

class RoomBits : public RoomCharactersTest, public ::testing::WithParamInterface<BitsCase> {};

// Bit n-1 stands for CharaDefn. The set bits are taken from the lowest up and fill slots 1 to 3,
// and slots left without a character are hidden.
TEST_P(RoomBits, LowestSetBitsTakeTheSlotsInOrder) {
    ctl->setBackgroundCharacter(GetParam().bits);
    EXPECT_EQ((std::vector<std::string>{slotText(1), slotText(2), slotText(3)}), GetParam().slots);
}

// 37 is 1 + 4 + 32, bits 0, 2 and 5, hence characters 1, 3 and 6. 0xFF sets eight bits, but only
// the lowest three find a slot. 0x300 sets bits 8 and 9, which lie past the eight characters and
// are ignored, so only character 2 shows. The number goes into the test name, so it must differ
// from case to case.
INSTANTIATE_TEST_SUITE_P(
    Bits, RoomBits,
    ::testing::Values(BitsCase{37, {"CharaDef1", "CharaDef3", "CharaDef6"}},
                      BitsCase{0, {"-", "-", "-"}},
                      BitsCase{0xFF, {"CharaDef1", "CharaDef2", "CharaDef3"}},
                      BitsCase{128, {"CharaDef8", "-", "-"}},
                      BitsCase{0x300 | 2, {"CharaDef2", "-", "-"}}),
    [](const auto& info) { return "Bits" + std::to_string(info.param.bits); });

// The mask 7 fills all three slots first. The emptied ones read "" and not "-", so they lose their
// picture but stay visible, and the third slot is left untouched.
TEST_F(RoomCharactersTest, InstantHiddenEmptiesTheFirstTwoSlots) {
    ctl->setBackgroundCharacter(7);
    ctl->instantHidden();
    EXPECT_EQ(slotText(1), "");
    EXPECT_EQ(slotText(2), "");
    EXPECT_EQ(slotText(3), "CharaDef3");
}

TEST_F(RoomCharactersTest, FadesPlayTheirSegmentsAndShowingIsSeparate) {
    ctl->startFadeOutAnimation();
    EXPECT_EQ(charas->currentLabel(), "fadeOutRoomChara");
    ctl->startFadeInAnimation();
    EXPECT_EQ(charas->currentLabel(), "fadeInRoomChara");
    ctl->visibleCharacter(false);
    EXPECT_FALSE(charas->visible);
    ctl->visibleCharacter(true);
    EXPECT_TRUE(charas->visible);
}

// A clip without the charaAnime child must be tolerated: both calls return without adding anything
// to it.
TEST(RoomCharactersWithoutSlots, ShowNothing) {
    vt::Harness h;
    auto bare = std::make_shared<pf::MovieClip>();
    BackgroundCharacterController ctl(bare.get());
    ctl.setBackgroundCharacter(37);
    ctl.instantHidden();
    EXPECT_EQ(bare->numChildren(), 0);
}

}  // namespace

namespace {
TEST(ScenarioViewAssets, LoadWithoutComplaint) {
    vt::Harness h;
    // Setting up the harness has already run the loading, so its trace lines are read back here. A
    // line that mentions scenario_views counts as a complaint.
    for (const std::string& line : h.traces().lines()) EXPECT_EQ(line.find("scenario_views"), std::string::npos) << line;
    for (const char* cls : {"SelectView", "CharaAnime", "FadeInOutPop", "RoomCharas", "Chara8", "CharaDef8"})
        EXPECT_TRUE(h.runtime().library().has(cls)) << cls;
}
}  // namespace
