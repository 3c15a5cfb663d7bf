// The reply choice view: which replies show, taps, the timed countdown and the close.
#include "scenario/SelectController.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/sound/sound.hpp"
#include "platform/text/text_field.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/SoundMaster.hpp"

namespace {

// Passes everything to the running mixer and remembers each play by sound class.
class RecordingMixer : public pf::Mixer {
public:
    // The inner mixer is held by reference and must outlive this object.
    explicit RecordingMixer(pf::Mixer& inner) : inner_(inner) {}
    const char* name() const override { return "recording"; }
    std::shared_ptr<pf::Sound> loadSound(const std::string& c) override { return inner_.loadSound(c); }
    std::shared_ptr<pf::SoundChannel> play(const std::shared_ptr<pf::Sound>& s, double startMs,
                                           double volume) override {
        // The real play comes first so that its channel can be kept. The channel may be null,
        // which sounding() checks for.
        auto ch = inner_.play(s, startMs, volume);
        plays.push_back({s->className(), ch});
        return ch;
    }
    void update() override { inner_.update(); }
    void pauseAll() override { inner_.pauseAll(); }
    void resumeAll() override { inner_.resumeAll(); }
    int activeChannels() const override { return inner_.activeChannels(); }

    // Counts every play recorded so far, finished ones included; sounding() tells whether one is
    // still running.
    int playsOf(const std::string& cls) const {
        int n = 0;
        for (auto& p : plays) n += p.cls == cls;
        return n;
    }
    bool sounding(const std::string& cls) const {
        for (auto& p : plays)
            if (p.cls == cls && p.channel && p.channel->playing()) return true;
        return false;
    }

    struct Play {
        std::string cls;
        std::shared_ptr<pf::SoundChannel> channel;
    };
    std::vector<Play> plays;

private:
    pf::Mixer& inner_;
};

class SelectControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<pf::Sprite>();
        scene->name = "scene";
        h.stage().addChild(scene);
        talk = std::make_shared<pf::MovieClip>();
        talk->name = "talkAria";
        auto pad = std::make_shared<pf::Shape>();
        // The talk clip is otherwise empty; this rectangle, from y 700 to 900, gives taps
        // something to hit.
        pad->fillRect({0, 700, 640, 200}, 0x333333);
        talk->addChild(pad);
        scene->addChild(talk);
        // The listener is added through the click manager, not on the clip itself, so that the
        // controller's lock on the talk area applies to it as well.
        clicks.addEventListener(talk.get(), [this](pf::Event&) { ++talkTaps; });
        view = h.runtime().library().createAs<pf::MovieClip>("SelectView");
        view->name = "selectView";
        // Starts hidden, so a visible view later proves that startShowSelectView showed it.
        view->visible = false;
        scene->addChild(view);
        ctl = std::make_unique<SelectController>(view.get(), talk.get(), clicks, &sound);
        ctl->finishAnimationFunc = [this](const std::string& no) { answers.push_back(no); };
        // The controller has no frame listener of its own in this setup; the scene's ENTER_FRAME
        // drives play_loop once per step.
        scene->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { ctl->play_loop(); });
    }

    pf::MovieClip* choice(int no) { return view->findAs<pf::MovieClip>("select" + std::to_string(no) + ".aSelect"); }
    bool tapChoice(int no) { return h.tap("scene.selectView.select" + std::to_string(no) + ".aSelect"); }
    pf::DisplayObject* mask() { return view->find("timeLimit.timerMask"); }
    // The choice's resting lightness as its colour transform shows it (0 full, -0.5 greyed).
    double lightness(int no) { return choice(no)->colorTransform.redMultiplier - 1; }
    void openAndWait(const std::vector<std::string>& labels, bool timed) {
        ctl->startShowSelectView(labels, timed);
        ASSERT_TRUE(h.stepUntil([&] { return !view->isPlaying() && view->currentFrame() == 35; }, 100));
        h.step();  // the frame whose play_loop sees the opening ended
    }

    // Order matters here: the mixer wraps the harness's mixer and the sound master takes that
    // wrapper. Members are built from top to bottom and destroyed in reverse, so each one outlives
    // those that refer to it.
    vt::Harness h;
    RecordingMixer mixer{h.runtime().mixer()};
    SoundMaster sound{mixer, [] { return 0; }};
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> scene;
    std::shared_ptr<pf::MovieClip> talk, view;
    std::unique_ptr<SelectController> ctl;
    std::vector<std::string> answers;
    int talkTaps = 0;
};

struct LabelCase {
    // Entry 0 belongs to no reply: choice i shows labels[i], while its flag is shown[i - 1].
    std::vector<std::string> labels;
    std::vector<bool> shown;  // choices 1 to 3
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LabelCase. Failures then list the labels instead of raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) {
    for (std::size_t i = 0; i < c.labels.size(); ++i) *os << (i ? "," : "") << c.labels[i];
}

class SelectLabels : public SelectControllerTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(SelectLabels, ShowsEntriesOneToThreeOnly) {
    const LabelCase& c = GetParam();
    ctl->startShowSelectView(c.labels, false);
    EXPECT_TRUE(view->visible);
    // No step has run yet, so the call itself must have moved the view to frame 2.
    EXPECT_EQ(view->currentFrame(), 2);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // A choice may be hidden through its holder or on its own; either one counts as not shown.
        EXPECT_EQ(choice(i)->parent()->visible && choice(i)->visible, c.shown[i - 1]);
        if (!c.shown[i - 1]) continue;
        auto* text = choice(i)->findAs<pf::TextField>("selectImage.textBody");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.labels[i]);
    }
}

// The fifth label of the longest list has no choice to go to. Test names come from the label
// count, so two lists of equal length would clash.
INSTANTIATE_TEST_SUITE_P(
    Lists, SelectLabels,
    ::testing::Values(LabelCase{{"-"}, {false, false, false}}, LabelCase{{"-", "Yes"}, {true, false, false}},
                      LabelCase{{"-", "Yes", "No"}, {true, true, false}},
                      LabelCase{{"-", "Yes", "No", "Maybe"}, {true, true, true}},
                      LabelCase{{"-", "Yes", "No", "Maybe", "Never"}, {true, true, true}}),
    [](const auto& info) { return "Labels" + std::to_string(info.param.labels.size()); });

// Open, the three choices and the timer bar stand apart inside the view's shade, the last with
// shade to spare below it: on a tall phone the meeting background shows between the shade and
// the lowered talk area, and a choice flush on that edge would look cut off.
TEST_F(SelectControllerTest, ChoicesAndTimerBarStandApartInsideTheShade) {
    openAndWait({"0", "a", "b", "c"}, true);
    const pf::Rect shade = view->getChildAt(0)->getBounds(scene.get()), bar = view->find("timeLimit")->getBounds(scene.get());
    pf::Rect above = bar;
    for (int no = 1; no <= 3; ++no) {
        const pf::Rect r = choice(no)->getBounds(scene.get());
        EXPECT_GE(r.y, above.bottom()) << no;
        above = r;
    }
    EXPECT_LE(above.bottom() + 12, shade.bottom());
}

TEST_F(SelectControllerTest, TapDuringOpeningIsIgnoredAndTapAfterItAnswers) {
    ctl->startShowSelectView({"-", "Yes", "No", "Maybe"}, false);
    // Not ready yet, and shown so: greyed as a disabled button is.
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(lightness(i), -0.5) << i;
    ASSERT_TRUE(tapChoice(2));
    EXPECT_FALSE(clicks.recordOf(talk.get())->clickFlg);
    EXPECT_EQ(ctl->selectNo, 1);
    EXPECT_EQ(choice(2)->currentFrame(), 1);

    ASSERT_TRUE(h.stepUntil([&] { return !view->isPlaying(); }, 100));
    h.step();
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(lightness(i), 0) << i;
    ASSERT_TRUE(tapChoice(2));
    EXPECT_EQ(ctl->selectNo, 2);
    EXPECT_EQ(choice(2)->currentLabel(), "moveSelect2");
    EXPECT_EQ(choice(1)->currentLabel(), "moveNoSelect");
    EXPECT_EQ(choice(3)->currentLabel(), "moveNoSelect");
    EXPECT_EQ(mixer.playsOf("DecisionSound"), 1);
    ASSERT_TRUE(tapChoice(1));  // already leaving: no second answer
    EXPECT_EQ(ctl->selectNo, 2);

    ASSERT_TRUE(h.stepUntil([&] { return !answers.empty(); }, 200));
    EXPECT_EQ(answers, std::vector<std::string>{"2"});
    EXPECT_FALSE(view->visible);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(choice(i)->currentFrame(), 1);
    EXPECT_EQ(mixer.playsOf("TimerSound"), 0);
    EXPECT_TRUE(clicks.recordOf(talk.get())->clickFlg);
    ASSERT_TRUE(h.tap("scene.talkAria"));
    EXPECT_EQ(talkTaps, 1);

    // The callback stays set: the next choice reports through it too.
    openAndWait({"-", "Yes"}, false);
    ASSERT_TRUE(tapChoice(1));
    ASSERT_TRUE(h.stepUntil([&] { return answers.size() == 2; }, 200));
    EXPECT_EQ(answers.back(), "1");
}

TEST_F(SelectControllerTest, TimedChoiceRunsOutAtTheStepAfterTheLimit) {
    ctl->startShowSelectView({"-", "Yes", "No"}, true);
    EXPECT_TRUE(view->getChildByName("timeLimit")->visible);
    EXPECT_FALSE(ctl->isCounting());
    ASSERT_TRUE(h.stepUntil([&] { return ctl->isCounting(); }, 100));
    // The opening's end and the first countdown step share one play_loop.
    EXPECT_EQ(ctl->count(), 1);
    EXPECT_TRUE(mixer.sounding("TimerSound"));
    const double width = mask()->width();
    // The bar shows the time left: the mask clips it, and is not drawn itself.
    EXPECT_EQ(view->find("timeLimit.bar")->mask.get(), mask());
    h.step(119);
    EXPECT_EQ(ctl->count(), 120);
    EXPECT_DOUBLE_EQ(mask()->x, width / 2);
    h.step(121);
    EXPECT_EQ(ctl->count(), 241);
    EXPECT_TRUE(ctl->isCounting());
    EXPECT_EQ(view->currentFrame(), 35);

    h.step();  // step 242
    EXPECT_FALSE(ctl->isCounting());
    EXPECT_EQ(ctl->selectNo, 0);
    EXPECT_EQ(view->currentLabel(), "closeSelectView");
    EXPECT_FALSE(mixer.sounding("TimerSound"));
    ASSERT_TRUE(tapChoice(1));  // too late
    EXPECT_EQ(ctl->selectNo, 0);
    EXPECT_DOUBLE_EQ(lightness(1), -0.5);

    ASSERT_TRUE(h.stepUntil([&] { return !answers.empty(); }, 100));
    EXPECT_EQ(answers, std::vector<std::string>{"0"});
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(choice(i)->currentFrame(), 1);  // never left
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(lightness(i), 0) << i;
    EXPECT_DOUBLE_EQ(mask()->x, 0);
    EXPECT_EQ(ctl->count(), 0);
}

TEST_F(SelectControllerTest, TapOnTimedChoiceStopsTheCountdown) {
    openAndWait({"-", "Yes", "No", "Maybe"}, true);
    h.step(10);
    ASSERT_TRUE(tapChoice(3));
    EXPECT_FALSE(ctl->isCounting());
    EXPECT_FALSE(mixer.sounding("TimerSound"));
    ASSERT_TRUE(h.stepUntil([&] { return !answers.empty(); }, 200));
    EXPECT_EQ(answers, std::vector<std::string>{"3"});
    // The mask and count are reset even though the countdown was cut short, so the next timed
    // choice starts with a full bar.
    EXPECT_DOUBLE_EQ(mask()->x, 0);
    EXPECT_EQ(ctl->count(), 0);
}

TEST_F(SelectControllerTest, UntimedChoiceHidesTheBarAndNeverRunsOut) {
    openAndWait({"-", "Yes"}, false);
    EXPECT_FALSE(view->getChildByName("timeLimit")->visible);
    // Well past the 242 steps after which a timed choice runs out.
    h.step(400);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(mixer.playsOf("TimerSound"), 0);
}

TEST_F(SelectControllerTest, UntimedViewWithNoReplyClosesWithZeroInsteadOfHolding) {
    // With only the placeholder entry there is nothing to tap, and without a timer nothing would
    // end the view. It closes by itself with 0, the same answer as a timeout.
    ctl->startShowSelectView({"-"}, false);
    EXPECT_TRUE(h.traces().contains("SelectController: no reply to show"));
    ASSERT_TRUE(h.stepUntil([&] { return !answers.empty(); }, 200));
    EXPECT_EQ(answers, std::vector<std::string>{"0"});
    EXPECT_FALSE(view->visible);
    EXPECT_TRUE(clicks.recordOf(talk.get())->clickFlg);
    EXPECT_EQ(mixer.playsOf("TimerSound"), 0);
}

TEST_F(SelectControllerTest, TapWithAKeyOutsideTheRepliesIsTracedAndIgnored) {
    openAndWait({"-", "Yes", "No"}, false);
    // The reply number comes from the key held by the click manager, not from the clip's name, so
    // choice 2 now reports 7.
    clicks.setKey(choice(2), 7);
    ASSERT_TRUE(tapChoice(2));
    EXPECT_TRUE(h.traces().contains("SelectController: tap with no reply number 7"));
    EXPECT_EQ(ctl->selectNo, 1);
    EXPECT_EQ(choice(2)->currentFrame(), 1);
    // The rejected tap must not start the close either: after 100 steps there is still no answer.
    h.step(100);
    EXPECT_TRUE(answers.empty());
}

}  // namespace
