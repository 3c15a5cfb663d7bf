// The record view played by taps on a host scene: tabs and profiles, evidence pages and their
// arrows, new marks, the true-route page and the meeting's evidence-only form.
#include <gtest/gtest.h>

#include "platform/text/text_field.hpp"
#include "record_host.hpp"
#include "support/scenes/scene_rig.hpp"

using scene_test::Rig;

namespace {

class RecordViewTest : public ::testing::Test {
protected:
    void SetUp() override { StoryView::bindClass(rig.h.runtime().library()); }

    RecordHostScene* openOn(int day, bool onlyItems = false) {
        rig.fo->setDayCount(day);
        rig.scene<RecordHostScene>(SceneNames::FloorScene);
        rig.go(SceneNames::FloorScene);
        auto* host = rig.current<RecordHostScene>();
        host->record->open(onlyItems);
        EXPECT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::SHOWING; }));
        return host;
    }
    std::string v(const std::string& p) { return "recordPop.recordView." + p; }
    bool shows(const std::string& p) {
        pf::DisplayObject* o = rig.find(v(p));
        if (!o) return false;
        for (; o; o = o->parent())
            if (!o->visible) return false;
        return true;
    }
    int frame(const std::string& p) { return static_cast<pf::MovieClip*>(rig.find(v(p)))->currentFrame(); }
    std::string text(const std::string& p) { return rig.seenText(v(p)); }
    bool tap(const std::string& p) { return rig.tap(v(p)); }
    bool slotHasPicture(int i) {
        auto* holder = dynamic_cast<pf::DisplayObjectContainer*>(rig.find(v("itemView.itemButton" + std::to_string(i) + ".image")));
        return holder && holder->numChildren() > 0;
    }

    Rig rig;
};

TEST_F(RecordViewTest, TabsProfilesAndTheCloseButtonThatLooksWhatItDoes) {
    RecordHostScene* host = openOn(1);
    EXPECT_TRUE(shows("itemView"));
    EXPECT_FALSE(shows("memberView"));
    // Frame 1 is the chosen tab and frame 2 one that is not, so a switch has to change both
    // buttons.
    EXPECT_EQ(frame("tabButton1"), 1);
    EXPECT_EQ(frame("tabButton2"), 2);

    ASSERT_TRUE(tap("tabButton2"));
    EXPECT_EQ(host->record->tabStatus, TabStatus::MEMBER_TAB);
    EXPECT_TRUE(shows("memberView"));
    EXPECT_FALSE(shows("itemView"));
    EXPECT_EQ(frame("tabButton2"), 1);
    EXPECT_EQ(frame("tabButton1"), 2);

    ASSERT_TRUE(tap("memberView.iconButton1"));
    EXPECT_EQ(host->record->tabStatus, TabStatus::MEMBER_DETAIL_TAB);
    EXPECT_TRUE(shows("memberDetailView"));
    EXPECT_FALSE(shows("memberView"));
    // Frame 2 is the face the button wears while it leads back to the members; on frame 1 it
    // closes the whole view.
    EXPECT_EQ(frame("closeButton"), 2);
    EXPECT_EQ(text("memberDetailView.nameText"), "Akane");
    EXPECT_EQ(text("memberDetailView.detailText2"), "3rd year / Literature");
    // A width other than 0 shows that a picture was really put into the holder, which a check for
    // the holder alone would miss.
    EXPECT_NE(rig.find(v("memberDetailView.image"))->getBounds(nullptr).width, 0);

    // Back from a profile goes to the members.
    ASSERT_TRUE(tap("closeButton"));
    EXPECT_TRUE(shows("memberView"));
    EXPECT_EQ(frame("closeButton"), 1);

    // A tab chosen from a profile: the button closes the view, so it shows "Close".
    ASSERT_TRUE(tap("memberView.iconButton2"));
    ASSERT_TRUE(tap("tabButton3"));
    EXPECT_EQ(host->record->tabStatus, TabStatus::STORY_TAB);
    EXPECT_FALSE(shows("memberDetailView"));
    EXPECT_TRUE(shows("storyView"));
    EXPECT_EQ(frame("closeButton"), 1);
    ASSERT_TRUE(tap("closeButton"));
    EXPECT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::NOT_SHOWING; }));
}

TEST_F(RecordViewTest, PagesStayBetweenTheFirstAndTheLast) {
    // Opened on day 0 the view starts on page 1, with no way to page 0 or below.
    RecordHostScene* host = openOn(0);
    EXPECT_EQ(host->record->itemPageNo, 1);
    EXPECT_EQ(frame("itemView.chapterTitle"), 1);
    EXPECT_FALSE(shows("itemView.LArrowButton"));
    ASSERT_TRUE(shows("itemView.RArrowButton"));
    // Starts from page 1, so four taps reach page 5, and the title clip's frame has to equal the
    // page number at every step.
    for (int page = 2; page <= 5; ++page) {
        ASSERT_TRUE(tap("itemView.RArrowButton"));
        EXPECT_EQ(host->record->itemPageNo, page);
        EXPECT_EQ(frame("itemView.chapterTitle"), page);
    }
    EXPECT_FALSE(shows("itemView.RArrowButton"));
    EXPECT_TRUE(shows("itemView.LArrowButton"));
    // Called directly because the arrow is hidden on the last page and cannot be tapped; the
    // controller has to keep the limit by itself.
    host->record->onArrow(true);
    EXPECT_EQ(host->record->itemPageNo, 5);
    // Four steps lead from page 5 to page 1, so the last two of the six push against the lower
    // limit.
    for (int i = 0; i < 6; ++i) host->record->onArrow(false);
    EXPECT_EQ(host->record->itemPageNo, 1);
}

TEST_F(RecordViewTest, LookingAtAnItemClearsItsNewMarkAndAPageTurnClearsTheDetail) {
    rig.fo->setItem(1, 0, 1, 2, MyFileObjectManager::ITEM_GOT);
    openOn(1);
    EXPECT_TRUE(slotHasPicture(1));
    EXPECT_TRUE(slotHasPicture(2));
    EXPECT_FALSE(slotHasPicture(3));
    EXPECT_FALSE(shows("itemView.itemButton1.newMark"));
    EXPECT_TRUE(shows("itemView.itemButton2.newMark"));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "-");
    EXPECT_FALSE(shows("itemView.maker"));
    EXPECT_FALSE(shows("itemView.tweetButton"));

    // A slot without its item takes no taps.
    ASSERT_TRUE(tap("itemView.itemButton3"));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "-");

    ASSERT_TRUE(tap("itemView.itemButton2"));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "Inky towel");
    EXPECT_FALSE(shows("itemView.itemButton2.newMark"));
    EXPECT_EQ(rig.fo->getItemInAll(1, 2) & MyFileObjectManager::ITEM_NEW, 0);
    EXPECT_TRUE(shows("itemView.maker"));
    EXPECT_EQ(rig.find(v("itemView.maker"))->x, rig.find(v("itemView.itemButton2"))->x);

    // The item's share button stands in one row with the close button.
    {
        const pf::Rect share = rig.find(v("itemView.tweetButton"))->getBounds(&rig.h.stage());
        const pf::Rect close = rig.find(v("closeButton"))->getBounds(&rig.h.stage());
        EXPECT_DOUBLE_EQ(share.y, close.y);
        EXPECT_DOUBLE_EQ(share.height, close.height);
    }
    ASSERT_TRUE(tap("itemView.tweetButton"));
    ASSERT_EQ(rig.shares.size(), 1u);
    EXPECT_EQ(rig.shares[0].text.rfind("Inky towel : ", 0), 0u) << rig.shares[0].text;

    ASSERT_TRUE(tap("itemView.RArrowButton"));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "-");
    EXPECT_EQ(text("itemView.itemDetail.detailText"), "-");
    EXPECT_FALSE(shows("itemView.maker"));
    EXPECT_FALSE(shows("itemView.tweetButton"));
}

TEST_F(RecordViewTest, TheTrueRoutePageShowsAnItemOnlyWhenRouteAndItemHaveReachedIt) {
    // Day 5 opens on page 5, and the route value of 2 adds page 6 after it. With the item value at
    // 1, only slot 1 is filled there.
    rig.fo->setTrueRoot(2);
    rig.fo->setTrueItem(1);
    RecordHostScene* host = openOn(5);
    EXPECT_EQ(host->record->maxItemPageNo, 6);
    ASSERT_TRUE(tap("itemView.RArrowButton"));
    EXPECT_EQ(host->record->itemPageNo, 6);
    EXPECT_TRUE(slotHasPicture(1));
    EXPECT_FALSE(slotHasPicture(2));
    ASSERT_TRUE(tap("itemView.itemButton1"));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "Old guest book");
    rig.fo->setTrueItem(2);
    // The save was changed behind the open view, so page 6 has to be drawn again before slot 2 can
    // be tapped.
    host->record->setRecordItem(6);
    ASSERT_TRUE(tap("itemView.itemButton2"));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "Old photo") << "slot 2 is always version 1";
}

TEST_F(RecordViewTest, TheMeetingKeepsTheEvidenceTabAndItsArrows) {
    RecordHostScene* host = openOn(3, /*onlyItems*/ true);
    EXPECT_FALSE(shows("tabButton2"));
    EXPECT_FALSE(shows("tabButton3"));
    EXPECT_TRUE(shows("tabButton1"));
    // From page 3 one step left gives 2 and two steps right give 4, so in this form too the arrows
    // go past the page of the current day.
    ASSERT_TRUE(tap("itemView.LArrowButton"));
    EXPECT_EQ(host->record->itemPageNo, 2);
    ASSERT_TRUE(tap("itemView.RArrowButton"));
    ASSERT_TRUE(tap("itemView.RArrowButton"));
    EXPECT_EQ(host->record->itemPageNo, 4);
}

TEST_F(RecordViewTest, ReopeningOnTheSameDayKeepsTheDetailAsLeft) {
    RecordHostScene* host = openOn(1);
    ASSERT_TRUE(tap("itemView.itemButton1"));
    ASSERT_TRUE(tap("closeButton"));
    ASSERT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::NOT_SHOWING; }));
    // The day has not changed since the first opening, so the title of the item tapped earlier
    // must still be there without another tap.
    host->record->open();
    ASSERT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::SHOWING; }));
    EXPECT_EQ(text("itemView.itemDetail.titleText"), "Wet pages");
    rig.shot("record_items_640x960");
}

}  // namespace
