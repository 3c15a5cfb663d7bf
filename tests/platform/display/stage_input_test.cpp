/*
 * Checks how a stage finds the object under a point and how pointer input becomes events on that
 * object and its ancestors. The fixture puts a 50 by 50 face inside a button at 100,100, so the
 * point 110,110 falls on the face until a case covers, hides or disables something. Hit tests are
 * judged by the name of the object found, and events by a log of who heard what, in order. The
 * last two tests use a bare stage for display size, margins and frame rate.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/stage.hpp"
#include "support/display/objects.hpp"

using namespace pf;

namespace {

using vt::box;

std::shared_ptr<Sprite> sprite(const std::string& name, double x = 0, double y = 0) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->x = x;
    s->y = y;
    return s;
}

// A scene with a button (a sprite holding a face shape) and whatever the case puts over it.
struct StageFixture : ::testing::Test {
    Stage stage;
    std::shared_ptr<Sprite> button = sprite("button", 100, 100);
    // Placed relative to the button, so on the stage the face spans 100 to 150 on both axes.
    std::shared_ptr<Shape> face = box(0, 0, 50, 50, "face");
    void SetUp() override {
        button->addChild(face);
        stage.addChild(button);
    }
    // Needs no null check because a point over empty space yields the stage itself, as the probe
    // at 10,10 shows.
    std::string targetAt(double x, double y) { return stage.hitTestPoint(x, y)->name; }
};

}  // namespace

TEST_F(StageFixture, HitTestingFlags) {
    EXPECT_EQ(targetAt(110, 110), "face");
    EXPECT_EQ(targetAt(10, 10), "stage");  // nothing there

    struct Case {
        const char* what;
        // A captureless lambda converts to this plain function pointer, so each change reaches the
        // scene through the fixture argument.
        void (*change)(StageFixture&);
        const char* expected;
    };
    const Case cases[] = {
        {"an alpha-0 blocker catches the tap",
         [](StageFixture& f) {
             auto blocker = box(0, 0, 640, 960, "blocker");
             // Transparency does not take an object out of hit testing, while visible = false in
             // the next case does.
             blocker->alpha = 0;
             f.stage.addChild(blocker);
         },
         "blocker"},
        {"an invisible blocker takes nothing",
         [](StageFixture& f) {
             auto blocker = box(0, 0, 640, 960, "blocker");
             blocker->visible = false;
             f.stage.addChild(blocker);
         },
         "face"},
        {"an invisible button takes nothing", [](StageFixture& f) { f.button->visible = false; }, "stage"},
        {"mouseChildren false: the container is the target",
         [](StageFixture& f) { f.button->mouseChildren = false; }, "button"},
        {"mouseEnabled false on the face: its parent takes it",
         [](StageFixture& f) { f.face->mouseEnabled = false; }, "button"},
        {"neither the view nor its children", [](StageFixture& f) {
             f.button->mouseEnabled = false;
             f.button->mouseChildren = false;
         }, "stage"},
        {"a disabled label over the button lets the tap through",
         [](StageFixture& f) {
             auto label = box(0, 0, 640, 960, "label");
             label->mouseEnabled = false;
             f.stage.addChild(label);
         },
         "face"},
        {"a mask outside the point hides the button from taps",
         [](StageFixture& f) {
             // The mask ends at 105 on both axes, so the tap at 110,110 is inside the face but 5
             // past the mask's edge.
             auto m = box(0, 0, 105, 105, "mask");
             f.stage.addChild(m);
             m->visible = false;
             f.button->mask = m;
         },
         "stage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh scene per case.
        stage.removeChildren();
        button = sprite("button", 100, 100);
        face = box(0, 0, 50, 50, "face");
        // Called by hand to attach the new button and face; without it the stage would stay empty
        // after removeChildren.
        SetUp();
        c.change(*this);
        EXPECT_EQ(targetAt(110, 110), c.expected);
    }
}

TEST_F(StageFixture, HitAreaWidensTheOwnerAndChildrenKeepTheirTaps) {
    auto list = sprite("list", 0, 300);
    stage.addChild(list);
    auto row = box(0, 0, 200, 40, "row");
    // With the list at y 300 the rows cover 300 to 340 and 400 to 440, which leaves 370 in the
    // gap.
    auto gapRow = box(0, 100, 200, 40, "row2");
    list->addChild(row);
    list->addChild(gapRow);
    EXPECT_EQ(targetAt(50, 370), "stage");  // the gap between rows
    auto dummy = box(0, 0, 200, 140, "dummy");
    dummy->visible = false;  // hidden, yet its rectangle counts
    // Index 0 puts the dummy beneath the rows. It spans y 300 to 440, so it bridges the gap at 370
    // but does not reach 450.
    list->addChildAt(dummy, 0);
    list->hitArea = dummy;
    EXPECT_EQ(targetAt(50, 370), "list");
    // The hit area adds to what the list can catch and does not replace its children, so a tap on
    // a row still names the row.
    EXPECT_EQ(targetAt(50, 310), "row");
    EXPECT_EQ(targetAt(50, 450), "stage");
    list->hitArea = nullptr;
    EXPECT_EQ(targetAt(50, 370), "stage");
}

TEST_F(StageFixture, PointerEventsBubbleAndRollEventsDoNot) {
    std::vector<std::string> log;
    auto note = [&](const std::string& who) {
        // The name is captured by value because the listener outlives this call; the log is
        // captured by reference so that all listeners share one order.
        return [&log, who](Event& e) {
            log.push_back(who + ":" + e.type + ":" + static_cast<DisplayObject*>(e.target)->name);
        };
    };
    for (auto type : {ev::MOUSE_DOWN, ev::MOUSE_UP, ev::ROLL_OVER, ev::ROLL_OUT}) {
        button->addEventListener(type, note("button"));
        stage.addEventListener(type, note("stage"));
    }
    stage.addEventListener(ev::MOUSE_LEAVE, note("stage"));
    stage.pointerDown(110, 120);
    // A press with no move before it first rolls the pointer over the button. The press then
    // starts at the face and climbs to the button and the stage, while the stage hears no
    // rollOver.
    EXPECT_EQ(log, (std::vector<std::string>{"button:rollOver:button", "button:mouseDown:face",
                                             "stage:mouseDown:face"}));
    log.clear();
    stage.pointerMove(300, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"button:rollOut:button"}));
    log.clear();
    stage.pointerMove(110, 120);
    stage.pointerLeave();
    // Leaving while over the button gives the button its rollOut before the stage hears
    // mouseLeave.
    EXPECT_EQ(log, (std::vector<std::string>{"button:rollOver:button", "button:rollOut:button",
                                             "stage:mouseLeave:stage"}));
}

TEST_F(StageFixture, HandlerRemovingTheSceneDuringAPress) {
    auto scene = sprite("scene");
    stage.addChild(scene);
    scene->addChild(button);
    int sceneCalls = 0;
    button->addEventListener(ev::MOUSE_DOWN, [&](Event&) {
        // The handler detaches the scene and drops the test's own pointers while the press is
        // still on its way up, so the dispatch cannot rely on the test to keep these objects
        // alive.
        stage.removeChild(scene.get());
        scene.reset();
        button.reset();
        face.reset();
    });
    stage.addEventListener(ev::MOUSE_DOWN, [&](Event&) { ++sceneCalls; });
    stage.pointerDown(110, 110);
    EXPECT_EQ(sceneCalls, 1);  // the stage still hears it; nothing dangles (ASan)
    // The release comes when the pressed face is gone from the stage, and it has to cope with
    // that.
    stage.pointerUp(110, 110);
}

TEST(StageDisplay, DisplaySizeAndMargins) {
    Stage s;
    EXPECT_EQ(s.displayWidth(), 640);
    s.setDisplaySize(640, 1137);  // a tall phone
    EXPECT_EQ(s.displayHeight(), 1137);
    EXPECT_EQ(s.designOffsetY(), 89);  // ceil(177 / 2)
    EXPECT_EQ(s.designOffsetX(), 0);
    s.setDisplaySize(100, 100);  // never smaller than the design
    EXPECT_EQ(s.displayWidth(), 640);
    EXPECT_EQ(s.displayHeight(), 960);
    // After -3 the rate reads 24, whereas 0 is kept as given.
    s.setFrameRate(-3);
    EXPECT_EQ(s.frameRate(), 24);
    s.setFrameRate(0);
    EXPECT_EQ(s.frameRate(), 0);
}

TEST(StageDisplay, TapsInTheMarginsReachObjectsMovedThere) {
    Stage s;
    s.setDisplaySize(640, 1136);
    // A height of 1136 is 176 more than the design's 960, which leaves 88 above it. The header
    // covers y -88 to -28, so the point at -60 hits it.
    auto header = box(0, -88, 640, 60, "header");
    s.addChild(header);
    EXPECT_EQ(s.hitTestPoint(10, -60)->name, "header");
}
