// The story album inside the record view, by taps: what each entry shows for the progress,
// which entries take taps, what a replay hands over, and drags that must start nothing.
#include <gtest/gtest.h>

#include "platform/text/text_field.hpp"
#include "record_host.hpp"
#include "scenario/EndingStatus.hpp"
#include "support/scenes/scene_rig.hpp"
#include "system/MyClick.hpp"
#include "system/MyScroll.hpp"

using scene_test::Rig;

namespace {

// Opens the album by taps, as a player would, inside a record popup on a host scene. Tests write
// progress to rig.fo or rig.data before openAlbum. The host pointer is not owned and stays null
// until openAlbum has run.
class StoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoryView::bindClass(rig.h.runtime().library());
        // The saved day is 3 in each fixture test, which lets the bad end test prove that a replay
        // of day 1 or 5 leaves it alone.
        rig.fo->setDayCount(3);
    }
    // The album tab of the record view opened on the host scene.
    StoryView* openAlbum() {
        // The order matters: the scene is registered, entered, and its popup fully shown before
        // the tab is tapped. The checks are EXPECT because ASSERT returns without a value, which a
        // function returning a pointer cannot do.
        rig.scene<RecordHostScene>(SceneNames::FloorScene);
        rig.go(SceneNames::FloorScene);
        host = rig.current<RecordHostScene>();
        host->record->open();
        EXPECT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::SHOWING; }));
        EXPECT_TRUE(rig.tap(v("tabButton3")));
        return host->record->storyView;
    }
    static std::string v(const std::string& p) { return "recordPop.recordView." + p; }
    static std::string entry(const std::string& p) { return v("storyView.container." + p); }
    // What the view put in an entry's field, seen or not (entries of days not reached stay
    // hidden, and the list is not scrolled here); the whole-story album plays them as read.
    std::string text(const std::string& p) { return static_cast<pf::TextField*>(rig.find(entry(p)))->text(); }
    int frame(const std::string& p) { return static_cast<pf::MovieClip*>(rig.find(entry(p)))->currentFrame(); }
    // Drags the list up until the entry's centre is well inside the mask.
    void scrollTo(StoryView* album, const std::string& p) {
        // Each pass drags 400 px upwards, and no drag is made if the centre is already above 700.
        // It only scrolls one way, and after twelve passes it gives up without a failure, leaving
        // the caller's tap to show it.
        for (int i = 0; i < 12; ++i) {
            pf::Rect b = rig.find(entry(p))->getBounds(&rig.h.stage());
            if (b.y + b.height / 2 < 700) break;
            rig.h.drag({320, 760}, {320, 360}, 8);
            // Coasting over; the next press clears the drag.
            ASSERT_TRUE(rig.until([&] { return album->myScroll->loopMovementY == 0; }, 600));
        }
    }
    bool tapEntry(const std::string& p) { return rig.tap(entry(p)); }

    Rig rig;
    RecordHostScene* host = nullptr;
};

TEST(StoryViewStars, IndexByTotal) {
    // Steps are 20 points wide and include their upper end: 20 still gives 0 and 21 gives 1. The
    // top breaks the pattern: 181 to 199 give 9, and 10 is kept for a full 200.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {20, 0}, {21, 1}, {100, 4}, {180, 8}, {181, 9}, {199, 9}, {200, 10}};
    for (auto [total, index] : cases) EXPECT_EQ(StoryView::starIndex(total), index) << "total " << total;
}

TEST(StoryViewEntries, BadEndNumberingRoundTrips) {
    for (int d = 1; d <= 5; ++d)
        for (int b = 1; b <= 3; ++b) {
            // Three entries a day, counted from 1: day 3 with bad end 2 is 2 + 2 * 3 = 8, and day
            // 5 with bad end 3 is 15, the last.
            const int i = b + (d - 1) * 3;
            EXPECT_EQ(StoryView::dayOfEntry(i), d);
            EXPECT_EQ(StoryView::badendOfEntry(i), b);
        }
}

// day and b must agree with entry under the three-a-day numbering. name becomes part of the test's
// name, so it may hold only letters and digits.
struct BadEndCase {
    const char* name;
    int entry;
    int day;
    int b;
    const char* title;
};

// WithParamInterface adds the parameter without a second Test base, which TestWithParam would
// bring in beside the one from StoryViewTest.
class StoryViewBadEndTest : public StoryViewTest, public ::testing::WithParamInterface<BadEndCase> {};

TEST_P(StoryViewBadEndTest, ASeenBadEndShowsItsTitleAndPictureAndReplaysItsDay) {
    const BadEndCase& c = GetParam();
    rig.fo->setBadEnd(c.entry, true);
    StoryView* album = openAlbum();
    const std::string button = "badendButton" + std::to_string(c.entry);
    EXPECT_EQ(frame(button), 2);
    EXPECT_EQ(text(button + ".titleText"), c.title);
    auto* icon = dynamic_cast<pf::DisplayObjectContainer*>(rig.find(entry(button + ".badIcon")));
    ASSERT_NE(icon, nullptr);
    // Index 1 places the picture directly above child 0, the frame.
    EXPECT_EQ(icon->getChildAt(1)->name, "image");
    EXPECT_EQ(icon->getChildAt(1)->className, "BadIcon" + std::to_string(c.entry));
    // Its neighbour, not seen, keeps the layout's look and takes no taps.
    const int other = c.entry == 1 ? 2 : c.entry - 1;
    EXPECT_EQ(frame("badendButton" + std::to_string(other)), 1);

    // The tap needs the button on screen, and later entries start further down the list.
    scrollTo(album, button);
    ASSERT_TRUE(tapEntry(button));
    // The replay's day, number and ending are read right after the tap, before settle lets the
    // scene change finish.
    EXPECT_TRUE(rig.pro->isPlayingAlbum);
    EXPECT_EQ(rig.pro->albumPlayDay, c.day);
    EXPECT_EQ(rig.pro->badendNo, c.b);
    EXPECT_EQ(rig.pro->endingStatus, EndingStatus::BADEND);
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "ENDScene");
    EXPECT_EQ(host->taikiCount, 1);
    EXPECT_EQ(rig.fo->getDayCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Entries, StoryViewBadEndTest,
                         ::testing::Values(BadEndCase{"Day1First", 1, 1, 1, "Soaked"},
                                           BadEndCase{"Day3Second", 8, 3, 2, "Pinned"},
                                           BadEndCase{"Day5Third", 15, 5, 3, "No Last Chapter"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An icon holder without the frame the picture goes above: the picture still goes in, on top.
TEST_F(StoryViewTest, ABadEndIconWithoutAFrameStillTakesItsPicture) {
    // Redefines the button class before the album is built from it. badIcon has no children here,
    // so the picture ends up as child 0, not 1.
    rig.h.runtime().library().loadText(R"({"AlbumBadendButton": {"kind": "clip", "frames": 2,
        "actions": {"1": ["stop"], "2": ["stop"]},
        "children": [{"name": "badIcon", "kind": "sprite"},
                     {"name": "titleText", "kind": "text", "width": 160, "height": 40, "size": 20}]}})",
                                       "broken icon");
    rig.fo->setBadEnd(4, true);
    openAlbum();
    auto* icon = dynamic_cast<pf::DisplayObjectContainer*>(rig.find(entry("badendButton4.badIcon")));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->numChildren(), 1);
    EXPECT_EQ(icon->getChildAt(0)->className, "BadIcon4");
    EXPECT_EQ(text("badendButton4.titleText"), "Blackout") << "day 2, its first bad end";
}

TEST_F(StoryViewTest, ScoresShowPercentagesAndStarsOrDashesForADayNotCleared) {
    // Creates the score array that the next two lines index into by day.
    rig.fo->initClearScores();
    rig.data["clearScores"][1] = nlohmann::json::array({0, 100});
    // The first number is shown as giwaku and the second as succeed, so this day reads 40% and
    // 56%.
    rig.data["clearScores"][2] = nlohmann::json::array({40, 56});
    rig.fo->setClearChapter(1, true);
    rig.fo->setClearChapter(2, true);
    rig.fo->setStartingChapter(3, 2);
    openAlbum();
    EXPECT_EQ(text("succeedValue1.valueText"), "100%");
    EXPECT_EQ(text("giwakuValue1.valueText"), "0%");
    EXPECT_DOUBLE_EQ(rig.find(entry("scoreValue1.starMask"))->x, 30.15);
    EXPECT_EQ(text("succeedValue2.valueText"), "56%");
    EXPECT_EQ(text("giwakuValue2.valueText"), "40%");
    // Index 5 fits a total of succeed plus 100 minus giwaku: 56 + 60 = 116, and (116 - 1) / 20
    // rounds down to 5. Day 1 reaches the full 200 the same way, 100 + 100.
    EXPECT_DOUBLE_EQ(rig.find(entry("scoreValue2.starMask"))->x, StoryView::maskPositions[5]);
    EXPECT_EQ(text("succeedValue3.valueText"), "--%");
    EXPECT_EQ(text("giwakuValue3.valueText"), "--%");
    EXPECT_DOUBLE_EQ(rig.find(entry("scoreValue3.starMask"))->x, -212.85);
}

TEST_F(StoryViewTest, ADayNotReachedIsDimmedAndTakesNoTaps) {
    rig.fo->setStartingChapter(1, 1);
    openAlbum();
    // A locked entry still has a click record, so having one does not mean the day can be played;
    // the difference checked here is the defMeido value.
    MyClick* locked = rig.clicks.recordOf(rig.find(entry("startStory2")));
    ASSERT_NE(locked, nullptr);
    EXPECT_DOUBLE_EQ(locked->defMeido, -0.5);
    // The tap itself must land, so that the checks below show it was ignored and not that it
    // missed.
    ASSERT_TRUE(tapEntry("startStory2"));
    rig.h.step(2);
    EXPECT_FALSE(rig.sc->changing());
    EXPECT_FALSE(rig.pro->isPlayingAlbum);

    // Day 1 in the same album does start, which rules out that taps were simply dead. A day replay
    // goes to StartScene, unlike a bad end.
    ASSERT_TRUE(tapEntry("startStory1"));
    EXPECT_EQ(rig.pro->albumPlayDay, 1);
    EXPECT_TRUE(rig.pro->isPlayingAlbum);
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "StartScene");
}

TEST_F(StoryViewTest, ADragThatEndsOnAButtonStartsNothing) {
    rig.fo->setStartingChapter(1, 1);
    openAlbum();
    pf::Rect b = rig.find(entry("startStory1"))->getBounds(&rig.h.stage());
    const pf::Point on{b.x + b.width / 2, b.y + b.height / 2};
    // Small steps, so the button follows the pointer and the press is never lost to it.
    rig.h.press(on.x, on.y);
    // The pointer goes 36 px down and comes back to 12, so the release is close to the press and
    // still over the button. The distance between press and release alone would understate this
    // drag.
    for (double dy : {12.0, 24.0, 36.0, 24.0, 12.0}) rig.h.move(on.x, on.y + dy);
    rig.h.release(on.x, on.y + 12);
    rig.h.step(2);
    EXPECT_FALSE(rig.sc->changing());
    EXPECT_FALSE(rig.pro->isPlayingAlbum);
}

TEST_F(StoryViewTest, EndingsWaitForTheNormalEnding) {
    // No ending is saved, so both buttons stay on frame 1 and the detail is fully transparent.
    StoryView* album = openAlbum();
    EXPECT_EQ(frame("endButton1"), 1);
    EXPECT_EQ(frame("endButton2"), 1);
    EXPECT_DOUBLE_EQ(rig.find(entry("trueDetail"))->alpha, 0);
    scrollTo(album, "endButton2");
    ASSERT_TRUE(tapEntry("endButton2"));
    rig.h.step(2);
    EXPECT_FALSE(rig.sc->changing());
}

TEST_F(StoryViewTest, SeenEndingsReplayThroughTheirScenes) {
    rig.fo->setEnding(1);
    rig.fo->setEnding(2);
    StoryView* album = openAlbum();
    EXPECT_EQ(frame("endButton1"), 2);
    EXPECT_EQ(frame("endButton2"), 2);
    EXPECT_DOUBLE_EQ(rig.find(entry("trueDetail"))->alpha, 1);
    scrollTo(album, "endButton2");
    ASSERT_TRUE(tapEntry("endButton2"));
    EXPECT_EQ(rig.pro->endingStatus, EndingStatus::TRUEEND);
    // The true ending is replayed as day 7, outside the 1 to 5 used by the bad ends, and has a
    // scene of its own.
    EXPECT_EQ(rig.pro->albumPlayDay, 7);
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "TrueEndScene");
}

// The album and the profile page, on the desktop and on a tall phone (saved with VELMORA_SHOTS).
TEST(StoryViewScreens, AlbumAndProfileOnBothDisplays) {
    for (bool tall : {false, true}) {
        vt::HarnessOptions o;
        if (tall) o.device = pf::DeviceProfile::make("android", 1080, 1920);
        Rig rig(o);
        StoryView::bindClass(rig.h.runtime().library());
        rig.fo->setDayCount(3);
        rig.fo->setStartingChapter(1, 1);
        rig.fo->setStartingChapter(2, 1);
        rig.fo->setClearChapter(1, true);
        rig.fo->initClearScores();
        rig.data["clearScores"][1] = nlohmann::json::array({10, 88});
        rig.fo->setBadEnd(2, true);
        rig.scene<RecordHostScene>(SceneNames::FloorScene);
        rig.go(SceneNames::FloorScene);
        auto* host = rig.current<RecordHostScene>();
        host->record->open();
        ASSERT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::SHOWING; }));
        const std::string size = tall ? "_1080x1920" : "_640x960";
        rig.shot("record_items" + size);
        ASSERT_TRUE(rig.tap("recordPop.recordView.tabButton3"));
        rig.h.step();
        rig.shot("record_album" + size);
        ASSERT_TRUE(rig.tap("recordPop.recordView.tabButton2"));
        rig.shot("record_members" + size);
        ASSERT_TRUE(rig.tap("recordPop.recordView.memberView.iconButton3"));
        rig.shot("record_profile" + size);
        // The profile's share button stands in one row with the back button.
        const pf::Rect share = rig.find("recordPop.recordView.memberDetailView.tweetButton")->getBounds(&rig.h.stage());
        const pf::Rect back = rig.find("recordPop.recordView.closeButton")->getBounds(&rig.h.stage());
        EXPECT_DOUBLE_EQ(share.y, back.y) << size;
        EXPECT_DOUBLE_EQ(share.height, back.height) << size;
        EXPECT_GE(share.x, back.right()) << size;
    }
}

}  // namespace
