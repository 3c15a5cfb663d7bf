#pragma once
// The story screens' parts built by hand on the headless harness: the sample scripts, a real
// progress store over a plain object, the click manager, the sound table and the picture
// cache, handed in as a scene gets them. No application object and no scene controller.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/display/library.hpp"
#include "platform/display/stage.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneServices.hpp"
#include "story/TalkBox.hpp"
#include "story/TalkScroll.hpp"
#include "support/harness/harness.hpp"
#include "system/BitmapDataMaster.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SoundMaster.hpp"

namespace vt {

inline std::string packageText(const std::string& rel) {
    std::ifstream in(std::string(VELMORA_PACKAGE_DIR) + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class StoryParts : public ::testing::Test {
protected:
    void SetUp() override {
        lib().bindClass<TalkScroll>("TalkScroll");
        TalkBox::bindClasses(lib());
        PopupView::bindClass(lib());
        pro = std::make_unique<Pro>(Pro::TextSource{[](const std::string& f) { return packageText("textfile/" + f); }, [] {}});
        pro->setText1();
        pro->setText2();
        fo = std::make_unique<MyFileObjectManager>(data, [this] { ++flushes; }, pro.get());
        fo->_ini();
        sound = std::make_unique<SoundMaster>(h.runtime().mixer(), [] { return 0; });
        icons = std::make_unique<BitmapDataMaster>(nullptr);
        icons->makeBitmapData = [this](const std::string& n) { return lib().bitmapData(n); };
        scene = std::make_shared<pf::Sprite>();
        scene->name = "scene";
        h.stage().addChild(scene);
    }

    pf::Library& lib() { return h.runtime().library(); }

    SceneServices services() {
        SceneServices s;
        s.library = &lib();
        s.foManager = fo.get();
        s.pro = pro.get();
        s.myClickManager = &clicks;
        s.soundMaster = sound.get();
        s.bitmapDataMaster = icons.get();
        s.stageHeight = s.displaynHeight = 960;
        return s;
    }

    // A library instance placed in the test scene under that name.
    template <class T = pf::MovieClip>
    std::shared_ptr<T> place(const std::string& cls, const std::string& name) {
        auto o = lib().createAs<T>(cls);
        o->name = name;
        scene->addChild(o);
        return o;
    }
    std::string path(const std::string& inScene) const { return "scene." + inScene; }

    Harness h;
    nlohmann::json data = nlohmann::json::object();
    int flushes = 0;
    std::unique_ptr<Pro> pro;
    std::unique_ptr<MyFileObjectManager> fo;
    MyClickManager clicks{-0.3};
    std::unique_ptr<SoundMaster> sound;
    std::unique_ptr<BitmapDataMaster> icons;
    std::shared_ptr<pf::Sprite> scene;
};

}  // namespace vt
