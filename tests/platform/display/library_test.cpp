#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"

using namespace pf;

namespace {

// Stands in for the text module's field.
struct FakeText : Sprite {
    TextFieldDef def;
};

// A failed ASSERT in SetUp keeps the test body from running, so an absent data folder shows up as
// one clear failure.
struct LibraryFixture : ::testing::Test {
    Library lib;
    Stage stage;
    void SetUp() override {
        lib.setTextFieldFactory([](const TextFieldDef& d) {
            auto t = std::make_shared<FakeText>();
            // Keeping the definition lets a test read what the library parsed for the field.
            t->def = d;
            return t;
        });
        ASSERT_GT(lib.load(std::filesystem::path(VELMORA_PACKAGE_DIR) / "assets/library"), 0u);
    }
};

// The extra member proves that the object made is a real Panel and not a plain MovieClip filled
// with the same data.
struct Panel : MovieClip {
    int built = 1;
};

}  // namespace

TEST_F(LibraryFixture, TheShippedLibraryDefinesEachClassOnce) {
    EXPECT_EQ(lib.definedAgain(), std::vector<std::string>{});
}

// The meeting screens' library is written by a script; an edit made in the file alone would be
// lost the next time the script runs.
TEST(LibraryData, TheMeetingLibraryIsWhatItsScriptWrites) {
    const std::filesystem::path root(VELMORA_PACKAGE_DIR), out = std::filesystem::path(::testing::TempDir()) / "meeting.json";
    const std::string command = "python3 \"" + (root / "scripts/gen_meeting_library.py").string() + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string written = read(out), committed = read(root / "assets/library/meeting.json");
    std::filesystem::remove(out);
    ASSERT_FALSE(written.empty());
    if (written == committed) return;
    std::istringstream a(written), b(committed);
    std::string la, lb;
    int line = 0;
    while (++line, std::getline(a, la) && std::getline(b, lb) && la == lb) {
    }
    ADD_FAILURE() << "assets/library/meeting.json differs from what scripts/gen_meeting_library.py writes, from line " << line
                  << ":\n  script: " << la << "\n  file:   " << lb;
}

TEST(LibraryData, AClassDefinedAgainIsNamedWithTheFileThatDidIt) {
    Library lib;
    ASSERT_TRUE(lib.loadText(R"({"Card": {"kind": "sprite"}, "Other": {"kind": "sprite"}})", "a.json"));
    ASSERT_TRUE(lib.loadText(R"({"Card": {"kind": "clip", "frames": 4}})", "b.json"));
    EXPECT_EQ(lib.definedAgain(), std::vector<std::string>{"b.json: class \"Card\""});
    EXPECT_EQ(lib.createAs<MovieClip>("Card")->totalFrames(), 4);
}

// A folder is read on several threads, the largest files first; what they define is still
// taken in file order, so a class defined again is the later file's.
TEST(LibraryData, AFolderReadOnSeveralThreadsKeepsTheLaterFilesClass) {
    const auto folder = std::filesystem::temp_directory_path() / ("velmora_library_order_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(folder / name) << text; };
    std::string padding;
    for (int i = 0; i < 400; ++i) padding += ", \"Pad" + std::to_string(i) + "\": {\"kind\": \"sprite\"}";
    write("a.json", R"({"Card": {"kind": "sprite"}})");
    write("b.json", "{\"Big\": {\"kind\": \"sprite\"}" + padding + "}");
    write("c.json", R"({"Card": {"kind": "clip", "frames": 4}, "Middle": {"kind": "sprite"}, "M2": {"kind": "sprite"}})");
    write("d.json", R"({"Card": {"kind": "clip", "frames": 7}})");
    Library lib;
    EXPECT_EQ(lib.load(folder), 404u);
    EXPECT_EQ(lib.definedAgain(), (std::vector<std::string>{"c.json: class \"Card\"", "d.json: class \"Card\""}));
    EXPECT_EQ(lib.createAs<MovieClip>("Card")->totalFrames(), 7);
    std::filesystem::remove_all(folder);
}

TEST_F(LibraryFixture, ClipFromDataHasItsTimelineChildrenAndFrame1Actions) {
    auto clip = lib.createAs<MovieClip>("TestClip");
    EXPECT_EQ(clip->className, "TestClip");
    EXPECT_EQ(clip->totalFrames(), 20);
    EXPECT_FALSE(clip->isPlaying());  // frame 1 stopped it at creation
    ASSERT_EQ(clip->labels().size(), 3u);
    EXPECT_EQ(clip->currentLabel(), "rest");

    // This raw pointer is used again after many ticks, so the panel must remain the same object on
    // every frame visited here.
    auto* panel = clip->getChildByName("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_DOUBLE_EQ(panel->x, 10);
    EXPECT_DOUBLE_EQ(panel->alpha, 0);
    EXPECT_EQ(clip->getChildByName("badge"), nullptr);
    auto* label = clip->findAs<FakeText>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->def.text, "Hello");
    EXPECT_DOUBLE_EQ(label->def.fontSize, 24);
    EXPECT_DOUBLE_EQ(label->y, 60);
    EXPECT_EQ(clip->getBounds(clip.get()), (Rect{0, 0, 200, 100}));  // the placeholder look

    stage.addChild(clip);
    clip->gotoAndPlay("open");
    for (int i = 0; i < 9; ++i) stage.tickFrame();
    EXPECT_EQ(clip->currentFrame(), 10);
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_DOUBLE_EQ(panel->alpha, 1);  // faded in over frames 1-10
    auto* badge = clip->getChildByName("badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->className, "TestBadge");
    clip->gotoAndPlay(11);
    // The first tick acts on frame 11 itself and the other nine advance, ending on 20.
    for (int i = 0; i < 10; ++i) stage.tickFrame();
    EXPECT_EQ(clip->currentFrame(), 20);
    EXPECT_DOUBLE_EQ(panel->alpha, 0.5);  // frame 20's action on a child
    EXPECT_EQ(clip->getChildByName("badge"), nullptr);
}

TEST_F(LibraryFixture, OneFrameClipPlacedByCodeAfterCreation) {
    auto pop = lib.createAs<MovieClip>("TestPopup");
    EXPECT_FALSE(pop->visible);  // frame 1 hid it at once
    // Position and visibility are set after creation, when frame 1 has already run. A one-frame
    // clip doesn't enter its frame again, so the ticks below leave these values alone; a rerun
    // would hide it and move it back to y = 0.
    pop->x = 40;
    pop->y = 89;  // the scene's shift wins over frame 1's move to (0, 0)
    pop->visible = true;
    stage.addChild(pop);
    for (int i = 0; i < 3; ++i) stage.tickFrame();
    EXPECT_DOUBLE_EQ(pop->y, 89);
    EXPECT_TRUE(pop->visible);
}

TEST_F(LibraryFixture, LoopingClipTweensAChild) {
    auto loop = lib.createAs<MovieClip>("TestLoop");
    auto* dot = loop->getChildByName("dot");
    ASSERT_NE(dot, nullptr);
    stage.addChild(loop);
    stage.tickFrame();  // 2
    EXPECT_DOUBLE_EQ(dot->x, 10);
    stage.tickFrame();  // 3
    stage.tickFrame();  // 4 -> goto 2
    // The tick that reaches frame 4 also runs its goto, so the clip already shows 2 when the tick
    // returns. The dot is the same object, back at frame 2's x.
    EXPECT_EQ(loop->currentFrame(), 2);
    EXPECT_EQ(loop->getChildByName("dot"), dot);
    EXPECT_DOUBLE_EQ(dot->x, 10);
}

TEST_F(LibraryFixture, BitmapsAreSharedPixels) {
    auto a = lib.bitmapData("TestIcon");
    EXPECT_EQ(a->width(), 64);
    EXPECT_EQ(a->height(), 48);
    EXPECT_EQ(a->getPixel32(3, 3), 0xFF88CC88u);
    EXPECT_EQ(a->caption, "icon");
    // Pointer equality: a repeated request returns the living picture instead of building a second
    // one.
    EXPECT_EQ(lib.bitmapData("TestIcon"), a);
    auto bmp = lib.createAs<Bitmap>("TestIcon");
    EXPECT_EQ(bmp->bitmapData, a);

    // Once nothing shows it the picture goes, and the next request makes the same pixels.
    std::weak_ptr<BitmapData> gone = a;
    // These are the last two owners. The library may hold no strong reference, or the picture
    // would never be freed.
    a.reset();
    bmp.reset();
    EXPECT_TRUE(gone.expired());
    auto again = lib.bitmapData("TestIcon");
    EXPECT_EQ(again->getPixel32(3, 3), 0xFF88CC88u);
    EXPECT_EQ(again->caption, "icon");
}

TEST_F(LibraryFixture, CaptionsAreBlackOnLightPlatesAndWhiteOnDarkOnes) {
    ASSERT_TRUE(lib.loadText(R"({
        "Light": {"kind": "sprite", "width": 40, "height": 40, "color": "#f4efe6", "caption": "a"},
        "Dark": {"kind": "sprite", "width": 40, "height": 40, "color": "#3a2a20", "caption": "b"},
        "DarkShape": {"kind": "shape", "width": 40, "height": 40, "color": "#8e1830", "caption": "c"},
        "DarkPicture": {"kind": "bitmap", "width": 40, "height": 40, "color": "#302020", "caption": "d"}})",
                             "captions.json"));
    auto captionOf = [&](const char* cls) {
        DisplayObjectPtr o = lib.create(cls);
        if (auto* ph = dynamic_cast<Placeholder*>(o.get())) return ph->captionColor;
        auto* c = dynamic_cast<DisplayObjectContainer*>(o.get());
        auto* ph = c ? dynamic_cast<Placeholder*>(c->getChildAt(0)) : nullptr;
        return ph ? ph->captionColor : 0x123456u;
    };
    EXPECT_EQ(captionOf("Light"), 0x000000u);
    EXPECT_EQ(captionOf("Dark"), 0xFFFFFFu);
    EXPECT_EQ(captionOf("DarkShape"), 0xFFFFFFu);
    EXPECT_EQ(lib.bitmapData("DarkPicture")->captionColor, 0xFFFFFFu);
    EXPECT_EQ(lib.bitmapData("TestIcon")->captionColor, 0x000000u);
}

TEST_F(LibraryFixture, ASpritesChildIsClippedByTheSiblingItNames) {
    pf::TraceCapture trace;
    ASSERT_TRUE(lib.loadText(R"({
        "Bar": {"kind": "sprite", "children": [
            {"name": "bar", "kind": "shape", "width": 100, "height": 10, "color": "#e04040", "mask": "cover"},
            {"name": "cover", "kind": "shape", "width": 100, "height": 10, "color": "#000000"},
            {"name": "lost", "kind": "shape", "width": 10, "height": 10, "mask": "nobody"}]}})",
                             "mask.json"));
    auto bar = lib.createAs<Sprite>("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getChildByName("bar")->mask.get(), bar->getChildByName("cover"));
    EXPECT_EQ(bar->getChildByName("lost")->mask, nullptr);
    EXPECT_TRUE(trace.contains("library: \"Bar\" has no child \"nobody\" to mask \"lost\""));
}

TEST_F(LibraryFixture, UnknownClassesThrowNamingThem) {
    for (const char* name : {"NoSuchClass", ""}) {
        try {
            lib.create(name);
            FAIL() << "no throw for " << name;
        } catch (const std::runtime_error& e) {
            // The message has to carry the requested name in quotes, so that a failing lookup can
            // be traced to its class.
            EXPECT_NE(std::string(e.what()).find("\"" + std::string(name) + "\""), std::string::npos);
        }
    }
    EXPECT_THROW(lib.bitmapData("TestClip"), std::runtime_error);  // not a bitmap
    // A type mismatch throws instead of returning null, so callers may use the result of createAs
    // without a check.
    EXPECT_THROW(lib.createAs<MovieClip>("TestBadge"), std::runtime_error);  // a sprite
}

TEST_F(LibraryFixture, BoundClassIsFilledFromItsEntry) {
    // Binding replaces only the constructor: the timeline and children still come from the data
    // entry of that name.
    lib.bindClass<Panel>("TestClip");
    auto p = lib.createAs<Panel>("TestClip");
    EXPECT_EQ(p->built, 1);
    EXPECT_EQ(p->totalFrames(), 20);
    EXPECT_NE(p->getChildByName("panel"), nullptr);
    // has() also counts classes known only through their factory, and create() still sets
    // className on them.
    lib.bindClass<Panel>("CodeOnly");  // no entry: the factory alone
    EXPECT_TRUE(lib.has("CodeOnly"));
    EXPECT_EQ(lib.create("CodeOnly")->className, "CodeOnly");
}

TEST(LibraryData, BrokenDataIsTracedAndSkipped) {
    Library lib;
    TraceCapture tc;
    EXPECT_FALSE(lib.loadText("{ not json", "broken.json"));
    EXPECT_TRUE(tc.contains("broken.json"));
    // True means the JSON could be parsed, although entries inside it are refused. In "Good",
    // label 99 and action frame 7 lie beyond its 3 frames, "dance" is no known action, "move" gets
    // text for x, one child is wider than 4096 and the other is a bare number.
    EXPECT_TRUE(lib.loadText(R"({
        "Good": {"kind": "clip", "frames": 3, "labels": {"far": 99},
                 "actions": {"7": ["stop"], "2": ["dance", {"do": "move", "x": "a"}]},
                 "children": [{"name": "c", "kind": "bitmap", "width": 1e9, "height": 5}, 17]},
        "Sound": {"kind": "sound"},
        "Huge": {"kind": "bitmap", "width": 100000, "height": 100000},
        "Loop": {"kind": "sprite", "children": [{"name": "again", "class": "Loop"}]},
        "Dangling": {"kind": "sprite", "children": [{"name": "x", "class": "Missing"}]}
    })", "mixed.json"));
    EXPECT_TRUE(lib.has("Good"));
    EXPECT_FALSE(lib.has("Sound"));
    EXPECT_FALSE(lib.has("Huge"));
    for (const char* line : {"far", "frame \"7\"", "dance", "\"move\" needs", "unknown kind \"sound\"",
                             "from 1 to 4096", "not an object"})
        EXPECT_TRUE(tc.contains(line)) << line;
    auto good = lib.createAs<MovieClip>("Good");
    EXPECT_EQ(good->totalFrames(), 3);
    // Both children were bad, yet the clip itself is kept, with its 3 frames.
    EXPECT_EQ(good->numChildren(), 0);
    EXPECT_NO_THROW(lib.create("Loop"));  // a class holding itself stops at a depth limit
    EXPECT_TRUE(tc.contains("nests too deep"));
    auto d = lib.createAs<Sprite>("Dangling");
    // The unknown class still leaves an object under the name "x", so code looking the child up
    // does not get null.
    EXPECT_NE(d->getChildByName("x"), nullptr);
    EXPECT_TRUE(tc.contains("\"Missing\""));
}

TEST(LibraryData, MissingFolderAndTextFactoryFallBack) {
    Library lib;
    TraceCapture tc;
    EXPECT_EQ(lib.load("/nonexistent/velmora/library"), 0u);
    EXPECT_TRUE(tc.contains("cannot read folder"));
    // No text factory was set, so creating this sprite has to put another object in the field's
    // place under the same name.
    ASSERT_TRUE(lib.loadText(R"({"T": {"kind": "sprite", "children": [{"name": "t", "kind": "text"}]}})", "t.json"));
    auto t = lib.createAs<Sprite>("T");
    EXPECT_NE(t->getChildByName("t"), nullptr);
    EXPECT_TRUE(tc.contains("no text field"));
}

TEST(LibraryData, ClipOutlivingItsLibraryMakesNoDanglingChildren) {
    std::shared_ptr<MovieClip> clip;
    {
        Library lib;
        // "late" starts on frame 3, so creating the clip on frame 1 does not build it yet.
        ASSERT_TRUE(lib.loadText(R"({"C": {"kind": "clip", "frames": 3,
            "children": [{"name": "late", "kind": "shape", "width": 2, "height": 2, "from": 3}]}})", "c.json"));
        clip = lib.createAs<MovieClip>("C");
    }
    TraceCapture tc;
    // Going to frame 3 asks for the child after its library has been destroyed. The clip must
    // detect that, trace it and put some object under the name.
    clip->gotoAndStop(3);
    EXPECT_NE(clip->getChildByName("late"), nullptr);
    EXPECT_TRUE(tc.contains("gone before"));
}
