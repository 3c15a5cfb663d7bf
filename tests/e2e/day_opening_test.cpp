// The day opening played headless by taps: the card, the opening talk with its phone posts,
// the final fade and the floor that follows; then the edge cases of its skip button and its end.
#include <gtest/gtest.h>
#include <filesystem>

#include "e2e/story_app.hpp"
#include "support/display/objects.hpp"
#include "system/SoundManager.hpp"
#include "system/SoundMaster.hpp"
#include "story/StartPhoneController.hpp"
#include "story/StartScene.hpp"
#include "story/TalkScroll.hpp"
#include "support/player/sight.hpp"

namespace {

// Taps through the opening as a player: the talk area while it shows, the phone while it is up.
// Returns the number of taps; stops when the scene has gone.
int playOpening(vt::StoryApp& app, const std::function<void(int)>& each = {}) {
    auto* start = app.scene<StartScene>();
    if (!start) return 0;
    EXPECT_TRUE(app.h.stepUntil([&] { return start->talkHandedOver(); }, 400));
    int taps = 0;
    for (int i = 0; i < 300 && app.scene<StartScene>() == start && !app.main->sceneController()->changing(); ++i) {
        auto& talk = *start->talkManager();
        auto* phone = start->phoneController();
        app.h.stepUntil([&] { return !(talk.textWrite && talk.textWrite->isStart()); }, 400);
        app.h.step(TalkManager::TAP_DELAY_FRAMES + 1);
        if (app.main->sceneController()->changing() || app.scene<StartScene>() != start) break;
        if (phone && phone->isShow && phone->phonePop()->visible && !phone->phonePop()->isPlaying()) {
            app.tap("phonePop");
        } else if (app.part("talkAriaAnime")->visible && talk.isEnabled) {
            app.tap("talkAriaAnime.talkAria.talkAriaBackground");
        } else {
            app.h.step();
            continue;
        }
        if (each) each(++taps);
    }
    return taps;
}

TEST(DayOpening, DayOnePlaysThroughCardTalkAndPhoneToTheFloor) {
    vt::StoryApp app;
    app.fo().setDayCount(1);
    app.go("StartScene");
    auto* start = app.scene<StartScene>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->day(), 1);
    // First visit of the day: no skip button; the card shows day 1.
    EXPECT_FALSE(app.part("skipButtonAnime")->visible);
    app.h.step(30);
    EXPECT_TRUE(app.part("timeLimitView")->visible);
    EXPECT_EQ(static_cast<pf::MovieClip*>(app.part("timeLimitView.timeMC"))->currentFrame(), 1);
    app.png("day_opening_card_640");
    // Taps before the talk is handed over do nothing.
    ASSERT_TRUE(app.tapAt({320, 800}));
    EXPECT_FALSE(start->talkHandedOver());
    // The talk's first step comes without a tap, so without a click.
    auto& click = *app.main->soundMaster()->sm->mySoundSEArr.at("click");
    click.stop();
    ASSERT_TRUE(app.h.stepUntil([&] { return start->talkHandedOver(); }, 400));
    EXPECT_EQ(click.playFlg, 0);

    bool sawPhone = false, slid = false;
    int posts = 0;
    playOpening(app, [&](int) {
        if (auto* image = app.part("backAnime.image"); !slid && image && image->x < 0) {
            slid = true;
            app.png("day_opening_slide_640");
        }
        auto* phone = start->phoneController();
        if (!sawPhone && phone && phone->isShow && phone->talkView()->cellCount() >= 2) {
            sawPhone = true;
            app.png("day_opening_phone_640");
        }
        if (!sawPhone && app.part("talkAriaAnime")->visible) app.png("day_opening_talk_640");
        if (phone) posts = std::max(posts, phone->talkView()->cellCount());
    });
    EXPECT_TRUE(sawPhone);
    EXPECT_GE(posts, 3);
    // The background slides with the portraits.
    EXPECT_TRUE(slid);
    EXPECT_FALSE(app.h.traces().contains("no frame label"));
    app.settle();
    EXPECT_EQ(app.sceneName(), "FloorScene");
}

TEST(DayOpening, TallPhoneShowsCardAndPhone) {
    vt::StoryApp app(vt::tallPhone());
    app.fo().setDayCount(1);
    app.go("StartScene");
    auto* start = app.scene<StartScene>();
    ASSERT_NE(start, nullptr);
    app.h.step(30);
    app.png("day_opening_card_1080");
    bool shot = false, slid = false;
    playOpening(app, [&](int) {
        if (auto* image = app.part("backAnime.image"); !slid && image && image->x < 0) {
            slid = true;
            app.png("day_opening_slide_1080");
        }
        auto* phone = start->phoneController();
        if (!shot && phone && phone->isShow && phone->talkView()->cellCount() >= 2) {
            shot = true;
            app.png("day_opening_phone_1080");
        }
    });
    EXPECT_TRUE(shot);
    EXPECT_TRUE(slid);
}

}  // namespace

namespace {

TEST(DayOpening, EachDayHasItsOwnCard) {
    const std::vector<std::pair<int, std::string>> cards = {
        {1, "Day 1: Wet Pages"}, {5, "Day 5: The Last Chapter"}, {6, "The last morning  -  the roads are open"}};
    vt::StoryApp app;
    for (const auto& [day, text] : cards) {
        app.fo().setDayCount(day);
        app.go("StartScene");
        app.h.step(20);
        EXPECT_EQ(vt::captions(app.part("timeLimitView.timeMC")).rfind(text, 0), 0u) << "day " << day;
    }
}

TEST(DayOpening, SkipButtonOnlyOnceTheDayHasBeenReached) {
    vt::StoryApp app;
    app.fo().setDayCount(1);
    app.fo().setStartingChapter(1, 2);
    app.go("StartScene");
    EXPECT_TRUE(app.part("skipButtonAnime")->visible);
}

TEST(DayOpening, AnOpeningWithoutItsFinalFadeStillGoesToTheFloor) {
    vt::HarnessOptions o;
    // The day-1 opening without its last record, the final fade.
    o.packageFolder = vt::editedPackage("nofade", "Day1.txt", [](auto& day) { day["Start"].erase(day["Start"].size() - 1); });
    vt::StoryApp app(o);
    app.fo().setDayCount(1);
    app.go("StartScene");
    playOpening(app);
    app.settle();
    EXPECT_EQ(app.sceneName(), "FloorScene");
    EXPECT_TRUE(app.h.traces().contains("ended without a final fade"));
    std::filesystem::remove_all(o.packageFolder);
}

TEST(DayOpening, AlbumReplayReturnsToTheWaitingFloorAndLeavesTheAlbum) {
    vt::StoryApp app;
    app.fo().setDayCount(2);
    app.fo().setStartingChapter(2, 2);
    app.go("FloorScene");
    app.pro().isPlayingAlbum = true;
    app.pro().albumPlayDay = 1;
    app.main->sceneController()->addScene("StartScene");
    app.h.step();
    app.settle();
    app.h.step(8);
    auto* start = app.scene<StartScene>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->day(), 1);
    EXPECT_FALSE(app.part("headerManager.titleMC")->visible);
    playOpening(app);
    app.settle();
    EXPECT_EQ(app.sceneName(), "FloorScene");
    EXPECT_FALSE(app.pro().isPlayingAlbum);
    EXPECT_EQ(app.main->sceneController()->getTaikiScene(), nullptr);
    EXPECT_EQ(app.fo().getDayCount(), 2);
}

}  // namespace

namespace {

TEST(DayOpening, DraggingThePostsDoesNotStepTheTalk) {
    vt::StoryApp app;
    app.fo().setDayCount(1);
    app.go("StartScene");
    auto* start = app.scene<StartScene>();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(app.h.stepUntil([&] { return start->talkHandedOver(); }, 400));
    TalkManager& talk = *start->talkManager();
    auto* phone = start->phoneController();
    // Read on until the phone popup is up with its posts.
    for (int i = 0; i < 200 && !(phone->isShow && phone->talkView()->cellCount() >= 2); ++i) {
        app.h.stepUntil([&] { return !(talk.textWrite && talk.textWrite->isStart()); }, 400);
        app.h.step(TalkManager::TAP_DELAY_FRAMES + 1);
        if (phone->isShow) {
            if (!phone->phonePop()->isPlaying()) app.tap("phonePop");
        } else if (app.part("talkAriaAnime")->visible) {
            app.tap("talkAriaAnime.talkAria.talkAriaBackground");
        }
    }
    ASSERT_TRUE(phone->isShow);
    app.h.step(TalkManager::TAP_DELAY_FRAMES + 1);
    const int at = talk.position();
    ASSERT_TRUE(app.dragBy("phonePop.phoneView.talkView.container", {0, 120}, 6));
    EXPECT_EQ(talk.position(), at);
    // A plain tap on the phone goes on.
    app.h.step(30);
    ASSERT_TRUE(app.tap("phonePop.phoneView.talkView.container"));
    EXPECT_NE(talk.position(), at);
}

}  // namespace

namespace {

// While the day card fades in and out over the opening picture, its text never crosses the
// picture's caption showing through it.
TEST(DayOpening, TheDayCardsTextStaysClearOfThePictureWhileItFades) {
    vt::StoryApp app;
    app.fo().setDayCount(1);
    app.go("StartScene");
    auto* card = dynamic_cast<pf::MovieClip*>(app.part("timeLimitView"));
    ASSERT_NE(card, nullptr);
    namespace sight = vt::sight;
    auto captionsOf = [&](const sight::Frame& f, const pf::DisplayObject* root) {
        std::vector<pf::Rect> boxes;
        for (const auto& d : f.items())
            if (sight::Frame::isText(d) && sight::inside(d.owner, root)) boxes.push_back(d.seenBox());
        return boxes;
    };
    int looked = 0;
    for (int i = 0; i < 120 && card->visible; ++i, app.h.step()) {
        if (card->currentFrame() < 2) continue;
        sight::Frame f(app.h.stage());
        for (const pf::Rect& a : captionsOf(f, card))
            for (const pf::Rect& b : captionsOf(f, app.part("backAnime"))) {
                const pf::Rect c = a.intersected(b);
                EXPECT_FALSE(c.width > 1 && c.height > 1) << "at the card's frame " << card->currentFrame();
            }
        ++looked;
    }
    EXPECT_GT(looked, 30);
}

}  // namespace
