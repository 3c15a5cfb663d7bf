// Plays the road from a fresh storage folder by tapping, as a player with a mouse would:
// launch, title, opening, the tutorial room with both hotspots and the item popup, its
// closing talk, to the day-1 opening. The save is checked after each step, also as the files
// on disk hold it, and a relaunch reads the same values back.
#include <gtest/gtest.h>

#include <filesystem>

#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "story/OPScene.hpp"
#include "story/RoomScene.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"

namespace {

using nlohmann::json;

// Frames of the road land here when VELMORA_SHOTS names a folder (for a person to look at).
void shot(vt::Player& p, const std::string& name) {
    if (const char* dir = std::getenv("VELMORA_SHOTS")) p.savePng(std::filesystem::path(dir) / (name + ".png"));
}

int itemSlot(const json& save, int day, int room, int slot) { return save["itemArray"][day][room][slot].get<int>(); }
int dayItem(const json& save, int day, int item) { return save["itemArray2"][day][item].get<int>(); }

// Reads the talk to where `until` holds; a talk that stops short fails the test.
void readTalk(vt::Player& p, TalkManager& talk, const std::function<bool()>& until, int maxTaps = 120) {
    ASSERT_TRUE(p.readUntil(talk, until, maxTaps)) << "the talk stops at record " << talk.position() << "\n"
                                                   << p.h.dumpTree();
}

class StoryRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(StoryRoad, FromTheTitleToDayOne) {
    vt::HarnessOptions o;
    std::string screen = GetParam();
    if (screen == "1080x1920") o.device = pf::DeviceProfile::make("android", 1080, 1920);
    vt::Player p(o);
    const std::string tag = screen == "1080x1920" ? "_1080" : "";

    // Launch on a fresh folder.
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    EXPECT_TRUE(p.main->pro()->loadedFile);
    EXPECT_TRUE(p.save()["isReset"].get<bool>());
    EXPECT_EQ(p.save()["op"], 0);

    // Only start is shown; taps wait for the intro.
    EXPECT_FALSE(p.hittable("main.TitleScene.titleAnime.continueButton"));
    EXPECT_FALSE(p.hittable("main.TitleScene.titleAnime.resetButton"));
    EXPECT_FALSE(p.hittable("main.TitleScene.titleAnime.selectButton"));
    auto* title = dynamic_cast<TitleScene*>(p.scenes().currentScene());
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(p.tap("titleAnime.startButton"));
    EXPECT_EQ(p.scenes().currentClass(), "TitleScene");
    EXPECT_FALSE(p.scenes().changing());
    ASSERT_TRUE(p.h.stepUntil([&] { return title->buttonsLive(); }, 60));
    shot(p, "title" + tag);

    // Start.
    ASSERT_TRUE(p.tap("titleAnime.startButton"));
    EXPECT_FALSE(p.save()["isReset"].get<bool>());
    EXPECT_FALSE(p.savedOnDisk()["isReset"].get<bool>());

    // The opening, skip hidden on a first game.
    ASSERT_TRUE(p.waitForScene("OPScene"));
    auto* op = dynamic_cast<OPScene*>(p.scenes().currentScene());
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(p.hittable("main.OPScene.skipButton"));
    int lines = 0;
    TalkManager& opTalk = *op->talkManager();
    readTalk(p, opTalk, [&] {
        // A picture of a line written out, a few lines in.
        if (!op->finished() && opTalk.textWrite && !opTalk.textWrite->isStart() && !opTalk.lastLine().empty() &&
            p.hittable("main.OPScene.talkAriaAnime.talkAria.talkAriaBackground") && ++lines == 40) {
            shot(p, "opening" + tag);
            // The opening's picture fills the display, a tall one too: no bare band above or below.
            pf::Stage& st = p.h.stage();
            const pf::Rect back = st.find("main.OPScene.backAnime")->getBounds(&st);
            EXPECT_LE(back.y, -st.designOffsetY()) << tag;
            EXPECT_GE(back.bottom(), st.displayHeight() - st.designOffsetY()) << tag;
        }
        return op->finished();
    }, 120);
    ASSERT_TRUE(p.waitForScene("RoomScene"));
    EXPECT_EQ(p.save()["dayCount"], 0);
    EXPECT_EQ(p.main->pro()->roomNo, 0);
    EXPECT_FALSE(p.savedOnDisk()["talkLog"].empty());

    // The tutorial room with its entry talk.
    auto* room = dynamic_cast<RoomScene*>(p.scenes().currentScene());
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(p.hittable("main.RoomScene.headerMC.logButton"));
    EXPECT_FALSE(p.hittable("main.RoomScene.footer.phoneButton"));
    const std::string spots = "backAnime.image.RoomBack0.itemList.";
    p.h.step(12);
    shot(p, "room_entry" + tag);
    readTalk(p, *room->talkManager(), [&] { return p.hittable("main.RoomScene." + spots + "item1"); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(room->finishTutorial, 0);
    shot(p, "room" + tag);

    // The first hotspot gives the room key.
    ASSERT_TRUE(p.tap(spots + "item1"));
    EXPECT_EQ(room->finishTutorial, 1);
    EXPECT_EQ(room->selectItemNo, 1);
    ASSERT_TRUE(p.h.stepUntil([&] { return room->talkManager()->isEnabled && p.hittable("main.RoomScene.talkAriaAnime.talkAria.talkAriaBackground"); }, 60));
    readTalk(p, *room->talkManager(), [&] { return p.hittable("main.RoomScene.getItemView.closeButton"); });
    shot(p, "get_item" + tag);
    // Saved as the popup opens: slot 1 with bit 2 (its picture leaves the room), new in the day.
    EXPECT_EQ(itemSlot(p.save(), 0, 0, 1), 2);
    EXPECT_EQ(dayItem(p.save(), 0, 1), 6);
    json disk = p.savedOnDisk();
    EXPECT_EQ(itemSlot(disk, 0, 0, 1), 2);
    EXPECT_EQ(dayItem(disk, 0, 1), 6);
    ASSERT_TRUE(p.tap("getItemView.closeButton"));
    ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable("main.RoomScene." + spots + "item2"); }, 120));
    EXPECT_FALSE(p.hittable("main.RoomScene." + spots + "item1"));

    // The second hotspot, then the closing talk starts without a zoom-out.
    ASSERT_TRUE(p.tap(spots + "item2"));
    EXPECT_EQ(room->finishTutorial, 3);
    readTalk(p, *room->talkManager(), [&] { return room->finishTutorial == 7; });
    EXPECT_EQ(p.save()["dayCount"], 0);
    shot(p, "closing_talk" + tag);

    // The end of the closing talk hands over to day 1.
    readTalk(p, *room->talkManager(), [&] { return p.scenes().currentClass() != "RoomScene"; });
    EXPECT_EQ(p.scenes().currentClass(), "StartScene");
    EXPECT_EQ(p.save()["dayCount"], 1);
    EXPECT_EQ(p.save()["op"], 2);
    ASSERT_TRUE(p.waitForScene("StartScene"));
    disk = p.savedOnDisk();
    EXPECT_EQ(disk["dayCount"], 1);
    EXPECT_EQ(disk["op"], 2);

    // The files reload to the same values.
    p.relaunch();
    ASSERT_TRUE(p.waitForScene("TitleScene"));
    EXPECT_EQ(p.save()["dayCount"], 1);
    EXPECT_EQ(p.save()["op"], 2);
    EXPECT_FALSE(p.save()["isReset"].get<bool>());
    EXPECT_EQ(itemSlot(p.save(), 0, 0, 1), 2);
    EXPECT_EQ(p.save()["talkLog"], disk["talkLog"]);
    // A second launch shows continue and start over.
    EXPECT_TRUE(p.h.stepUntil([&] { return p.hittable("main.TitleScene.titleAnime.continueButton"); }, 60));
    EXPECT_TRUE(p.hittable("main.TitleScene.titleAnime.resetButton"));
    EXPECT_FALSE(p.hittable("main.TitleScene.titleAnime.startButton"));
    shot(p, "title_second" + tag);
}

INSTANTIATE_TEST_SUITE_P(Screens, StoryRoad, ::testing::Values("640x960", "1080x1920"),
                         [](const auto& info) { return std::string(info.param[0] == '6' ? "Design" : "Tall"); });

}  // namespace
