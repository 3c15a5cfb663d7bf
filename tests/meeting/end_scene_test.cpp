// The ending scene played by taps: bad endings (typed narrative, title strip, close), the
// normal and true endings, and where each way out leads, with and without an album replay.
#include <gtest/gtest.h>

#include "meeting/ENDScene.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/EndingStatus.hpp"
#include "support/player/sight.hpp"
#include "support/scenes/scene_rig.hpp"
#include "system/SoundManager.hpp"

using scene_test::Rig;

namespace {

class EndSceneTest : public ::testing::Test {
protected:
    void SetUp() override { rig.scene<ENDScene>(SceneNames::ENDScene); }

    // The bad ending of `b`, on the current `day`, or replayed from the album for `albumDay`.
    ENDScene* openBadEnd(int day, int b, int albumDay = 0) {
        rig.fo->setDayCount(day);
        rig.pro->endingStatus = EndingStatus::BADEND;
        rig.pro->badendNo = b;
        rig.pro->isPlayingAlbum = albumDay > 0;
        rig.pro->albumPlayDay = albumDay;
        rig.go(SceneNames::FloorScene);
        if (albumDay > 0) rig.add(SceneNames::ENDScene, false);
        else rig.go(SceneNames::ENDScene);
        return rig.current<ENDScene>();
    }
    std::string narrative() { return rig.seenText("badEndTextAnime.textMC.badEndtext"); }
    bool shows(const std::string& p) {
        pf::DisplayObject* o = rig.find(p);
        return o && o->visible;
    }
    void waitForTyping(ENDScene* s) { ASSERT_TRUE(rig.until([&] { return !s->isTextStart; }, 2000)); }
    // Reads the narrative, taps on and waits for the close button.
    void throughTitle(ENDScene* s) {
        waitForTyping(s);
        ASSERT_TRUE(rig.tap("tapAria"));
        ASSERT_TRUE(rig.until([&] { return shows("closeButton"); }));
    }

    Rig rig;
};

TEST_F(EndSceneTest, AlbumReplayReadsTheReplayedDayAndReturnsToTheSceneThatWaits) {
    // The player's own day (4) and the replayed day (2) differ on purpose. Picture 2_3 and
    // dayCount 2 prove the replayed day was read, and the final getDayCount of 4 proves the own
    // game was left alone.
    ENDScene* s = openBadEnd(/*day*/ 4, /*b*/ 3, /*albumDay*/ 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->dayCount, 2);
    EXPECT_NE(rig.find("badendImage.BadendImage2_3"), nullptr) << rig.h.dumpTree();
    EXPECT_EQ(rig.sound->sm->nowBGM, "badend1");
    waitForTyping(s);
    EXPECT_NE(narrative().find("The others leave with the only torch."), std::string::npos) << narrative();
    EXPECT_EQ(s->badendTitleString, "Left in the Dark");
    throughTitle(s);
    // The number is already back at 0 when the strip is up, before the ending is closed.
    EXPECT_EQ(rig.pro->badendNo, 0);
    ASSERT_TRUE(rig.tap("closeButton"));
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "FloorScene");
    EXPECT_EQ(rig.log.back(), "FloorScene._fukki");
    EXPECT_FALSE(rig.pro->isPlayingAlbum);
    EXPECT_EQ(rig.fo->getDayCount(), 4);
    EXPECT_EQ(rig.sound->sm->nowBGM, "");
}

TEST_F(EndSceneTest, NoTapIsTakenWhileTheNarrativeIsTyped) {
    ENDScene* s = openBadEnd(1, 1);
    ASSERT_TRUE(s->isTextStart);
    EXPECT_FALSE(shows("kamaboko"));
    // The tap has to land, otherwise the checks after it would pass without testing anything. The
    // three frames then give a late reaction time to show.
    ASSERT_TRUE(rig.tap("tapAria"));
    rig.h.step(3);
    EXPECT_TRUE(s->isTextStart) << "the typing was cut short";
    EXPECT_FALSE(shows("badEndTitle"));
    waitForTyping(s);
    // kamaboko is looked for one frame after the typing flag falls, not in the same frame.
    rig.h.step();
    EXPECT_TRUE(shows("kamaboko"));
}

TEST_F(EndSceneTest, ABadEndOfADayMeetingClosesToTheFloorMap) {
    // Not a replay, so the ending replaced the floor map and nothing waits below it. That is why
    // the floor is logged with _start here and with _fukki in the replay test.
    ENDScene* s = openBadEnd(1, 2);
    throughTitle(s);
    EXPECT_FALSE(shows("tapAria"));
    EXPECT_FALSE(shows("kamaboko"));
    EXPECT_FALSE(shows("badEndTextAnime"));
    EXPECT_TRUE(shows("badEndTitle.badendTitleText"));
    ASSERT_TRUE(rig.tap("closeButton"));
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "FloorScene");
    EXPECT_EQ(rig.log.back(), "FloorScene._start");
}

TEST_F(EndSceneTest, TheStripSharesItsNumberAndTitleAndShowsTheAdvertBackOnlyWithAdverts) {
    // Both passes use one rig, and the second ending is opened without closing the first. The
    // advert flag is therefore set before each opening, and the shares are emptied so that a size
    // of 1 speaks for this pass alone.
    for (bool ads : {false, true}) {
        SCOPED_TRACE(ads ? "adverts loaded" : "no adverts");
        rig.adsLoaded = ads;
        rig.shares.clear();
        ENDScene* s = openBadEnd(2, 3);
        throughTitle(s);
        EXPECT_EQ(shows("badEndTitle.adBack"), ads);
        ASSERT_TRUE(rig.tap("badEndTitle.tweetButton"));
        ASSERT_EQ(rig.shares.size(), 1u);
        // The shared number is that of the bad end, 3. The replay test finds pro->badendNo at 0
        // once the strip is up, so a text built at tap time from a field cleared like that would
        // not say 3.
        EXPECT_EQ(rig.shares[0].text, "No.3「Left in the Dark」");
        EXPECT_TRUE(rig.shares[0].picture);
    }
}

TEST_F(EndSceneTest, ADay7BadEndHasNoStripAndGoesBackToTheFinalMeeting) {
    rig.fo->setDayCount(7);
    rig.pro->endingStatus = EndingStatus::BADEND;
    rig.pro->badendNo = 2;
    // openBadEnd would put the floor map below. Here the final meeting has to be the scene that
    // waits, so it is entered first and the ending is added over it.
    rig.go(SceneNames::TrueEndScene);
    rig.add(SceneNames::ENDScene, false);
    auto* s = rig.current<ENDScene>();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(rig.find("badendImage.BadendImage7_2"), nullptr) << rig.h.dumpTree() << testing::PrintToString(rig.h.traces().lines());
    waitForTyping(s);
    // A single tap leaves the ending: with no strip there is no close button to press.
    ASSERT_TRUE(rig.tap("tapAria"));
    EXPECT_FALSE(shows("badEndTitle"));
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), "TrueEndScene");
    EXPECT_EQ(rig.log.back(), "TrueEndScene._fukki");
}

// The screens of each kind, on the desktop and on a tall phone (saved with VELMORA_SHOTS).
TEST(EndSceneScreens, EachKindOnBothDisplays) {
    for (bool tall : {false, true}) {
        vt::HarnessOptions o;
        if (tall) o.device = pf::DeviceProfile::make("android", 1080, 1920);
        const std::string size = tall ? "_1080x1920" : "_640x960";
        for (int status : {EndingStatus::BADEND, EndingStatus::NORMALEND, EndingStatus::TRUEEND}) {
            Rig rig(o);
            rig.scene<ENDScene>(SceneNames::ENDScene);
            rig.adsLoaded = true;
            rig.fo->setDayCount(3);
            rig.pro->endingStatus = status;
            rig.pro->badendNo = 2;
            rig.go(SceneNames::ENDScene);
            auto* s = rig.current<ENDScene>();
            ASSERT_NE(s, nullptr);
            if (status == EndingStatus::BADEND) {
                ASSERT_TRUE(rig.until([&] { return !s->isTextStart; }, 2000));
                rig.h.step();
                rig.shot("end_bad_narrative" + size);
                // The picture and its tint reach the display's edges: no bare band on a tall phone.
                {
                    pf::Stage& st = rig.h.stage();
                    const double top = -st.designOffsetY(), bottom = top + st.displayHeight();
                    EXPECT_LE(rig.find("badendImage")->getBounds(&st).y, top) << size;
                    const pf::Rect tint = rig.find("badImageEffect")->getBounds(&st);
                    EXPECT_LE(tint.y, top) << size;
                    EXPECT_GE(tint.bottom(), bottom) << size;
                }
                ASSERT_TRUE(rig.tap("tapAria"));
                ASSERT_TRUE(rig.until([&] { return rig.find("closeButton")->visible; }));
                EXPECT_TRUE(rig.hittable("closeButton"));
                rig.shot("end_bad_title" + size);
                // The picture's words under the strip are hidden, not a ghost beside its title.
                const vt::sight::Frame frame(rig.h.stage());
                for (int i = 0; i < static_cast<int>(frame.items().size()); ++i) {
                    const vt::sight::Drawn& d = frame.items()[i];
                    if (!vt::sight::Frame::isText(d) || !vt::sight::inside(d.owner, rig.find("badendImage"))) continue;
                    const double shows = frame.shows(i);
                    EXPECT_TRUE(shows < 0.02 || shows >= 0.55) << "\"" << d.text << "\" shows " << shows << size;
                }
            } else {
                rig.h.step(8);
                rig.shot(std::string(status == EndingStatus::TRUEEND ? "end_true" : "end_normal") + "_effect" + size);
                ASSERT_TRUE(rig.until([&] { return rig.find("tapAria")->visible; }));
                rig.shot(std::string(status == EndingStatus::TRUEEND ? "end_true" : "end_normal") + size);
            }
        }
    }
}

// One way out of a normal or true ending. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores and must be unique in the suite.
struct Exit {
    const char* name;
    int status;
    bool album;
    int waitingLevels;  // scenes added below the ending
    const char* to;
    const char* lastCall;
};

class EndingExitTest : public EndSceneTest, public ::testing::WithParamInterface<Exit> {};

TEST_P(EndingExitTest, TapAfterTheEffectLeadsTo) {
    const Exit& e = GetParam();
    rig.pro->endingStatus = e.status;
    rig.pro->isPlayingAlbum = e.album;
    rig.go(SceneNames::FloorScene);
    // With two levels, StartScene lies between the floor map and the ending, and the way back has
    // to pass over it to FloorScene.
    if (e.waitingLevels == 2) rig.add(SceneNames::StartScene, false);
    // With no level the ending replaces the floor map, so nothing waits. The replay still leads to
    // the floor, but through _start instead of _fukki.
    if (e.waitingLevels >= 1) rig.add(SceneNames::ENDScene, false);
    else rig.go(SceneNames::ENDScene);
    ENDScene* s = rig.current<ENDScene>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rig.find("endingImage")->visible, true);
    // Both endings share one clip: frame 1 is the normal picture, frame 2 the true one.
    EXPECT_EQ(static_cast<pf::MovieClip*>(rig.find("endingImage"))->currentFrame(), e.status == EndingStatus::TRUEEND ? 2 : 1);
    EXPECT_FALSE(rig.find("tapAria")->visible) << "taps wait for the effect";
    ASSERT_TRUE(rig.until([&] { return rig.find("tapAria")->visible; }));
    EXPECT_FALSE(rig.find("kamaboko")->visible);
    EXPECT_EQ(rig.sound->sm->nowBGM, "");
    ASSERT_TRUE(rig.tap("tapAria"));
    EXPECT_TRUE(rig.settle());
    EXPECT_EQ(rig.sc->currentClass(), e.to);
    EXPECT_EQ(rig.log.back(), e.lastCall);
    EXPECT_FALSE(rig.pro->isPlayingAlbum);
}

// Outside a replay both endings lead to the title even though the floor map waits below. In a
// replay both lead to the floor.
INSTANTIATE_TEST_SUITE_P(
    Endings, EndingExitTest,
    ::testing::Values(Exit{"NormalToTitle", EndingStatus::NORMALEND, false, 1, "TitleScene", "TitleScene._start"},
                      Exit{"NormalReplayToTheAlbumsScene", EndingStatus::NORMALEND, true, 2, "FloorScene", "FloorScene._fukki"},
                      Exit{"NormalReplayOneLevelDown", EndingStatus::NORMALEND, true, 1, "FloorScene", "FloorScene._fukki"},
                      Exit{"TrueToTitle", EndingStatus::TRUEEND, false, 1, "TitleScene", "TitleScene._start"},
                      Exit{"TrueReplayToTheSceneThatWaits", EndingStatus::TRUEEND, true, 1, "FloorScene", "FloorScene._fukki"},
                      Exit{"TrueReplayWithNothingWaiting", EndingStatus::TRUEEND, true, 0, "FloorScene", "FloorScene._start"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
