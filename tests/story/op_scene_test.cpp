// The opening on a fixture talk: taps wait for the talk area's entry, the first line comes
// without a tap, the end hands over to the tutorial room, and an album replay returns to the
// scene it was started from with the save left as it was.
#include <gtest/gtest.h>

#include "scenario/TalkManager.hpp"
#include "story/OPScene.hpp"
#include "story_rig.hpp"

namespace {

using story_test::Rig;

std::map<std::string, std::string> fixture() {
    return {{"OP.txt", R"({"OP": [
        {"ID": "1", "Name": "", "Body": "Snow on the pass.", "Next": ""},
        {"ID": "1", "Name": "Akane", "Body": "Two nights, no classes.", "Next": ""}]})"}};
}

class OPTest : public ::testing::Test {
protected:
    OPTest() : rig(fixture()) { rig.scene<OPScene>("OPScene"); }
    Rig rig;
};

TEST_F(OPTest, FirstLineWithoutATapThenTheTutorialRoom) {
    rig.fo->setDayCount(3);
    rig.pro->roomNo = 7;
    rig.pro->charaBitInRoom = 5;
    OPScene* op = rig.open<OPScene>("OPScene");
    ASSERT_NE(op, nullptr);
    TalkManager& talk = *op->talkManager();
    // No tap yet: the first line came when the talk area's entry stopped.
    ASSERT_TRUE(rig.until([&] { return talk.lastLine() == "Snow on the pass."; }, 60));
    ASSERT_TRUE(rig.read(talk, [&] { return op->finished(); }));
    EXPECT_EQ(rig.fo->getDayCount(), 0);
    EXPECT_EQ(rig.pro->roomNo, 0);
    EXPECT_EQ(rig.pro->charaBitInRoom, 0);
    EXPECT_EQ(rig.sc->currentClass(), "RoomScene");
}

TEST_F(OPTest, AlbumReplayReturnsToTheWaitingScene) {
    rig.fo->setDayCount(3);
    rig.open<pf::DisplayObject>("FloorScene");
    const nlohmann::json before = rig.data;
    rig.sc->addScene("OPScene");
    ASSERT_TRUE(rig.until([&] { return !rig.sc->changing() && rig.sc->currentClass() == "OPScene" && rig.sc->started(); }, 400));
    auto* op = dynamic_cast<OPScene*>(rig.sc->currentScene());
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(rig.until([&] { return op->talkManager()->isEnabled; }, 60));
    ASSERT_TRUE(rig.read(*op->talkManager(), [&] { return op->finished(); }));
    ASSERT_TRUE(rig.until([&] { return !rig.sc->changing(); }, 400));
    EXPECT_EQ(rig.sc->currentClass(), "FloorScene");
    EXPECT_EQ(rig.fo->getDayCount(), 3);
    // Its lines stay out of the player's talk log: the save is as it was.
    EXPECT_EQ(rig.data, before);
}

TEST(OPScript, AnOpeningWithoutItsTalkGoesStraightToTheRoom) {
    Rig rig(std::map<std::string, std::string>{{"OP.txt", "{}"}});
    rig.scene<OPScene>("OPScene");
    rig.open<OPScene>("OPScene");
    EXPECT_TRUE(rig.h.traces().contains("OPScene: the opening script has no OP talk"));
    EXPECT_EQ(rig.sc->currentClass(), "RoomScene");
}

}  // namespace
