// The chat message list: which cell a sender gets, where cells stand, how bubbles size
// themselves, the read mark, the scroll to the newest post, and the back button.
#include "story/TalkScroll.hpp"

#include "platform/text/text_field.hpp"
#include "story/TalkBox.hpp"
#include "story/story_fixture.hpp"
#include "system/MyScroll.hpp"

namespace {

class TalkScrollTest : public vt::StoryParts {
protected:
    void SetUp() override {
        StoryParts::SetUp();
        list = place<TalkScroll>("TalkScroll", "list");
        list->y = 100;
        list->setup(services());
        list->visible = true;
    }
    pf::DisplayObjectContainer* cell(int i) {
        int n = 0;
        for (auto& c : list->container->children())
            if (!dynamic_cast<DummySprite*>(c.get()) && n++ == i) return dynamic_cast<pf::DisplayObjectContainer*>(c.get());
        return nullptr;
    }
    std::shared_ptr<TalkScroll> list;
};

TEST_F(TalkScrollTest, MembersGetTheirIconAndOthersTheirOwnBubble) {
    list->setCell("ryo_a", "Sora, you there?");
    list->setCell("", "A post with no sender");
    list->setCell("Sora", "No!");
    list->setCell("Stranger", "Who is this?");
    ASSERT_EQ(list->cellCount(), 4);
    EXPECT_EQ(cell(0)->className, "TalkCell");
    auto* icon = cell(0)->findAs<pf::DisplayObjectContainer>("iconImage");
    ASSERT_EQ(icon->numChildren(), 1);
    EXPECT_EQ(static_cast<pf::Bitmap*>(icon->getChildAt(0))->bitmapData, lib().bitmapData("lineIcon3"));
    // The empty name is entry 0 of the chat names: a member with icon 0.
    EXPECT_EQ(cell(1)->className, "TalkCell");
    EXPECT_EQ(static_cast<pf::Bitmap*>(cell(1)->findAs<pf::DisplayObjectContainer>("iconImage")->getChildAt(0))->bitmapData,
              lib().bitmapData("lineIcon0"));
    // A sender not in the table (the player, or anyone else) gets the own bubble at 200.
    for (int i : {2, 3}) {
        EXPECT_EQ(cell(i)->className, "MyTalkCell");
        EXPECT_NEAR(cell(i)->x + cell(i)->width() / 2, TalkScroll::OWN_CELL_CENTRE_X, 0.01);
        EXPECT_TRUE(cell(i)->find("kidoku")->visible);
    }
}

TEST_F(TalkScrollTest, CellsStand30ApartAndBubblesWrapAt240) {
    list->setCell("ryo_a", "short");
    list->setImageCell(1);
    list->setCell("ryo_a", "A much longer post that cannot stand on one line of two hundred and forty pixels");
    EXPECT_EQ(cell(0)->y, 0);
    EXPECT_NEAR(cell(1)->y, cell(0)->y + cell(0)->height() + 30, 0.01);
    EXPECT_NEAR(cell(2)->y, cell(1)->y + cell(1)->height() + 30, 0.01);
    auto* shortBox = cell(0)->findAs<TalkBox>("talkFukidashi");
    auto* longBox = cell(2)->findAs<TalkBox>("talkFukidashi");
    EXPECT_FALSE(shortBox->text()->wordWrap());
    EXPECT_LT(shortBox->fukidashiBmp->drawWidth, 270);
    EXPECT_TRUE(longBox->text()->wordWrap());
    EXPECT_EQ(longBox->fukidashiBmp->drawWidth, 270);
    EXPECT_NEAR(longBox->fukidashiBmp->drawHeight, longBox->text()->textHeight() + 40, 0.01);
    // Its top edge 43 px below the cell's origin.
    EXPECT_NEAR(longBox->y - longBox->height() / 2, TalkScroll::BUBBLE_TOP, 0.5);
}

TEST_F(TalkScrollTest, ScrollsToTheNewestOnlyOnceTheCellsOverflow) {
    const double top = list->container_def_Y;
    list->setCell("ryo_a", "one");
    EXPECT_EQ(list->container->y, top);
    for (int i = 0; i < 12; ++i) list->setCell("ryo_a", "post " + std::to_string(i));
    const double maskH = list->scrollMask->height();
    EXPECT_NEAR(list->container->y, top - (list->container->height() - maskH + 20), 0.01);
    // The bounce-back settles it at its lower bound: the newest post shows.
    h.step(120);
    pf::Rect last = list->lastCell->getBounds(&h.stage());
    pf::Rect mask = list->scrollMask->getBounds(&h.stage());
    EXPECT_LE(last.y + last.height, mask.y + mask.height + 2);
}

// The list keeps its cells' bounds as it grows; its scroll range and position are what
// measuring the whole container gives, through emptying, pictures and long chats.
TEST_F(TalkScrollTest, KeptCellBoundsGiveTheWholeContainersRange) {
    const double top = list->container_def_Y;
    auto checkAgainstWholeMeasure = [&](const std::string& when) {
        SCOPED_TRACE(when);
        MyScroll whole(list->container);  // measures the container itself
        EXPECT_DOUBLE_EQ(list->myScroll->MIN_Y, whole.MIN_Y);
        EXPECT_DOUBLE_EQ(list->myScroll->MAX_Y, whole.MAX_Y);
        const double maskH = list->scrollMask->height(), contentH = list->container->height();
        const double expectedY = contentH > maskH ? top - (contentH - maskH + 20) : top;
        EXPECT_DOUBLE_EQ(list->container->y, expectedY);
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            list->setCell(i % 3 ? "Sora" : "Stranger", "post " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 7 % 90), 'x'));
            if (i % 9 == 4) list->setImageCell(1);
            if (i % 10 == 0) checkAgainstWholeMeasure("round " + std::to_string(round) + " post " + std::to_string(i));
        }
        checkAgainstWholeMeasure("round " + std::to_string(round) + " end");
        h.step(3);
        list->removeAllCell();
    }
}

TEST_F(TalkScrollTest, NoReadMarkOnTheLastDays) {
    fo->setDayCount(6);
    list->setCell("Sora", "The end.");
    EXPECT_FALSE(cell(0)->find("kidoku")->visible);
    fo->setDayCount(2);
    pro->isPlayingAlbum = true;
    pro->albumPlayDay = 7;
    list->setCell("Sora", "Replayed.");
    EXPECT_FALSE(cell(1)->find("kidoku")->visible);
}

TEST_F(TalkScrollTest, BackEmptiesTheListAndRefreshesTheOwner) {
    int refreshed = 0;
    list->setCellInfoFunc = [&] { ++refreshed; };
    list->setCell("ryo_a", "one");
    list->setCell("ryo_a", "two");
    ASSERT_TRUE(h.tap(path("list.leftButton")));
    EXPECT_FALSE(list->visible);
    EXPECT_EQ(list->cellCount(), 0);
    EXPECT_EQ(refreshed, 1);
    // The next post starts at the top again.
    list->visible = true;
    list->setCell("ryo_a", "three");
    EXPECT_EQ(cell(0)->y, 0);
}

TEST_F(TalkScrollTest, AMissingPictureIsTracedAndAddsNothing) {
    list->setImageCell(99);
    EXPECT_EQ(list->cellCount(), 0);
    EXPECT_TRUE(h.traces().contains("LINEImage99"));
}

}  // namespace
