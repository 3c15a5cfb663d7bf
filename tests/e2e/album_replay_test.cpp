// Album replays end back in the scene that waits, with the progress store as it was: a bad
// ending replayed from the record view of a floor-like scene, read to its close button.
#include <gtest/gtest.h>

#include "meeting/ENDScene.hpp"
#include "story/record_host.hpp"
#include "support/scenes/scene_rig.hpp"

using scene_test::Rig;

TEST(AlbumReplay, ABadEndReplayReturnsToTheWaitingSceneWithTheStoreUnchanged) {
    Rig rig;
    StoryView::bindClass(rig.h.runtime().library());
    rig.fo->setDayCount(4);
    rig.fo->setBadEnd(5, true);  // day 2, its second bad end
    rig.scene<RecordHostScene>(SceneNames::FloorScene);
    rig.scene<ENDScene>(SceneNames::ENDScene);
    rig.go(SceneNames::FloorScene);
    auto* host = rig.current<RecordHostScene>();
    host->record->open();
    ASSERT_TRUE(rig.until([&] { return host->popup->popupViewStatus == PopupViewStatus::SHOWING; }));
    ASSERT_TRUE(rig.tap("recordPop.recordView.tabButton3"));
    const nlohmann::json before = rig.data;
    const int flushes = rig.flushes;

    ASSERT_TRUE(rig.tap("recordPop.recordView.storyView.container.badendButton5"));
    ASSERT_TRUE(rig.settle());
    auto* end = rig.current<ENDScene>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->dayCount, 2);
    EXPECT_EQ(end->badendNo, 2);
    EXPECT_NE(rig.find("badendImage.BadendImage2_2"), nullptr);
    ASSERT_TRUE(rig.until([&] { return !end->isTextStart; }, 2000));
    ASSERT_TRUE(rig.tap("tapAria"));
    ASSERT_TRUE(rig.until([&] { return rig.find("closeButton")->visible; }));
    ASSERT_TRUE(rig.tap("closeButton"));
    ASSERT_TRUE(rig.settle());

    EXPECT_EQ(rig.sc->currentScene(), static_cast<IFScene*>(host)) << "the waiting scene itself came back";
    EXPECT_EQ(host->fukkiCount, 1);
    EXPECT_FALSE(rig.pro->isPlayingAlbum);
    EXPECT_EQ(rig.data, before);
    EXPECT_EQ(rig.flushes, flushes);
    // The record view is still open on the album, as the player left it.
    EXPECT_EQ(host->record->tabStatus, TabStatus::STORY_TAB);
}
