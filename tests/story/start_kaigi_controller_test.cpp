// The start-meeting popup: icons for the day's items (a picture only for those got, at 0.45),
// a versioned item shown as its saved version, the detail view, and no icon past ten.
#include "story/StartKaigiController.hpp"

#include "platform/text/text_field.hpp"
#include "story/story_fixture.hpp"
#include "system/MyClick.hpp"

namespace {

// Tests write the day's item state into fo first and call build after it, because build sets the
// day and constructs the controller in one go. Icons are then judged in two ways: by the click
// record held for them and by the picture among their children.
class StartKaigiTest : public vt::StoryParts {
protected:
    void SetUp() override {
        StoryParts::SetUp();
        anime = place("StartKaigiAnime", "startKaigiAnime");
        anime->y = 0;
    }
    void build(int day) {
        fo->setDayCount(day);
        ctl = std::make_unique<StartKaigiController>(anime.get(), nullptr, services());
        anime->visible = true;
        anime->gotoAndStop(10);
    }
    pf::DisplayObjectContainer* icon(int i) {
        return anime->findAs<pf::DisplayObjectContainer>("startKaigiView.itemList.icon" + std::to_string(i));
    }
    // Asks the click manager for a record instead of sending a tap, so an icon can be visible and
    // still count as not tappable.
    bool tappable(int i) { return clicks.recordOf(icon(i)) != nullptr; }
    // The picture added to an icon, or null.
    pf::DisplayObject* picture(int i) {
        auto* c = icon(i);
        // The added picture is told from the layout's own children by its class name, such as
        // "Item1_2".
        for (auto& ch : c->children())
            if (!ch->className.empty()) return ch.get();
        return nullptr;
    }
    std::shared_ptr<pf::MovieClip> anime;
    // Declared after anime, so it is destroyed first: the controller was given a raw pointer to
    // that clip.
    std::unique_ptr<StartKaigiController> ctl;
};

TEST_F(StartKaigiTest, OnlyItemsGotHavePicturesAndTaps) {
    fo->setItem(1, 0, 1, 2, 3);  // the towel
    build(1);
    EXPECT_TRUE(ctl->isItemList());
    // Day 1 shows four icons whether or not the items are held; only icons 1 and 2 take taps.
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(icon(i)->visible) << i;
    for (int i = 5; i <= 10; ++i) EXPECT_FALSE(icon(i)->visible) << i;
    EXPECT_TRUE(tappable(1));  // held from the start
    EXPECT_TRUE(tappable(2));
    EXPECT_FALSE(tappable(3));
    ASSERT_NE(picture(2), nullptr);
    EXPECT_EQ(picture(2)->className, "Item1_2");
    EXPECT_DOUBLE_EQ(picture(2)->scaleX, 0.45);
    EXPECT_EQ(picture(3), nullptr);
}

TEST_F(StartKaigiTest, NoItemOfTheDayMeansNoPopup) {
    fo->restartDay(2);
    build(2);
    EXPECT_FALSE(ctl->isItemList());
}

TEST_F(StartKaigiTest, AVersionedItemShowsItsSavedVersionAndTheDetail) {
    // The last argument adds bit 8 to the 3 used for plain items; the saved version number, 2, is
    // set separately.
    fo->setItem(3, 8, 1, 1, 3 | 8);
    fo->setItemVersion(3, 1, 2);
    build(3);
    ASSERT_TRUE(tappable(1));
    ASSERT_TRUE(h.tap(path("startKaigiAnime.startKaigiView.itemList.icon1")));
    EXPECT_TRUE(anime->find("startKaigiView.itemDetail")->visible);
    EXPECT_FALSE(anime->find("startKaigiView.itemList")->visible);
    EXPECT_EQ(anime->findAs<pf::TextField>("startKaigiView.itemDetail.titleText")->text(), "Pinned page (read)");
    auto* holder = anime->findAs<pf::DisplayObjectContainer>("startKaigiView.itemDetail.itemIcon");
    EXPECT_EQ(holder->numChildren(), 1);  // the placeholder gave way to the picture
    ASSERT_TRUE(h.tap(path("startKaigiAnime.startKaigiView.itemDetail.closeButton")));
    EXPECT_FALSE(anime->find("startKaigiView.itemDetail")->visible);
    EXPECT_TRUE(anime->find("startKaigiView.startKaigiButton")->visible);
}

TEST_F(StartKaigiTest, AVersionedItemSavedWithoutItsVersionShowsNothingRatherThanTheList) {
    fo->setItem(3, 8, 1, 1, 3);  // got, but no version bit
    build(3);
    EXPECT_FALSE(tappable(1));
    EXPECT_EQ(picture(1), nullptr);
    EXPECT_TRUE(h.traces().contains("has no version"));
}

TEST_F(StartKaigiTest, ItemsPastTenGetNoIcon) {
    fo->restartDay(5);
    for (int i = 1; i <= 13; ++i) fo->setItem(5, 0, 1, i, 3);
    build(5);
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(tappable(i)) << i;
    // Thirteen items were set and ten icons exist, yet the array holds 11 entries, so its size
    // must not be used as the icon count.
    EXPECT_EQ(ctl->itemArray.size(), 11u);
}

}  // namespace
