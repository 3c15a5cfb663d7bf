// The final meeting of our story played by taps through hit testing, from a save as a fresh
// game leaves it after perfect days 1 to 5 on the true route: continue on the title, a wrong
// choice with its bad end on top and the way back (the meeting's music again), then the right
// answers through the evidence picker and the debate to the true ending and the title; the
// save on disk at the end. On the window's size and on a tall phone.
// VELMORA_SHOTS=<folder> saves a picture of each screen on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "meeting/ENDScene.hpp"
#include "meeting/MeetingKit.hpp"
#include "meeting/TrueEndScene.hpp"
#include "meeting/VSController.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/TalkManager.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"
#include "system/SoundMaster.hpp"
#include "system/SoundManager.hpp"

namespace {

using nlohmann::json;

struct Screen {
    const char* name;
    const char* device;
    int width, height;
};

class FinalMeeting : public ::testing::TestWithParam<Screen> {
protected:
    FinalMeeting() : p(options()) {}
    static vt::HarnessOptions options() {
        vt::HarnessOptions o;
        if (std::string(GetParam().device) != "desktop")
            o.device = pf::DeviceProfile::make(GetParam().device, GetParam().width, GetParam().height);
        return o;
    }
    void shot(const std::string& name) {
        const char* dir = std::getenv("VELMORA_SHOTS");
        if (!dir) return;
        const Screen& s = GetParam();
        p.savePng(std::filesystem::path(dir) / (name + "_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png"));
    }
    std::string path(const std::string& inScene) const { return p.scenePath() + "." + inScene; }
    pf::DisplayObject* part(const std::string& inScene) { return p.h.stage().find(path(inScene)); }
    bool shownAt(const std::string& inScene, int frame) {
        auto* c = dynamic_cast<pf::MovieClip*>(part(inScene));
        return c && c->visible && c->currentFrame() == frame && !c->isPlaying();
    }
    std::string text(const std::string& inScene) {
        auto* t = dynamic_cast<pf::TextField*>(part(inScene));
        return t ? t->text() : "";
    }
    std::string said() { return text("talkAriaAnime.talkAria.bodyText"); }
    std::string music() { return p.main->soundMaster()->sm->nowBGM; }
    TrueEndScene* meeting() { return dynamic_cast<TrueEndScene*>(p.scenes().currentScene()); }
    // Reads the talk as a player does until the predicate holds.
    bool readUntil(const std::function<bool()>& done) {
        TrueEndScene* m = meeting();
        return m && p.readUntil(*m->talkManager(), done);
    }
    bool says(const std::string& line) {
        return readUntil([&] { return said().find(line) != std::string::npos; });
    }
    void choose(int n) {
        ASSERT_TRUE(readUntil([&] { return shownAt("selectView", 35); }));
        p.h.step(2);  // the view takes taps once its opening has been reported
        ASSERT_TRUE(p.tap("selectView.select" + std::to_string(n)));
        ASSERT_TRUE(p.h.stepUntil([&] { return !shownAt("selectView", 35); }, 100));
    }

    // What a fresh game holds after perfect days 1 to 5 with the true route opened: each day
    // cleared with suspicion 0 and no rise, the normal ending seen before, the route's four
    // steps found; the day-5 clear moved the day to 7. Written through the store and launched
    // again from the file.
    void launchOnTheTrueRoute() {
        ASSERT_TRUE(p.waitForScene("TitleScene"));
        MyFileObjectManager& fo = *p.main->foManager();
        fo.setIsReset(false);
        fo.setOP(2);
        for (int d = 1; d <= 5; ++d) {
            fo.setClearChapter(d, true);
            fo.setStartingChapter(d, 1);
            fo.setClearScore(d, 0, 0);
        }
        fo.setHadClear(true);
        fo.setFirstClear(2);
        fo.setTrueRoot(4);
        fo.setEnding(1);
        fo.setEnding(2);
        fo.setDayCount(7);
        p.main->so()->flushNow();
        p.relaunch();
        ASSERT_TRUE(p.waitForScene("TitleScene"));
        ASSERT_TRUE(p.closeOwnAppAdvert());
        auto* title = dynamic_cast<TitleScene*>(p.scenes().currentScene());
        ASSERT_TRUE(p.h.stepUntil([&] { return title->buttonsLive(); }, 100));
    }

    vt::AdvertPlayer p;
};

TEST_P(FinalMeeting, AWrongChoiceEndsOnTopAndComesBackThenTheTruthEndsTheStory) {
    launchOnTheTrueRoute();
    const json before = p.savedOnDisk();
    ASSERT_TRUE(p.tap("titleAnime.continueButton"));
    ASSERT_TRUE(p.waitForScene("TrueEndScene"));
    TrueEndScene* m = meeting();
    EXPECT_EQ(p.main->foManager()->getItemVersion(7, 1), 2);
    ASSERT_TRUE(says("One more meeting. The real one."));
    EXPECT_EQ(music(), "kaigi7");
    ASSERT_TRUE(says("May an old woman join you?"));
    EXPECT_TRUE(m->meetingKit()->chara->isStart) << "Tsuru's portrait shows";

    // Wrong: keep the old story secret. Its bad end comes on top of the waiting meeting.
    ASSERT_TRUE(readUntil([&] { return shownAt("selectView", 35); }));
    shot("final_choice");
    choose(2);
    ASSERT_TRUE(says("Some things should stay hidden."));
    ASSERT_TRUE(readUntil([&] { return p.scenes().currentClass() == "ENDScene"; }));
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    auto* end = dynamic_cast<ENDScene*>(p.scenes().currentScene());
    EXPECT_EQ(p.scenes().getTaikiScene(), static_cast<IFScene*>(m));
    EXPECT_NE(part("badendImage.BadendImage7_1"), nullptr);
    EXPECT_EQ(music(), "badend1");
    ASSERT_TRUE(p.h.stepUntil([&] { return !end->isTextStart && p.hittable(path("tapAria")); }, 2000));
    EXPECT_NE(text("badEndTextAnime.textMC.badEndtext").find("The old story stays buried."), std::string::npos);
    shot("final_bad_end");
    ASSERT_TRUE(p.tap("tapAria"));
    ASSERT_TRUE(p.waitForScene("TrueEndScene"));
    ASSERT_EQ(meeting(), m) << "the same meeting, not a new one";
    EXPECT_EQ(music(), "kaigi7") << "the meeting's music plays again";
    ASSERT_TRUE(p.h.stepUntil([&] { return said().find("Please. I came here to know.") != std::string::npos; }, 200))
        << "the talk went on by itself: " << said();

    // Asked again: tell it.
    choose(1);
    ASSERT_TRUE(says("Thirty years ago, a guest vanished."));

    // Evidence: the guest book in its version 2.
    ASSERT_TRUE(readUntil([&] { return shownAt("showItemAnime", 10); }));
    p.h.step(2);
    shot("final_evidence_list");
    ASSERT_TRUE(p.tapWhenReady("showItemAnime.showItemView.itemList.icon1"));
    EXPECT_EQ(text("showItemAnime.showItemView.itemDetail.titleText"), "Old guest book");
    shot("final_evidence_detail");
    ASSERT_TRUE(p.tap("showItemAnime.showItemView.itemDetail.decideButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return part("showItemView.itemAria.image.Item7_1") && part("showItemView")->visible; }, 60));
    ASSERT_TRUE(says("This guest book. Her name is here."));

    // The child's letter comes up in the talk's own item popup.
    ASSERT_TRUE(readUntil([&] { return p.hittable(path("getItemView.closeButton")); }));
    EXPECT_EQ(text("getItemView.itemTexts.itemTitleText"), "Child's letter");
    ASSERT_TRUE(p.tap("getItemView.closeButton"));
    ASSERT_TRUE(says("My grandmother. That is her name."));

    // The debate: bite "From nothing at all." in its second exchange.
    VSController* vs = m->meetingKit()->vs.get();
    ASSERT_TRUE(readUntil([&] { return vs->vsTextRollCon() && part("vsStart4")->visible && part("biteButton")->visible; }));
    ASSERT_TRUE(p.h.stepUntil([&] { return vs->vsTextRollCon()->getTalkNo() == 2 && p.hittable(path("biteButton")); }, 600));
    p.h.step(30);
    shot("final_debate");
    ASSERT_TRUE(p.tap("biteButton"));
    ASSERT_TRUE(says("Not from nothing. From Tsuru."));
    ASSERT_TRUE(says("Yes. Together."));

    // The final fade: the true ending on top of the meeting, then the title.
    ASSERT_TRUE(readUntil([&] { return p.scenes().currentClass() == "ENDScene"; }));
    ASSERT_TRUE(p.waitForScene("ENDScene"));
    EXPECT_EQ(p.scenes().getTaikiScene(), static_cast<IFScene*>(m));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable(path("tapAria")); }, 200));
    EXPECT_EQ(dynamic_cast<pf::MovieClip*>(part("endingImage"))->currentFrame(), 2);
    shot("final_true_end");
    ASSERT_TRUE(p.tap("tapAria"));
    ASSERT_TRUE(p.waitForScene("TitleScene"));

    // On disk: item 1 of day 7 in its version 2, the seen bad end (day 7's first is entry 19)
    // and nothing else of the progress changed; the day stays 7.
    json after = p.savedOnDisk();
    EXPECT_EQ(after["dayCount"], 7);
    EXPECT_EQ(after["itemVersion"][7]["1"], 2);
    const json& badends = after["badends"];
    ASSERT_TRUE(badends.is_array());
    auto seen = [&](std::size_t i) { return i < badends.size() && badends[i] == true; };
    EXPECT_TRUE(seen(19));
    EXPECT_FALSE(seen(20));
    EXPECT_FALSE(seen(21));
    for (const char* k : {"ending", "clearScores", "clearChapters", "trueRoot", "firstClear", "hadClear", "itemArray2"})
        EXPECT_EQ(after[k], before[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Screens, FinalMeeting,
                         ::testing::Values(Screen{"Window", "desktop", 640, 960}, Screen{"TallPhone", "android", 1080, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
