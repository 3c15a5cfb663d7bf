// The header bar and the talk log in a day-1 room: the day and title frames, and the log
// panel built from the saved log, opened at its end.
#include <gtest/gtest.h>

#include "platform/text/text_field.hpp"
#include "scenario/Pro.hpp"
#include "story/HeaderManager.hpp"
#include "story/RoomScene.hpp"
#include "story_rig.hpp"
#include "support/player/sight.hpp"
#include "system/MyScroll.hpp"

namespace {

using story_test::Rig;

// Holds data for day 1 only, with a single room that has no characters, so tests open the scene on
// day 1 in room 0.
std::map<std::string, std::string> fixture() {
    return {{"Day1.txt", R"({"Room": [{"Item": [[]], "Chara": []}], "EventList": ["", "x"]})"},
            {"ItemList.txt", R"({"Detail": [[{}], [{}]], "Room": [[{}], [{"1": 0}]]})"}};
}

// The constructor registers the room scene with the rig, and enter() sets the day and room number
// before opening it. clip() gives null when the path leads to nothing or to something other than a
// movie clip, so it is for paths that exist in the open scene.
class HeaderTest : public ::testing::Test {
protected:
    HeaderTest() : rig(fixture()) { rig.scene<RoomScene>("RoomScene"); }
    RoomScene* enter(int day) {
        rig.fo->setDayCount(day);
        rig.pro->roomNo = 0;
        return rig.open<RoomScene>("RoomScene");
    }
    pf::MovieClip* clip(const std::string& p) { return dynamic_cast<pf::MovieClip*>(rig.h.stage().find(rig.path(p))); }
    Rig rig;
};

TEST_F(HeaderTest, TitleShowsTheDayAndTheChapterOnceBegun) {
    RoomScene* room = enter(1);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(clip("headerMC.titleMC.timeMC")->currentFrame(), 1);
    // The room always shows the title.
    EXPECT_TRUE(clip("headerMC.titleMC.titleTextMC")->visible);
    room->header()->setTitleMC(false);
    EXPECT_FALSE(clip("headerMC.titleMC.titleTextMC")->visible);  // chapter 1 not begun
    // With false, the title shows only once the chapter is marked as begun, so the same call is
    // repeated after the saved state changes.
    rig.fo->setStartingChapter(1, 1);
    room->header()->setTitleMC(false);
    EXPECT_TRUE(clip("headerMC.titleMC.titleTextMC")->visible);
}

TEST_F(HeaderTest, DaysWithoutAFrameShowAValidOne) {
    RoomScene* room = enter(1);
    // Days past either end are held to the nearest frame: 0 shows frame 1 and 9 shows frame 7. The
    // day changes after the room is open, so no data for those days is needed.
    for (auto [day, frame] : {std::pair{0, 1}, {9, 7}}) {
        rig.fo->setDayCount(day);
        room->header()->setTitleMC(true);
        EXPECT_EQ(clip("headerMC.titleMC.timeMC")->currentFrame(), frame) << "day " << day;
        EXPECT_EQ(clip("headerMC.titleMC.titleTextMC")->currentFrame(), frame) << "day " << day;
    }
}

TEST_F(HeaderTest, LogOpensAtItsEndWithTheLastFiftyLines) {
    for (int i = 1; i <= 60; ++i) rig.fo->setTalkLog(i % 3 == 0 ? "" : (i % 3 == 1 ? "Akane" : "Nobody"), "line " + std::to_string(i));
    RoomScene* room = enter(1);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(rig.until([&] { return rig.hittable("headerMC.logButton"); }));
    ASSERT_TRUE(rig.tap("headerMC.logButton"));
    LogView* log = room->header()->logView();
    ASSERT_NE(log, nullptr);
    rig.h.step(40);  // the panel fades in
    const std::string all = rig.seenText("logAnime.logView.container.logText");
    EXPECT_EQ(all.find("line 10\r"), std::string::npos);  // the 51st from the end is gone
    EXPECT_NE(all.find("line 11\r"), std::string::npos);
    EXPECT_NE(all.find("Akane\rline 13"), std::string::npos);
    EXPECT_NE(all.find("Nobody\rline 14"), std::string::npos);  // an unknown speaker still shows
    EXPECT_NE(all.find("\r\rline 15"), std::string::npos);      // narration has no name line
    // The panel springs back onto its end: the last line stands at the mask's bottom.
    pf::DisplayObject* container = rig.h.stage().find(rig.path("logAnime.logView.container"));
    ASSERT_TRUE(rig.until([&] { return log->myScroll && std::abs(container->y - log->myScroll->MIN_Y) < 2; }, 200));
    rig.h.step(30);
    EXPECT_NEAR(container->y, log->myScroll->MIN_Y, 2);
    EXPECT_LT(log->myScroll->MIN_Y, log->myScroll->MAX_Y);
    if (const char* dir = std::getenv("VELMORA_SHOTS")) rig.h.backend().renderToPng(rig.h.stage(), std::string(dir) + "/talk_log.png");
    // Closing it.
    ASSERT_TRUE(rig.tap("logAnime.logView.closeButton"));
    EXPECT_TRUE(rig.until([&] { return !rig.hittable("logAnime.logView.closeButton"); }, 40));
}

// Every speaker's name reads on the cream log (its own colours, not the talk area's).
TEST_F(HeaderTest, EverySpeakersNameReadsOnTheLog) {
    for (const auto& name : Pro::nameArray) rig.fo->setTalkLog(std::string(name), "A line.");
    RoomScene* room = enter(1);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(rig.until([&] { return rig.hittable("headerMC.logButton"); }));
    ASSERT_TRUE(rig.tap("headerMC.logButton"));
    rig.h.step(40);
    ASSERT_NE(rig.seenText("logAnime.logView.container.logText").find("Tsuru\rA line."), std::string::npos);
    const vt::sight::Frame frame(rig.h.stage());
    for (const vt::sight::Fault& f : vt::sight::readerFaults(frame))
        EXPECT_FALSE(f.kind == "contrast" && f.path.find("logText") != std::string::npos) << f.text;
}

TEST_F(HeaderTest, EmptyLogOpensEmptyAtItsStart) {
    RoomScene* room = enter(1);
    ASSERT_TRUE(rig.until([&] { return rig.hittable("headerMC.logButton"); }));
    ASSERT_TRUE(rig.tap("headerMC.logButton"));
    // Nothing to read: the field itself says it holds nothing.
    auto* text = dynamic_cast<pf::TextField*>(rig.h.stage().find(rig.path("logAnime.logView.container.logText")));
    EXPECT_EQ(text->text(), "");
    // With nothing to scroll, the container must stand exactly at its default position, so no
    // tolerance is allowed here.
    EXPECT_EQ(rig.h.stage().find(rig.path("logAnime.logView.container"))->y, room->header()->logView()->container_def_Y);
}

}  // namespace
