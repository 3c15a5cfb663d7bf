#pragma once
// Steps of the final meeting shared by its playthroughs, each by taps through hit testing:
// a true-route save as perfect days 1 to 5 leave it, continue on the title, reading the talk,
// the replies, the evidence picker, the talk's item popup, a bite in the debate, a bad end
// shown on top and the tap back, the true ending. Also the storage folder taken as it stands
// between two frames, as a killed process leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>
#include <string>

#include "meeting/ENDScene.hpp"
#include "meeting/MeetingKit.hpp"
#include "meeting/TrueEndScene.hpp"
#include "meeting/VSController.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/TalkManager.hpp"
#include "story/TitleScene.hpp"
#include "support/player/player.hpp"
#include "system/SoundMaster.hpp"
#include "system/SoundManager.hpp"

namespace vt {

class FinalMeetingSteps {
public:
    explicit FinalMeetingSteps(Player& player) : p(player) {}
    // With the app server's adverts up: the title's own-app advert is closed by its button.
    explicit FinalMeetingSteps(AdvertPlayer& player) : p(player), adverts_(&player) {}

    // Called with a screen's name at the moments worth a picture.
    std::function<void(const std::string&)> onScreen = [](const std::string&) {};

    std::string path(const std::string& inScene) const { return p.scenePath() + "." + inScene; }
    pf::DisplayObject* part(const std::string& inScene) { return p.h.stage().find(path(inScene)); }
    bool shownAt(const std::string& inScene, int frame) {
        auto* c = dynamic_cast<pf::MovieClip*>(part(inScene));
        return c && c->visible && c->currentFrame() == frame && !c->isPlaying();
    }
    std::string text(const std::string& inScene) { return p.seenText(inScene); }
    // What the talk has put up, as a state: polled while waiting, between lines too (the
    // player's taps read each line as seen).
    std::string said() {
        auto* t = dynamic_cast<pf::TextField*>(part("talkAriaAnime.talkAria.bodyText"));
        return t ? t->text() : "";
    }
    std::string music() { return p.main->soundMaster()->sm->nowBGM; }
    TrueEndScene* meeting() { return dynamic_cast<TrueEndScene*>(p.scenes().currentScene()); }
    // Reads the talk as a player does until the predicate holds.
    bool readUntil(const std::function<bool()>& done) {
        TrueEndScene* m = meeting();
        return m && p.readUntil(*m->talkManager(), done);
    }
    bool says(const std::string& line) {
        return readUntil([&] { return said().find(line) != std::string::npos; });
    }
    // Waits without a tap until the talk shows the line (the talk going on by itself).
    bool showsWithoutTap(const std::string& line, int maxFrames = 200) {
        return p.h.stepUntil([&] { return said().find(line) != std::string::npos; }, maxFrames);
    }
    void choose(int n) {
        ASSERT_TRUE(readUntil([&] { return shownAt("selectView", 35); }));
        p.h.step(2);
        onScreen("final_choice");  // the view takes taps once its opening has been reported
        ASSERT_TRUE(p.tap("selectView.select" + std::to_string(n)));
        ASSERT_TRUE(p.h.stepUntil([&] { return !shownAt("selectView", 35); }, 100));
    }

    // A game past day 5: the tutorial done, every day cleared, then what `after` adds; written
    // through the store and launched again from the file, up to the title's live buttons.
    void relaunchPastDayFive(const std::function<void(MyFileObjectManager&)>& after) {
        ASSERT_TRUE(p.waitForScene("TitleScene"));
        MyFileObjectManager& fo = *p.main->foManager();
        fo.setIsReset(false);
        fo.setOP(2);
        for (int d = 1; d <= 5; ++d) {
            fo.setClearChapter(d, true);
            fo.setStartingChapter(d, 1);
        }
        fo.setHadClear(true);
        after(fo);
        p.main->so()->flushNow();
        p.relaunch();
        waitForTitleButtons();
    }
    // What a fresh game holds after perfect days 1 to 5 with the true route opened: each day
    // cleared with suspicion 0 and no rise, the normal ending seen before, the route's four
    // steps found; the day-5 clear moved the day to 7.
    void launchOnTheTrueRoute() {
        relaunchPastDayFive([](MyFileObjectManager& fo) {
            for (int d = 1; d <= 5; ++d) fo.setClearScore(d, 0, 0);
            fo.setFirstClear(2);
            fo.setTrueRoot(4);
            fo.setEnding(1);
            fo.setEnding(2);
            fo.setDayCount(7);
        });
    }
    void waitForTitleButtons() {
        ASSERT_TRUE(arriveAt("TitleScene"));
        if (adverts_) {
            ASSERT_TRUE(adverts_->closeOwnAppAdvert());
        }
        auto* title = dynamic_cast<TitleScene*>(p.scenes().currentScene());
        ASSERT_TRUE(p.h.stepUntil([&] { return title->buttonsLive(); }, 100));
    }
    bool arriveAt(const std::string& scene) { return p.arriveAt(scene); }
    // Continue on the title; the final meeting reads its first line.
    void continueIntoTheMeeting() {
        ASSERT_TRUE(p.tap("titleAnime.continueButton"));
        ASSERT_TRUE(arriveAt("TrueEndScene"));
        ASSERT_TRUE(says("One more meeting. The real one."));
    }

    // The reply that tells the old story, up to the evidence picker with its list open.
    void tellTheStory() {
        choose(1);
        ASSERT_TRUE(says("Thirty years ago, a guest vanished."));
        ASSERT_TRUE(readUntil([&] { return shownAt("showItemAnime", 10); }));
        p.h.step(2);
        onScreen("final_evidence_list");
    }
    // Picks an item in the open picker and presents it.
    void present(int icon, const std::string& title) {
        ASSERT_TRUE(p.tapWhenReady("showItemAnime.showItemView.itemList.icon" + std::to_string(icon)));
        EXPECT_EQ(text("showItemAnime.showItemView.itemDetail.titleText"), title) << "icon " << icon;
        onScreen("final_evidence_detail");
        ASSERT_TRUE(p.tap("showItemAnime.showItemView.itemDetail.decideButton"));
    }
    // The guest book is presented; the talk's item popup brings the photo, now known; up to the
    // debate waiting for its bite.
    void presentTheGuestBookAndOpenTheDebate() {
        present(1, "Old guest book");
        ASSERT_TRUE(p.h.stepUntil([&] { return part("showItemView.itemAria.image.Item7_1") && part("showItemView")->visible; }, 60));
        ASSERT_TRUE(says("This guest book. Her name is here."));
        ASSERT_TRUE(readUntil([&] { return p.hittable(path("getItemView.closeButton")); }));
        EXPECT_EQ(text("getItemView.itemTexts.itemTitleText"), "Old photo (known)");
        onScreen("final_get_item");
        ASSERT_TRUE(p.tap("getItemView.closeButton"));
        ASSERT_TRUE(says("My grandmother. That is her name."));
        waitForTheDebate();
    }
    void waitForTheDebate() {
        VSController* vs = meeting()->meetingKit()->vs.get();
        ASSERT_TRUE(readUntil([&] { return vs->vsTextRollCon() && part("vsStart4")->visible && part("biteButton")->visible; }));
    }
    // Bites the statement of the debate's exchange `talkNo` once it can be reached.
    void bite(int talkNo) {
        VSController* vs = meeting()->meetingKit()->vs.get();
        ASSERT_TRUE(p.h.stepUntil([&] { return vs->vsTextRollCon() && vs->vsTextRollCon()->getTalkNo() == talkNo && p.hittable(path("biteButton")); }, 600));
        p.h.step(30);
        onScreen("final_debate");
        ASSERT_TRUE(p.tap("biteButton"));
    }
    // The right bite, and the talk to the final fade: the true ending comes on top.
    void winTheDebate() {
        bite(2);
        ASSERT_TRUE(says("Not from nothing. From Tsuru."));
        ASSERT_TRUE(says("Yes. Together."));
        TrueEndScene* m = meeting();
        ASSERT_TRUE(readUntil([&] { return p.scenes().currentClass() == "ENDScene"; }));
        ASSERT_TRUE(p.waitForScene("ENDScene"));
        EXPECT_EQ(p.scenes().getTaikiScene(), static_cast<IFScene*>(m));
        ASSERT_TRUE(p.h.stepUntil([&] { return p.hittable(path("tapAria")); }, 200));
        EXPECT_EQ(dynamic_cast<pf::MovieClip*>(part("endingImage"))->currentFrame(), 2);
        onScreen("final_true_end");
    }
    void leaveTheTrueEnding() {
        ASSERT_TRUE(p.tap("tapAria"));
        ASSERT_TRUE(arriveAt("TitleScene"));
    }

    // The talk runs into a bad end: it comes on top of the waiting meeting with its picture
    // and music, and types its narrative until the tap area takes the tap back.
    ENDScene* badEndOnTop(int no) {
        TrueEndScene* m = meeting();
        bool reached = readUntil([&] { return p.scenes().currentClass() == "ENDScene"; }) && p.waitForScene("ENDScene");
        EXPECT_TRUE(reached) << "no bad end " << no;
        if (!reached) return nullptr;
        auto* end = dynamic_cast<ENDScene*>(p.scenes().currentScene());
        EXPECT_EQ(p.scenes().getTaikiScene(), static_cast<IFScene*>(m)) << "the meeting waits below";
        EXPECT_NE(part("badendImage.BadendImage7_" + std::to_string(no)), nullptr);
        EXPECT_EQ(music(), "badend1");
        // A tap while the narrative is typed is not taken: typing goes on, the ending stays.
        EXPECT_TRUE(p.h.stepUntil([&] { return end->isTextStart; }, 60));
        EXPECT_TRUE(p.tap("tapAria"));
        p.h.step(10);
        EXPECT_EQ(p.scenes().currentScene(), static_cast<IFScene*>(end));
        EXPECT_TRUE(end->isTextStart);
        EXPECT_TRUE(p.h.stepUntil([&] { return !end->isTextStart && p.hittable(path("tapAria")); }, 2000));
        onScreen("final_bad_end_" + std::to_string(no));
        return end;
    }
    // The tap on a day-7 bad end: the same meeting again, with its music.
    void backIntoTheMeeting(TrueEndScene* m) {
        ASSERT_TRUE(p.tap("tapAria"));
        ASSERT_TRUE(p.waitForScene("TrueEndScene"));
        ASSERT_EQ(meeting(), m) << "the same meeting, not a new one";
        EXPECT_EQ(music(), "kaigi7") << "the meeting's music plays again";
    }

    // The storage folder as a killed process leaves it between two frames: the writes the
    // game has handed to the disk have landed (as before any tick of the runtime), nothing
    // else is written. The caller removes the copy.
    std::filesystem::path killedCopy(const std::string& tag) {
        namespace fs = std::filesystem;
        p.h.runtime().storage().waitForWrites();
        fs::path dir = fs::temp_directory_path() / ("velmora-killed-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(p.h.storageFolder(), dir, fs::copy_options::recursive);
        return dir;
    }

    Player& p;

private:
    AdvertPlayer* adverts_ = nullptr;
};

}  // namespace vt
