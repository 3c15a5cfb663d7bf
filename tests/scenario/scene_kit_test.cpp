// The scene kit: a missing part is one trace line and one hidden stand-in however often it is
// asked for, optional parts are null, and taps from a table reach their handler only while
// their scene lives, darkening or not as the row says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/library.hpp"
#include "scenario/SceneKit.hpp"
#include "support/display/objects.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"

namespace {

struct KitScene {
    void onPlain() { taps.push_back("plain"); }
    void onLight() { taps.push_back("light"); }
    std::vector<std::string> taps;
};

class SceneKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        root->name = "scene";
        h.stage().addChild(root);
        for (auto [n, x] : {std::pair{"plain", 0.0}, std::pair{"light", 200.0}}) {
            auto b = std::make_shared<pf::MovieClip>();
            b->name = n;
            b->x = x;
            b->addChild(vt::box(0, 0, 100, 100));
            root->addChild(b);
        }
    }
    void TearDown() override { clicks.removeEventListenerAll(root.get()); }

    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> root = std::make_shared<pf::Sprite>();
};

TEST_F(SceneKitTest, AMissingPartIsOneLineAndOneStandInHoweverOftenAsked) {
    SceneParts parts(root.get(), "KitScene");
    EXPECT_EQ(parts.get("plain"), root->find("plain"));
    h.traces().clear();
    pf::MovieClip* first = parts.get("gone.part");
    pf::DisplayObject* again = parts.get<pf::DisplayObject>("gone.part");
    EXPECT_EQ(again, first);
    EXPECT_FALSE(first->visible);
    EXPECT_EQ(h.traces().lines(), std::vector<std::string>{"KitScene: the layout has no gone.part"});
    // Asked as a type the first stand-in is not, a stand-in of that type.
    EXPECT_NE(parts.get<pf::DisplayObjectContainer>("gone.part"), nullptr);
    EXPECT_EQ(parts.optional("gone.other"), nullptr);
    EXPECT_EQ(parts.optional("plain"), root->find("plain"));
}

TEST_F(SceneKitTest, TapsFromATableReachTheSceneOnlyWhileItLives) {
    SceneParts parts(root.get(), "KitScene");
    KitScene scene;
    auto alive = std::make_shared<bool>(true);
    h.traces().clear();
    registerTaps<KitScene>(&clicks, parts, &scene, alive,
                           {{"plain", &KitScene::onPlain}, {"light", &KitScene::onLight, false}, {"gone", &KitScene::onPlain}});
    EXPECT_TRUE(h.traces().contains("KitScene: the layout has no gone"));
    ASSERT_NE(clicks.recordOf(root->find("light")), nullptr);
    EXPECT_EQ(clicks.recordOf(root->find("light"))->meido, 0);
    EXPECT_EQ(clicks.recordOf(root->find("plain"))->meido, -0.3);
    ASSERT_TRUE(h.tap("scene.plain"));
    ASSERT_TRUE(h.tap("scene.light"));
    EXPECT_EQ(scene.taps, (std::vector<std::string>{"plain", "light"}));
    alive.reset();
    ASSERT_TRUE(h.tap("scene.plain"));
    EXPECT_EQ(scene.taps.size(), 2u);
}

// A holder shows one picture, named after its class; a class the library cannot make leaves it
// empty with the owner's trace line, and so does a scene without a library.
TEST_F(SceneKitTest, ReplacePictureLeavesOnlyTheNewPictureOrNone) {
    pf::Library library;
    ASSERT_TRUE(library.loadText(R"({"KitPicture": {"kind": "sprite", "width": 10, "height": 10, "color": "#ff0000"}})", "kit"));
    auto holder = std::make_shared<pf::Sprite>();
    holder->addChild(vt::box(0, 0, 5, 5));
    h.traces().clear();

    replacePicture(holder.get(), &library, "KitPicture", "KitScene");
    ASSERT_EQ(holder->numChildren(), 1);
    EXPECT_EQ(holder->getChildByName("KitPicture"), holder->getChildAt(0));
    EXPECT_TRUE(h.traces().lines().empty());

    for (const pf::Library* lib : {static_cast<const pf::Library*>(&library), static_cast<const pf::Library*>(nullptr)}) {
        SCOPED_TRACE(lib ? "unknown class" : "no library");
        replacePicture(holder.get(), &library, "KitPicture", "KitScene");
        h.traces().clear();
        replacePicture(holder.get(), lib, "Gone", "KitScene");
        EXPECT_EQ(holder->numChildren(), 0);
        ASSERT_EQ(h.traces().lines().size(), 1u);
        EXPECT_EQ(h.traces().lines()[0].rfind("KitScene: ", 0), 0u) << h.traces().lines()[0];
        EXPECT_NE(h.traces().lines()[0].find("Gone"), std::string::npos) << h.traces().lines()[0];
    }
    replacePicture(nullptr, &library, "KitPicture", "KitScene");  // a holder the layout lacks
}

TEST(GuardedTest, CallsThroughOnlyWhileTheTokenLives) {
    auto alive = std::make_shared<bool>(true);
    int sum = 0;
    auto add = guarded(alive, [&](int n) { sum += n; });
    add(2);
    alive.reset();
    add(3);
    EXPECT_EQ(sum, 2);
}

}  // namespace
