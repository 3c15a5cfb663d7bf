// The talk engine stepping an arbitrary script with arbitrary taps, frames, choices and skips,
// over the package's scripts and placeholder library: no crash, and every step ends (the
// fuzzer's time-out catches a step that does not). The script is one JSON value: a talk
// list, or an object whose "a" is the list and whose "s", "n", "i" and "c" are the choice,
// next, item and member-choice tables the scenes hand the engine.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/FadeController.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SelectController.hpp"
#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "support/display/objects.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"

namespace {

using Json = ScriptValue::Json;

std::string packageText(const std::string& name) {
    std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/textfile/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The package's scripts and library, read once: the engine only reads them.
struct Package {
    Pro pro{Pro::TextSource{packageText, [] {}}};
    pf::Library library;
    Package() {
        pro.setText1();
        pro.setText2();
        library.load(std::string(VELMORA_PACKAGE_DIR) + "/assets/library");
    }
};

Package& package() {
    static Package p;
    return p;
}

std::shared_ptr<pf::Sprite> sprite(const char* name) {
    auto s = std::make_shared<pf::Sprite>();
    s->name = name;
    return s;
}

const Json* member(const Json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

}  // namespace

VELMORA_FUZZ_TARGET(talk_engine) {
    vfuzz::quietTraces();
    Package& pkg = package();
    vfuzz::Input in(data, size);
    Json script = Pro::parseScript("fuzz", "{\"v\":" + in.field(16384) + "}")["v"];
    const Json* list = script.is_array() ? &script : member(script, "a");

    nlohmann::json save = nlohmann::json::object();
    MyFileObjectManager fo{save, [] {}, &pkg.pro};
    fo._ini();
    fo.setDayCount(1 + in.byte() % 5);
    MyClickManager clicks;

    auto scene = std::make_shared<pf::Sprite>();
    auto talkAria = std::make_shared<pf::MovieClip>();
    auto inner = sprite("talkAria");
    inner->addChild(sprite("kamaboko"));
    talkAria->addChild(inner);
    auto fadePop = vt::clipWithStops(
        13, {{"fadeInBlack", 2}, {"fadeOutBlack", 5}, {"longFadeInBlack", 8}, {"finalFadeInBlack", 11}},
        {1, 4, 7, 10, 13});
    auto back = vt::clipWithStops(
        12, {{"transitionFadeBack", 2}, {"moveLeftBack", 5}, {"moveRightBack", 7}, {"fallBack", 9}}, {1, 4, 6, 8, 12});
    back->addChild(sprite("image2"));
    back->addChild(sprite("image"));
    auto selectView = std::make_shared<pf::MovieClip>();
    auto title = sprite("title");
    scene->addChild(back);
    scene->addChild(talkAria);
    scene->addChild(selectView);
    scene->addChild(fadePop);
    auto body = std::make_shared<pf::TextField>();
    auto name = std::make_shared<pf::TextField>();
    body->setWidth(580);
    body->setHeight(180);

    FadeController fade(fadePop.get(), scene.get());
    AnimationController backController(scene.get(), back.get());
    SelectController select(selectView.get(), talkAria.get(), clicks, nullptr);
    int sceneChanges = 0;
    {
        TalkServices s;
        s.foManager = &fo;
        s.pro = &pkg.pro;
        s.library = &pkg.library;
        s.clickManager = &clicks;
        s.sinsaCheck = [] { return true; };
        s.toScene = [&](const std::string&) { ++sceneChanges; };
        s.toSceneWithoutInter = s.toScene;
        s.addSceneWithoutInter = s.toScene;
        s.sendForImage = [](const std::string&, pf::BitmapDataPtr) {};
        TalkManager tm(body.get(), name.get(), nullptr, s);
        tm.talkAriaAnime = talkAria.get();
        tm.fadeController = &fade;
        tm.backgroundAnime = back.get();
        tm.backgroundController = &backController;
        tm.titleAnime = title.get();
        tm.selectController = &select;
        tm.selectObjectArray = member(script, "s");
        tm.nextObjectArray = member(script, "n");
        tm.itemTextObjectArray = member(script, "i");
        tm.charaSelectTextObject = member(script, "c");
        tm.finishFinalAnimation = [] {};
        tm.finishSkipTalkFunc = [](int) {};

        auto frame = [&] {
            pf::MovieClip::advanceAll();
            tm.play_loop();
            select.play_loop();
            pf::MovieClip::runAllPendingActions();
        };
        tm.setTextObject(list);
        bool shared = false;
        // At most 256 actions of at most 49 frames: a run is bounded whatever the input.
        for (int n = 0; n < 256 && !in.empty(); ++n) {
            const std::uint8_t op = in.byte();
            switch (op % 8) {
                case 0:
                case 1:
                case 2:
                    (void)tm.shouldNextTalk();
                    break;
                case 3:
                    // A tap completes a line being typed: a few frames go a long way.
                    for (int f = (op >> 3) == 31 ? 48 : (op >> 3) % 8; f >= 0; --f) frame();
                    break;
                case 4:
                    tm.finishSelect(std::to_string((op >> 3) % 4));
                    break;
                case 5:
                    tm.toggleSkip();
                    break;
                case 6:
                    tm.setTextObjectWithIndex(list, static_cast<int>(op >> 3) - 2);
                    break;
                case 7:
                    // The share button draws a whole share picture: once a run at most.
                    if ((op >> 3) == 31 && !shared) {
                        shared = true;
                        tm.tweetLine();
                    } else {
                        tm.playLastBGM();
                    }
                    break;
            }
        }
        for (int f = 0; f < 8; ++f) frame();
    }
    return 0;
}
