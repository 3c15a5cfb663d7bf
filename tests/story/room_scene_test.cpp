// The room scene on fixture scripts: what it does with each talk result, the item save
// values, the story text, the tutorial's two hotspots and a missing room entry.
#include <gtest/gtest.h>

#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/TalkManager.hpp"
#include "story/RoomScene.hpp"
#include "story_rig.hpp"

namespace {

using namespace TalkResult;
using story_test::Rig;

// Builds a small set of scripts and a room picture in which each hotspot's talk ends in a
// different way, then plays them through the room scene. A test enters the room with enter, keeps
// the result in room, and uses play to tap a hotspot and read its talk until a condition holds.
// The outcome is then read from the save, the shared room state, the display tree or the scene
// manager. room has to be set before spot or play is used, as both go through it. The last tests
// open the scene without these helpers, to see it leave when a script entry or its layout is
// missing.
const char* kLine = R"({"ID": "1", "Name": "Sora", "Body": "A line.", "Next": ""})";
// Joins the parts into JSON text without escaping anything, so a body with a backslash or quote
// must arrive already escaped for JSON.
std::string cmd(const std::string& name, const std::string& body) {
    return R"({"ID": "5", "Name": ")" + name + R"(", "Body": ")" + body + R"(", "Next": "True"})";
}

// Day 1, room 3: one hotspot per way a talk can end.
std::map<std::string, std::string> fixture() {
    // Entry 0 is a plain line that only fills the place before hotspot 1. The numbers at the ends
    // of the next lines are hotspot numbers, which equal the positions in this list.
    std::string items = "[[" + std::string(kLine) + "]";
    items += ",[" + std::string(kLine) + "," + cmd("getItem", "1") + "]";                  // 1
    items += ",[" + std::string(kLine) + "," + cmd("increaseEvent", "2") + "]";            // 2
    items += ",[" + std::string(kLine) + "," + cmd("emptyRoom", "") + "]";                 // 3
    items += ",[" + std::string(kLine) + "," + cmd("getTrueItem", "11") + "]";             // 4
    items += ",[" + std::string(kLine) + "," + cmd("reloadRoom", "") + "]";                // 5
    items += ",[" + std::string(kLine) + "," + cmd("exitRoom", "") + "]";                  // 6
    items += ",[" + std::string(kLine) + "," + std::string(kLine) + "]";                   // 7
    // Four backslashes in the source make two in the JSON text and one after parsing, so the
    // command receives 2, a backslash and t1, not a tab character. The part before it is the item
    // number and the last digit the version.
    items += ",[" + cmd("getItem", "2\\\\t1") + "]";                                        // 8
    items += "]";
    std::string room3 = R"({"Item": )" + items + R"(, "Chara": [[)" + kLine + R"(]], "Selects": []})";
    // The three empty entries put the real room at index 3. Day 1 thus has entries 0 to 3, and
    // room 9 has none.
    std::string rooms = "[{}, {}, {}, " + room3 + "]";
    // The event number indexes EventList, so event 2 gives the text about the drain. In
    // CharaInRoom it is a key within the room's entry: room 3 has 0 for event 1 and 5 for event 2.
    std::string day1 = R"({"Room": )" + rooms +
                       R"(, "EventList": ["", "Look around.", "The drain was blocked."], "CharaInRoom": [{}, {}, {}, {"1": "0", "2": "5"}]})";
    std::string op = R"({"OP": [], "Back": [)" + std::string(kLine) + R"(], "Room": [{"Item": [[], [)" + kLine + "], [" + kLine +
                     R"(]], "Chara": [[)" + kLine + R"(]]}]})";
    // Details are found by day, then item number. Item 2 of day 1 is itself a list, with its text
    // at index 1 for version 1, and the eight empty entries after it put the guest book at number
    // 11.
    std::string itemList = R"({"Detail": [[{}, {"Image": "TestIcon", "Body": "b", "Hidden": "True", "Name": "Key"}],
        [{}, {"Image": "TestIcon", "Body": "Wet pages.", "Hidden": "", "Name": "Pages"},
             [{}, {"Image": "TestIcon", "Body": "v1", "Hidden": "True", "Name": "Note"}],
             {}, {}, {}, {}, {}, {}, {}, {}, {"Image": "TestIcon", "Body": "t", "Hidden": "", "Name": "Guest book"}]],
        "Room": [[{"1": 1}], [{}, {}, {}, {"1": 1, "2": 2}]]})";
    return {{"Day1.txt", day1}, {"OP.txt", op}, {"ItemList.txt", itemList}};
}

// A room picture with eight hotspots.
const char* kPicture = R"({"RoomBack3": {"kind": "sprite", "width": 640, "height": 960, "color": "#d0c0b0", "children": [
  {"name": "itemList", "kind": "clip", "frames": 3, "actions": {"1": ["stop"], "2": ["stop"], "3": ["stop"]}, "children": [
    {"name": "item1", "kind": "clip", "x": 10, "y": 200, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "itemImage1", "kind": "sprite", "x": 10, "y": 150, "width": 40, "height": 40, "color": "#888888"},
    {"name": "item2", "kind": "clip", "x": 170, "y": 200, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "itemImage2", "kind": "sprite", "x": 170, "y": 150, "width": 40, "height": 40, "color": "#888888"},
    {"name": "item3", "kind": "clip", "x": 330, "y": 200, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "item4", "kind": "clip", "x": 490, "y": 200, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "item5", "kind": "clip", "x": 10, "y": 400, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "item6", "kind": "clip", "x": 170, "y": 400, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "item7", "kind": "clip", "x": 330, "y": 400, "width": 140, "height": 90, "color": "#ffffff"},
    {"name": "item8", "kind": "clip", "x": 490, "y": 400, "width": 140, "height": 90, "color": "#ffffff"}]},
  {"name": "charas", "class": "RoomCharas"}]}})";

class RoomTest : public ::testing::Test {
protected:
    explicit RoomTest(std::map<std::string, std::string> files = fixture()) : rig(std::move(files)) {
        EXPECT_TRUE(rig.h.runtime().library().loadText(kPicture, "room test"));
        rig.scene<RoomScene>("RoomScene");
    }
    RoomScene* enter(int day, int room) {
        rig.fo->setDayCount(day);
        rig.pro->roomNo = room;
        rig.pro->charaBitInRoom = 0;
        RoomScene* r = rig.open<RoomScene>("RoomScene");
        EXPECT_NE(r, nullptr);
        return r;
    }
    std::string spot(int k) { return "backAnime.image.RoomBack" + std::to_string(room->roomNo) + ".itemList.item" + std::to_string(k); }
    // Taps hotspot k and reads its talk until `done`.
    void play(int k, const std::function<bool()>& done) {
        ASSERT_TRUE(rig.until([&] { return rig.hittable(spot(k)); }));
        ASSERT_TRUE(rig.tap(spot(k)));
        ASSERT_TRUE(rig.read(*room->talkManager(), done)) << rig.h.dumpTree();
    }
    bool shown(const std::string& p) { return rig.hittable(p); }

    Rig rig;
    RoomScene* room = nullptr;
};

TEST_F(RoomTest, GetItemOpensThePopupAndSavesAtOnce) {
    room = enter(1, 3);
    // Entering the room may already have saved, so only a rise above this count shows that the
    // item itself was written.
    const int before = rig.flushes;
    play(1, [&] { return shown("getItemView.closeButton"); });
    // A plain item with an empty "Hidden": 1 in the slot, 5 in the day, version 0; saved.
    EXPECT_EQ(rig.data["itemArray"][1][3][1], 1);
    EXPECT_EQ(rig.data["itemArray2"][1][1], 5);
    EXPECT_EQ(rig.fo->getItemVersion(1, 1), 0);
    EXPECT_GT(rig.flushes, before);
    EXPECT_EQ(room->selectItemNo, 0);
    ASSERT_TRUE(rig.tap("getItemView.closeButton"));
    // Hotspot 2 is awaited first because hotspot 1 is also out of reach while the popup is open;
    // only once the room takes taps again does its absence mean that it was taken.
    ASSERT_TRUE(rig.until([&] { return shown(spot(2)); }));
    EXPECT_FALSE(shown(spot(1)));                                    // taken
    EXPECT_TRUE(room->roomPicture()->find("itemList.itemImage1")->visible);  // its picture stays
}

TEST_F(RoomTest, TheFirstStepAfterTheZoomActsOnAnEnd) {
    room = enter(1, 3);
    // The list is one item command: its end comes from the scene's own step, no tap.
    ASSERT_TRUE(rig.tap(spot(8)));
    ASSERT_TRUE(rig.until([&] { return shown("getItemView.closeButton"); }));
    // Versioned, with "Hidden": 2 + 8 in the slot, 14 in the day, version 1.
    EXPECT_EQ(rig.data["itemArray"][1][3][8], 10);
    EXPECT_EQ(rig.data["itemArray2"][1][2], 14);
    EXPECT_EQ(rig.fo->getItemVersion(1, 2), 1);
}

TEST_F(RoomTest, NextEventShowsTheStoryText) {
    room = enter(1, 3);
    play(2, [&] { return shown("nextStoryAnime.closeButton"); });
    EXPECT_EQ(rig.fo->getDayEvent(), 2);
    EXPECT_EQ(rig.seenText("nextStoryAnime.detailText"), "The drain was blocked.");
    EXPECT_FALSE(shown("talkAriaAnime.talkAria.talkAriaBackground"));
    ASSERT_TRUE(rig.tap("nextStoryAnime.closeButton"));
    // The close zooms out: the room's hotspots come back, on the new event's layout, and the
    // hotspots registered on the first layout still take taps there.
    ASSERT_TRUE(rig.until([&] { return shown(spot(1)); }));
    auto* layer = dynamic_cast<pf::MovieClip*>(room->roomPicture()->getChildByName("itemList"));
    EXPECT_EQ(layer->currentFrame(), 2);
    ASSERT_TRUE(rig.tap(spot(1)));
    EXPECT_EQ(room->selectItemNo, 1);
}

TEST_F(RoomTest, EmptiedRoomReloadsWithItsCharacters) {
    room = enter(1, 3);
    // The event is raised after entering, so the 5 expected below can only come from looking the
    // characters up again for event 2; enter had set them to 0.
    rig.fo->setDayEvent(2);
    play(3, [&] { return shown("emptyRoomAnime.closeButton"); });
    ASSERT_TRUE(rig.tap("emptyRoomAnime.closeButton"));
    EXPECT_EQ(rig.pro->charaBitInRoom, 5);
    // The class name is RoomScene before and after a reload, so the running change is what proves
    // that one was started.
    EXPECT_TRUE(rig.sc->changing());
    EXPECT_EQ(rig.sc->currentClass(), "RoomScene");
}

TEST_F(RoomTest, TrueItemIsRecordedOutsideTheDayTables) {
    room = enter(1, 3);
    play(4, [&] { return shown("getItemView.closeButton"); });
    // The script names item 11, and it is kept as true item 1. The day's own entry for item 11 has
    // to stay 0.
    EXPECT_EQ(rig.fo->getTrueItem(), 1);
    EXPECT_EQ(rig.fo->getItemInAll(1, 11), 0);
}

// One way for a talk to end: the label used in the test's name, the hotspot that plays it, and the
// scene class that follows, empty when the player stays in the room.
struct ExitCase {
    const char* name;
    int hotspot;
    const char* next;
};
class RoomExitTest : public RoomTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RoomExitTest, TheEndOfTheTalkLeavesOrZoomsOut) {
    room = enter(1, 3);
    const ExitCase& c = GetParam();
    // Stops at either outcome, a scene change or the room taking taps again, so that a wrong
    // ending fails in the checks below instead of running out of time here.
    play(c.hotspot, [&] { return rig.sc->changing() || shown(spot(1)); });
    if (std::string(c.next).empty()) {
        EXPECT_FALSE(rig.sc->changing());
        EXPECT_FALSE(shown("talkAriaAnime.talkAria.talkAriaBackground"));
    } else {
        EXPECT_TRUE(rig.sc->changing());
        // The manager already names the scene being changed to while the change is still running.
        EXPECT_EQ(rig.sc->currentClass(), c.next);
    }
}

// The hotspot numbers are those of the fixture: 5 ends in reloadRoom, 6 in exitRoom, and 7 has two
// lines and no command. The last argument makes each case's label part of its test name.
INSTANTIATE_TEST_SUITE_P(Ends, RoomExitTest,
                         ::testing::Values(ExitCase{"ScriptReload", 5, "RoomScene"}, ExitCase{"ExitRoom", 6, "FloorScene"},
                                           ExitCase{"PlainEnd", 7, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, StoryTextPartSuffix) {
    room = enter(1, 3);
    TalkManager& t = *room->talkManager();
    // The values are single bits, not part numbers: 8 stands for part 3, 2 for part 2 and 1 for
    // part 1. Reading the text sets the value back to 0, so each round has to set it anew.
    for (auto [bit, suffix] : {std::pair{8, " 其3"}, {2, " 其2"}, {1, " 其1"}}) {
        t.lastMultiEventNo = bit;
        EXPECT_EQ(room->storyText(), "Look around." + std::string(suffix));
        EXPECT_EQ(t.lastMultiEventNo, 0);
    }
}

// The story's own texts: the part word of other.txt and the hotspot names of ItemList.txt.
std::map<std::string, std::string> withStoryTexts() {
    auto files = fixture();
    std::string& items = files["ItemList.txt"];
    items.insert(items.rfind('}'), R"(, "Spot": [[], [{}, [], [], ["", "Sewing kit", 5]]])");
    files["other.txt"] = R"({"Sono": " Part "})";
    return files;
}
class RoomStoryTextsTest : public RoomTest {
protected:
    RoomStoryTextsTest() : RoomTest(withStoryTexts()) {}
    std::string caption(int k) {
        auto* box = dynamic_cast<pf::DisplayObjectContainer*>(rig.find(spot(k)));
        for (int i = 0; box && i < box->numChildren(); ++i)
            if (auto* p = dynamic_cast<pf::Placeholder*>(box->getChildAt(i))) return p->caption;
        return "(no placeholder)";
    }
};

TEST_F(RoomStoryTextsTest, PartSuffixAndHotspotNamesComeFromTheStory) {
    room = enter(1, 3);
    room->talkManager()->lastMultiEventNo = 8;
    EXPECT_EQ(room->storyText(), "Look around. Part 3");
    EXPECT_EQ(caption(1), "Sewing kit");
    EXPECT_EQ(caption(2), "") << "a name that is no text leaves the picture's own caption";
    EXPECT_EQ(caption(3), "");
}

TEST_F(RoomTest, TutorialCountsOnlyItsTwoHotspots) {
    room = enter(0, 0);
    // The tutorial room's layout (the package's) has the two hotspots.
    const std::string base = "backAnime.image.RoomBack0.itemList.item";
    room->onItem(5);  // a number that is not the tutorial's: no tutorial bits
    EXPECT_EQ(room->finishTutorial, 0);
    room->onItem(2);
    room->onItem(1);
    // Each of the two hotspots adds its own bit, 1 and 2, so 3 means both were looked at. They are
    // taken here in reverse order.
    EXPECT_EQ(room->finishTutorial, 3);
}

// A hotspot table holding a number where the day's rooms belong: the tutorial room shows no
// hotspot, so its floor button plays the closing talk and the game goes on to day 1.
TEST(RoomHotspotTable, MistypedTableIsTracedAndTheTutorialCanStillBeLeft) {
    auto files = fixture();
    const std::string from = R"("Room": [[{"1": 1}],)";
    const std::size_t at = files["ItemList.txt"].find(from);
    ASSERT_NE(at, std::string::npos);
    files["ItemList.txt"].replace(at, from.size(), R"("Room": [5,)");
    Rig rig(files);
    rig.scene<RoomScene>("RoomScene");
    rig.scene<RoomScene>("StartScene");
    rig.fo->setDayCount(0);
    rig.pro->roomNo = 0;
    rig.pro->charaBitInRoom = 0;
    RoomScene* room = rig.open<RoomScene>("RoomScene");
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(rig.h.traces().contains("RoomScene: ItemList.txt Room[0][0] gives no hotspot frame for story event"))
        << ::testing::PrintToString(rig.h.traces().lines());
    EXPECT_FALSE(rig.hittable("backAnime.image.RoomBack0.itemList.item1"));
    ASSERT_TRUE(rig.until([&] { return rig.hittable("footer.goFloorButton"); }));
    ASSERT_TRUE(rig.tap("footer.goFloorButton"));
    ASSERT_TRUE(rig.read(*room->talkManager(), [&] { return rig.sc->currentClass() == "StartScene"; }))
        << rig.h.dumpTree();
    EXPECT_EQ(rig.fo->getDayCount(), 1);
}

TEST_F(RoomTest, MissingRoomEntryGoesBackToTheFloor) {
    rig.fo->setDayCount(1);
    rig.pro->roomNo = 9;
    // enter is not used because it expects a room scene back, while here the floor is what
    // remains.
    rig.open<RoomScene>("RoomScene");
    EXPECT_TRUE(rig.h.traces().contains("RoomScene: day 1 has no room entry 9"));
    EXPECT_EQ(rig.sc->currentClass(), "FloorScene");
}

TEST(RoomLayout, MissingLayoutLeavesTheRoom) {
    Rig rig(fixture());
    // A library whose room scene class has lost its parts.
    ASSERT_TRUE(rig.h.runtime().library().loadText(R"({"RoomScene": {"kind": "clip", "frames": 1}})", "broken"));
    rig.scene<RoomScene>("RoomScene");
    rig.fo->setDayCount(1);
    // Room 3 does have a script entry, so the missing layout is the only reason left for leaving.
    rig.pro->roomNo = 3;
    rig.open<RoomScene>("RoomScene");
    EXPECT_TRUE(rig.h.traces().contains("RoomScene: the room's layout is missing; leaving the room"));
    EXPECT_EQ(rig.sc->currentClass(), "FloorScene");
}

}  // namespace
