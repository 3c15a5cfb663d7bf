// Plays the sample opening (textfile/OP.txt) headless from its first record to its final fade
// by tapping the talk area, as the opening scene wires the talk engine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "platform/io/storage.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/harness/harness.hpp"
#include "support/player/sight.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/SoundMaster.hpp"

using namespace TalkResult;
using Json = ScriptValue::Json;

namespace {

// The background clip of the opening scene; the pictures the opening names come from the
// package's library.
const char* kSceneAssets = R"({
  "E2EBackAnime": {"kind": "clip", "frames": 14,
    "labels": {"transitionFadeBack": 2, "moveLeftBack": 5, "moveRightBack": 7, "fallBack": 9, "shakeBack": 12},
    "actions": {"1": ["stop"], "4": ["stop"], "6": ["stop"], "8": ["stop"], "11": ["stop"], "14": ["stop"]},
    "children": [{"name": "image2", "kind": "sprite"}, {"name": "image", "kind": "sprite"}]}
})";

std::string readPackageText(const std::string& rel) {
    std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(OpeningPlaythrough, TapsThroughTheWholeOpening) {
    vt::Harness h;
    auto& lib = h.runtime().library();
    ASSERT_TRUE(lib.loadText(kSceneAssets, "e2e"));

    const Json op = Pro::parseScript("OP.txt", readPackageText("textfile/OP.txt"));
    const Json& talk = op["OP"];
    ASSERT_TRUE(talk.is_array());
    std::vector<std::pair<std::string, std::string>> expectedLines;
    for (const auto& r : talk) {
        TalkRecord rec(r);
        if (rec.isKind("1")) expectedLines.emplace_back(rec.name(), rec.body().value_or(""));
    }
    ASSERT_GT(expectedLines.size(), 10u);

    MyFileObject* so = MyFileObject::getLocal("vexa", h.runtime());
    Pro pro;
    MyFileObjectManager fo(*so, &pro);
    fo._ini();
    fo.setDayCount(0);
    SoundMaster sound(h.runtime().mixer(), [] { return 0; });
    MyClickManager clicks(-0.3);

    // The opening scene's parts.
    auto scene = std::make_shared<pf::Sprite>();
    scene->name = "scene";
    h.stage().addChild(scene);
    auto back = lib.createAs<pf::MovieClip>("E2EBackAnime");
    back->name = "backAnime";
    scene->addChild(back);
    auto talkAria = lib.createAs<pf::MovieClip>("TalkAriaAnime");
    talkAria->name = "talkAriaAnime";
    scene->addChild(talkAria);
    auto fadePop = lib.createAs<pf::MovieClip>("FadeInOutPop");
    fadePop->name = "fadePop";
    fadePop->visible = false;
    scene->addChild(fadePop);

    auto* bodyText = talkAria->findAs<pf::TextField>("talkAria.bodyText");
    auto* nameText = talkAria->findAs<pf::TextField>("talkAria.nameText");
    ASSERT_TRUE(bodyText && nameText);
    TalkServices services;
    services.foManager = &fo;
    services.pro = &pro;
    services.soundMaster = &sound;
    services.library = &lib;
    services.clickManager = &clicks;
    std::vector<std::string> sharedMessages;
    pf::BitmapDataPtr sharedPicture;
    services.sendForImage = [&](const std::string& m, pf::BitmapDataPtr b) {
        sharedMessages.push_back(m);
        sharedPicture = b;
    };
    TalkManager tm(bodyText, nameText, talkAria->find("talkAria.tweetButton"), services);
    FadeController fade(fadePop.get(), scene.get());
    AnimationController backController(scene.get(), back.get());
    tm.fadeController = &fade;
    tm.backgroundAnime = back.get();
    tm.backgroundController = &backController;
    tm.talkAriaAnime = talkAria.get();
    bool finished = false;
    tm.finishFinalAnimation = [&] { finished = true; };
    tm.setTextObject(&talk);

    std::vector<int> results;
    std::vector<std::string> shownLines;
    bool ended = false;
    clicks.addEventListener(talkAria->find("talkAria.talkAriaBackground"), [&](pf::Event&) {
        const int r = tm.shouldNextTalk();
        results.push_back(r);
        if (r == TALK_TEXT_SHOWN) shownLines.push_back(tm.lastLine());
        if (r == TALK_END) ended = true;
    });
    scene->addEventListener(pf::ev::ENTER_FRAME, [&](pf::Event&) { tm.play_loop(); });

    // The talk area's entry; taps wait for it.
    tm.isEnabled = false;
    talkAria->gotoAndPlay("startFadeIn");
    ASSERT_TRUE(h.stepUntil([&] { return !talkAria->isPlaying(); }, 60));
    tm.isEnabled = true;

    bool sharedOnce = false;
    int taps = 0;
    while (!finished && taps < 400) {
        // A tap lands once typing, the tap delay and any waiting command are over.
        ASSERT_TRUE(h.stepUntil([&] { return finished || (tm.isEnabled && !tm.textWrite->isStart()); }, 600))
            << "the talk hangs after " << results.size() << " taps";
        if (finished) break;
        h.step(TalkManager::TAP_DELAY_FRAMES + 1);
        if (!talkAria->visible) {
            ADD_FAILURE() << "talk area hidden while the talk waits for a tap at record " << tm.position();
            break;
        }
        ASSERT_TRUE(h.tap("scene.talkAriaAnime.talkAria.talkAriaBackground"));
        ++taps;
        if (!sharedOnce && tm.lastName() == "Tsuru" && results.back() == TALK_TEXT_SHOWN) {
            // The speaker as a reader finds it: on the screen, then its text.
            EXPECT_EQ(vt::sight::unseen(vt::sight::Frame(h.stage()), nameText), "");
            EXPECT_EQ(nameText->text(), "Tsuru");
            h.step(TalkManager::TAP_DELAY_FRAMES + 1);
            EXPECT_TRUE(h.tap("scene.talkAriaAnime.talkAria.tweetButton"));
            sharedOnce = true;
        }
    }
    ASSERT_TRUE(finished) << "the final fade never ended";
    EXPECT_FALSE(ended);  // the opening ends with its final fade, not at a tap
    EXPECT_TRUE(fadePop->visible);  // and the screen stays black for the scene change
    EXPECT_FALSE(talkAria->visible);

    // Every line, in order, once: nothing skipped by a double step, nothing replayed.
    std::vector<std::string> expectedBodies;
    for (auto& [n, b] : expectedLines) expectedBodies.push_back(b);
    std::vector<std::string> seen;
    for (const auto& e : fo.getTalkLog()) seen.push_back(e[1].get<std::string>());
    EXPECT_EQ(seen, expectedBodies);
    // Lines reached by a fade's own step are shown without a tap result.
    EXPECT_LT(shownLines.size(), expectedBodies.size());
    for (int r : results) EXPECT_TRUE(r == TALK_TEXT_SHOWN || r == TALK_WAITING) << r;
    EXPECT_EQ(std::count(results.begin(), results.end(), TALK_END), 0);
    EXPECT_EQ(sharedMessages, std::vector<std::string>{"Tsuru「Welcome, Inkwell Mystery Club.」"});
    EXPECT_TRUE(sharedPicture && sharedPicture == lib.bitmapData("SNSImage0"));  // the package's share picture
    EXPECT_EQ(tm.lastBGM(), "");  // "stopFadeOut" forgot the music
    // Every picture and sound the opening names is in the package.
    EXPECT_FALSE(h.traces().contains("in the library"));
    EXPECT_FALSE(h.traces().contains("unknown sound"));

    // The talk log reached the primary save file.
    h.step(5);
    auto bytes = h.readStorageFile("vexa_prim");
    ASSERT_TRUE(bytes.has_value());
    nlohmann::json saved;
    ASSERT_EQ(pf::decodeValue(*bytes, saved), pf::DecodeStatus::Ok);
    // The file holds the save object's data, possibly inside an envelope.
    const nlohmann::json* log = nullptr;
    if (saved.contains("talkLog")) log = &saved["talkLog"];
    else if (saved.contains("data") && saved["data"].contains("talkLog")) log = &saved["data"]["talkLog"];
    ASSERT_NE(log, nullptr) << saved.dump().substr(0, 300);
    ASSERT_EQ(log->size(), expectedLines.size());
    EXPECT_EQ((*log)[0], nlohmann::json::array({expectedLines[0].first, expectedLines[0].second}));
    EXPECT_EQ(log->back(), nlohmann::json::array({expectedLines.back().first, expectedLines.back().second}));
}

}  // namespace
