// Taps through the real pointer path of the headless runtime: press, move and release go
// through the stage's hit testing and bubbling, and the click manager turns them into the
// app's own events.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"

namespace {

using Log = std::vector<std::string>;

// Where a gesture step happens: on the button, on the other box, or nowhere.
enum class At { Button, Other, Empty };
// A gesture is a list of these steps, so the case tables read as named places and point() alone
// holds the coordinates.
struct Step {
    enum Kind { Press, Move, Release } kind;
    At at;
};

// Builds two boxes of 100 by 100 px in one scene: button spans x 0 to 100 and other spans x 200 to
// 300, with a gap between them. Handlers write to one shared log, so the tests check the order of
// events as well as their number.
class ClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_shared<pf::Sprite>();
        scene->name = "scene";
        h.stage().addChild(scene);
        button = box(*scene, "button", 0, 0);
        other = box(*scene, "other", 200, 0);
    }

    // The box itself draws nothing; its filled child shape is what a pointer hits. The innermost
    // target of a tap is therefore "<name>Face" and the box is reached by bubbling, unless its
    // mouseChildren is switched off.
    static std::shared_ptr<pf::Sprite> box(pf::Sprite& parent, const std::string& name, double x, double y) {
        auto s = std::make_shared<pf::Sprite>();
        s->name = name;
        s->x = x;
        s->y = y;
        auto face = std::make_shared<pf::Shape>();
        face->name = name + "Face";
        face->fillRect({0, 0, 100, 100}, 0xFFFFFF);
        s->addChild(face);
        parent.addChild(s);
        return s;
    }

    // Stage coordinates of the middle of each box: other starts at x 200, so its middle is 200 +
    // 50 = 250. Empty takes the default branch, a spot outside both boxes.
    pf::Point point(At at) const {
        switch (at) {
            case At::Button: return {50, 50};
            case At::Other: return {250, 50};
            default: return {500, 700};
        }
    }

    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            pf::Point p = point(s.at);
            if (s.kind == Step::Press) h.press(p.x, p.y);
            if (s.kind == Step::Move) h.move(p.x, p.y);
            if (s.kind == Step::Release) h.release(p.x, p.y);
        }
    }
    // Press and release at the same point with no move between them, the shortest gesture that
    // counts as a click.
    void tap() { run({{Step::Press, At::Button}, {Step::Release, At::Button}}); }

    // Entries look like "h:MY_CLICK": the tag tells which registration ran, the type which event
    // it got. The handler holds a pointer to the fixture, so it may run only while the test object
    // lives.
    ClickHandler logger(const std::string& tag) {
        return [this, tag](pf::Event& e) { log.push_back(tag + ":" + e.type); };
    }

    // Declared first, so it is built before the other members and destroyed after them; the stage
    // is still there when the manager and the sprites go.
    vt::Harness h;
    // The argument is the lightness of a pressed button that has no setting of its own: the tests
    // below read 1 - 0.3 = 0.7 as its multiplier.
    MyClickManager mgr{-0.3};
    std::shared_ptr<pf::Sprite> scene, button, other;
    Log log;
};

// --- which gestures make a click ---------------------------------------------------------

struct GestureCase {
    // Becomes the suffix of the test name, so it must be unique within the table and made of
    // letters and digits.
    const char* name;
    std::vector<Step> steps;
    int clicks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures. It has
// to stay in the namespace of the type.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class GestureTest : public ClickTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(GestureTest, ClickNeedsPressAndReleaseOnTheObjectWithoutLeavingIt) {
    // Only a click handler is registered, so the length of the log is the number of clicks.
    mgr.addEventListener(button.get(), logger("h"));
    run(GetParam().steps);
    EXPECT_EQ(static_cast<int>(log.size()), GetParam().clicks) << ::testing::PrintToString(log);
}

// The cases with 0 differ in what spoils the click. In LeftAndCameBack press and release are both
// on the button, yet the move away in between cancels it. ReleasedElsewhereWithoutMove jumps from
// (50, 50) to (500, 700) with no move event, so the place of the release has to count by itself.
INSTANTIATE_TEST_SUITE_P(
    Tap, GestureTest,
    ::testing::Values(
        GestureCase{"PressReleaseOnButton", {{Step::Press, At::Button}, {Step::Release, At::Button}}, 1},
        GestureCase{"MoveInsideThenRelease",
                    {{Step::Press, At::Button}, {Step::Move, At::Button}, {Step::Release, At::Button}},
                    1},
        GestureCase{"DraggedOffReleasedElsewhere",
                    {{Step::Press, At::Button}, {Step::Move, At::Other}, {Step::Release, At::Other}},
                    0},
        GestureCase{"ReleasedElsewhereWithoutMove", {{Step::Press, At::Button}, {Step::Release, At::Empty}}, 0},
        GestureCase{"LeftAndCameBack",
                    {{Step::Press, At::Button},
                     {Step::Move, At::Empty},
                     {Step::Move, At::Button},
                     {Step::Release, At::Button}},
                    0},
        GestureCase{"PressedElsewhereReleasedOnButton",
                    {{Step::Press, At::Other}, {Step::Move, At::Button}, {Step::Release, At::Button}},
                    0},
        GestureCase{"TwoTaps",
                    {{Step::Press, At::Button},
                     {Step::Release, At::Button},
                     {Step::Press, At::Button},
                     {Step::Release, At::Button}},
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what each registration sends --------------------------------------------------------

struct RegistrationCase {
    const char* name;
    // The table lives outside the fixture and cannot call its logger, so the test passes in a
    // factory that turns a tag into a handler.
    std::function<void(MyClickManager&, pf::DisplayObject*, const std::function<ClickHandler(std::string)>&)> reg;
    std::vector<Step> steps;
    Log expected;
};

void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class RegistrationTest : public ClickTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationTest, SendsTheEventsOfItsSlots) {
    GetParam().reg(mgr, button.get(), [this](std::string tag) { return logger(tag); });
    run(GetParam().steps);
    // Compares the whole log, so a surplus event or a wrong order fails as well as a missing one.
    EXPECT_EQ(log, GetParam().expected);
}

const std::vector<Step> kTap = {{Step::Press, At::Button}, {Step::Release, At::Button}};
// The move onto the other box takes the pointer off the button while it is pressed, which is what
// sets MY_OUT apart from a click.
const std::vector<Step> kDragOff = {{Step::Press, At::Button}, {Step::Move, At::Other}, {Step::Release, At::Other}};

// Each case pairs a kind of registration with a gesture and the exact events expected. In
// OverWhenEntering the pointer moves from empty space onto the button and then again on it; only
// the entry counts, so there is one MY_OVER for two moves on the button.
INSTANTIATE_TEST_SUITE_P(
    Slots, RegistrationTest,
    ::testing::Values(
        RegistrationCase{"ClickOnTap", [](auto& m, auto* o, auto& l) { m.addEventListener(o, l("c")); }, kTap,
                         {"c:MY_CLICK"}},
        RegistrationCase{"DownOnTap", [](auto& m, auto* o, auto& l) { m.addEventListenerDown(o, l("d")); }, kTap,
                         {"d:MY_DOWN"}},
        RegistrationCase{"DownOnDragOff", [](auto& m, auto* o, auto& l) { m.addEventListenerDown(o, l("d")); },
                         kDragOff, {"d:MY_DOWN"}},
        RegistrationCase{"DownUpOnTap",
                         [](auto& m, auto* o, auto& l) { m.addEventListenerDownUp(o, l("d"), l("c")); }, kTap,
                         {"d:MY_DOWN", "c:MY_CLICK"}},
        RegistrationCase{"LaterDownRegistrationSilencesClick",
                         [](auto& m, auto* o, auto& l) {
                             // The later registration decides what the object sends: after the
                             // Down call a tap gives MY_DOWN only, although the click handler was
                             // added first. To get both events, use addEventListenerDownUp as in
                             // the case above.
                             m.addEventListener(o, l("c"));
                             m.addEventListenerDown(o, l("d"));
                         },
                         kTap, {"d:MY_DOWN"}},
        RegistrationCase{"OutWhenDraggedOff",
                         [](auto& m, auto* o, auto& l) {
                             // The Out registration adds to the click registration. Dragging off
                             // gives MY_OUT in place of the click.
                             m.addEventListener(o, l("c"));
                             m.addEventListenerOut(o, l("o"));
                         },
                         kDragOff, {"o:MY_OUT"}},
        RegistrationCase{"MoveOnlyWhilePressed",
                         [](auto& m, auto* o, auto& l) {
                             // The gesture has two moves over the button, one before the press and
                             // one after. Only the second is logged, so hovering sends no MY_MOVE.
                             m.addEventListener(o, l("c"));
                             m.addEventListenerMove(o, l("m"));
                         },
                         {{Step::Move, At::Button},
                          {Step::Press, At::Button},
                          {Step::Move, At::Button},
                          {Step::Release, At::Button}},
                         {"m:MY_MOVE", "c:MY_CLICK"}},
        RegistrationCase{"OverWhenEntering", [](auto& m, auto* o, auto& l) { m.addEventListenerOver(o, l("v")); },
                         {{Step::Move, At::Empty}, {Step::Move, At::Button}, {Step::Move, At::Button}},
                         {"v:MY_OVER"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickTest, EventBubblesFromTheInnermostTargetToAncestorListeners) {
    // Starts at a value the tap cannot produce, so a handler that never ran fails the coordinate
    // checks.
    pf::Point local{-1, -1};
    mgr.addEventListener(button.get(), [&](pf::Event& e) {
        // The target is the face that was hit, although the listener sits on the button.
        log.push_back(static_cast<pf::DisplayObject*>(e.target)->name);
        // The button and its face both sit at (0, 0), so the stage point (30, 40) stays the same
        // in local coordinates.
        local = {e.localX, e.localY};
    });
    // A plain listener on the parent, added without the manager; it hears the click only because
    // the event bubbles.
    scene->addEventListener(MyClick::MY_CLICK, [&](pf::Event&) { log.push_back("scene"); });
    h.tapAt(30, 40);
    EXPECT_EQ(log, (Log{"buttonFace", "scene"}));
    EXPECT_DOUBLE_EQ(local.x, 30);
    EXPECT_DOUBLE_EQ(local.y, 40);
}

TEST_F(ClickTest, NestedRegistrationsEachSendAClick) {
    auto inner = box(*button, "inner", 10, 10);
    mgr.addEventListener(button.get(), logger("outer"));
    mgr.addEventListener(inner.get(), logger("inner"));
    h.tapAt(50, 50);
    // The tap at (50, 50) lies in both boxes, so both registrations send a click. Each click
    // starts at the innermost target and bubbles through the inner and then the outer listener: 2
    // clicks times 2 listeners make 4 entries.
    EXPECT_EQ(log, (Log{"inner:MY_CLICK", "outer:MY_CLICK", "inner:MY_CLICK", "outer:MY_CLICK"}));
}

TEST_F(ClickTest, SameKeyedHandlerIsSubscribedOnce) {
    int n = 0;
    // The pair of owner and name identifies the handler, so adding it a second time changes
    // nothing. Handlers made from plain lambdas carry no such key, and two of them on one object
    // both run, as the removal test shows.
    ClickHandler keyed{{this, "onTap"}, [&](pf::Event&) { ++n; }};
    mgr.addEventListener(button.get(), keyed);
    mgr.addEventListener(button.get(), keyed);
    tap();
    EXPECT_EQ(n, 1);
}

// --- enable flag and lightness -----------------------------------------------------------

TEST_F(ClickTest, DisabledButtonGetsNoShadingAndNoClick) {
    mgr.addEventListener(button.get(), logger("h"));
    mgr.setClickFlg(button.get(), false);
    mgr.setDefaultMeido(button.get(), -0.5);
    h.press(50, 50);
    // A disabled button keeps its resting look under the finger: 1 - 0.5 = 0.5. An enabled one
    // would show the pressed 0.7 here.
    EXPECT_DOUBLE_EQ(button->colorTransform.redMultiplier, 0.5);
    h.release(50, 50);
    EXPECT_TRUE(log.empty());

    // The registration survives being disabled; switching the flag back is enough to get clicks
    // again.
    mgr.setClickFlg(button.get(), true);
    mgr.setDefaultMeido(button.get(), 0);
    tap();
    EXPECT_EQ(log, Log{"h:MY_CLICK"});
}

TEST_F(ClickTest, DisabledDuringPressGetsRestingLookAndSendsNothing) {
    mgr.addEventListener(button.get(), logger("h"));
    h.press(50, 50);
    EXPECT_DOUBLE_EQ(button->colorTransform.redMultiplier, 0.7);
    mgr.setClickFlg(button.get(), false);
    h.release(50, 50);
    // The flag went off while the button was dark. The release must still restore the resting
    // look, or the button would stay at 0.7.
    EXPECT_DOUBLE_EQ(button->colorTransform.redMultiplier, 1.0);
    EXPECT_TRUE(log.empty());
}

// Lightness runs both ways from 0, which leaves the colours alone. A value v gives the multiplier
// 1 - |v|; a positive v also adds the offset 255 * v, which pulls the colour toward white.
struct LightnessCase {
    const char* name;
    double resting, pressed, alpha;
    // Expected red multiplier and offset while pressed and after the release.
    double pressMul, pressOff, restMul, restOff;
};

void PrintTo(const LightnessCase& c, std::ostream* os) { *os << c.name; }

class LightnessTest : public ClickTest, public ::testing::WithParamInterface<LightnessCase> {};

TEST_P(LightnessTest, PressAndRestingLightness) {
    const LightnessCase& c = GetParam();
    button->alpha = c.alpha;
    // An alpha multiplier other than 1 shows that shading changes the colour channels only; it is
    // checked again at the end.
    button->colorTransform.alphaMultiplier = 0.8;
    mgr.addEventListener(button.get(), logger("h"));
    // Both lightness setters come after the registration, because without a record they have no
    // effect.
    mgr.setDownMeido(button.get(), c.pressed);
    mgr.setDefaultMeido(button.get(), c.resting);
    h.press(50, 50);
    EXPECT_DOUBLE_EQ(button->colorTransform.redMultiplier, c.pressMul);
    EXPECT_DOUBLE_EQ(button->colorTransform.blueOffset, c.pressOff);
    h.release(50, 50);
    // The release checks look at other channels than the press checks, so a tint applied to only
    // some of red, green and blue is more likely to show.
    EXPECT_DOUBLE_EQ(button->colorTransform.greenMultiplier, c.restMul);
    EXPECT_DOUBLE_EQ(button->colorTransform.redOffset, c.restOff);
    EXPECT_DOUBLE_EQ(button->colorTransform.alphaMultiplier, 0.8);
    EXPECT_EQ(button->alpha, c.alpha);
    EXPECT_EQ(log, Log{"h:MY_CLICK"});
}

// The pressed value replaces the resting one and is not added to it: -0.5 at rest and -0.3 pressed
// give 0.7, then 0.5 again. For 0.4 the multiplier is 1 - 0.4 = 0.6 and the offset 255 * 0.4 =
// 102. A button with alpha 0 keeps multiplier 1 throughout but still sends its click.
INSTANTIATE_TEST_SUITE_P(
    Formula, LightnessTest,
    ::testing::Values(LightnessCase{"CommonPress", 0, -0.3, 1, 0.7, 0, 1, 0},
                      LightnessCase{"GreyedOutTurnsLighterWhilePressed", -0.5, -0.3, 1, 0.7, 0, 0.5, 0},
                      LightnessCase{"PositiveLightensTowardWhite", 0.2, 0.4, 1, 0.6, 102, 0.8, 51},
                      LightnessCase{"AlphaZeroIsNeverTinted", -0.5, -0.3, 0, 1, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClickTest, DownMeidoBeforeRegistrationHasNoLastingEffect) {
    mgr.setDownMeido(button.get(), 0);  // no record yet: nothing, and none created
    EXPECT_EQ(mgr.recordOf(button.get()), nullptr);
    mgr.addEventListener(button.get(), logger("h"));
    h.press(50, 50);
    // 0.7 comes from the manager's common value. Had the earlier call been remembered, a pressed
    // lightness of 0 would leave the multiplier at 1.
    EXPECT_DOUBLE_EQ(button->colorTransform.redMultiplier, 0.7);
    h.release(50, 50);
}

// --- keys --------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    // setKey may come before the registration and is kept, unlike setDownMeido.
    bool keyBeforeRegistration;
    bool childrenTakeInput;
    int expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTest : public ClickTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeyIsReadFromTheEventTarget) {
    const KeyCase& c = GetParam();
    // When false, the button itself is the event target; when true, it is the face, which has no
    // record and so gives key 0.
    button->mouseChildren = c.childrenTakeInput;
    // Tells a handler that never ran (-1) from one that read the key of an object without a record
    // (0).
    int got = -1;
    if (c.keyBeforeRegistration) mgr.setKey(button.get(), 7);
    mgr.addEventListener(button.get(), [&](pf::Event& e) { got = mgr.getKey(e); });
    if (!c.keyBeforeRegistration) mgr.setKey(button.get(), 7);
    tap();
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
                         ::testing::Values(KeyCase{"SetBefore", true, false, 7}, KeyCase{"SetAfter", false, false, 7},
                                           KeyCase{"ChildTargetHasNoRecord", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- removal -----------------------------------------------------------------------------

TEST_F(ClickTest, RemovalTakesOffEveryHandlerOfTheObject) {
    // Two handlers on one object both run, the earlier first; removal must leave neither
    // behind, or a handler of a dropped owner could still fire.
    mgr.addEventListener(button.get(), logger("first"));
    mgr.addEventListener(button.get(), logger("second"));
    mgr.setKey(button.get(), 3);
    tap();
    EXPECT_EQ(log, (Log{"first:MY_CLICK", "second:MY_CLICK"}));
    mgr.removeEventListener(button.get());
    log.clear();
    tap();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(button->hasEventListener(MyClick::MY_CLICK));
    // The manager's own pointer listener has to go too, not only the handlers of the app.
    EXPECT_FALSE(button->hasEventListener(pf::ev::MOUSE_DOWN));
    EXPECT_EQ(mgr.recordOf(button.get()), nullptr);
}

// The removal takes effect inside the running dispatch: the second handler is skipped for this
// click, and the second tap finds nothing registered.
TEST_F(ClickTest, HandlerRemovingItsOwnRegistrationStopsTheRest) {
    mgr.addEventListener(button.get(), [&](pf::Event&) {
        log.push_back("first");
        mgr.removeEventListener(button.get());
    });
    mgr.addEventListener(button.get(), logger("second"));
    tap();
    tap();
    EXPECT_EQ(log, Log{"first"});
}

// The tap lies in two nested registrations, which would normally give several entries. The first
// handler removes the registrations and lets go of the test's references while the event is still
// under way, so "outer" must not run.
TEST_F(ClickTest, HandlerDroppingTheWholeSceneDuringDispatch) {
    auto inner = box(*button, "inner", 10, 10);
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> weakOwner = owner;
    mgr.addEventListener(inner.get(), [&](pf::Event&) {
        log.push_back("inner");
        // Registrations go first, while the scene pointer is still set and the boxes are still
        // inside it; the resets below clear those pointers.
        mgr.removeEventListenerAll(scene.get());
        h.stage().removeChild(scene.get());
        scene.reset();
        button.reset();
        other.reset();
        inner.reset();
    });
    mgr.addEventListener(button.get(), [weakOwner, this](pf::Event&) {
        if (auto o = weakOwner.lock()) ++*o;
        log.push_back("outer");
    });
    h.tapAt(50, 50);
    EXPECT_EQ(log, Log{"inner"});
    EXPECT_TRUE(mgr.myClickArr.empty());
    h.tapAt(50, 50);
    EXPECT_EQ(log, Log{"inner"});
}

TEST_F(ClickTest, DroppedObjectLeavesNothingThatFires) {
    auto gone = box(*scene, "gone", 0, 200);
    std::weak_ptr<pf::Sprite> weakGone = gone;
    mgr.addEventListener(gone.get(), logger("gone"));
    mgr.setKey(gone.get(), 9);
    scene->removeChild(gone.get());
    gone.reset();
    // The parent and the test have both let go, so the weak pointer expires only if the manager
    // holds no owning reference.
    EXPECT_TRUE(weakGone.expired()) << "a record must not keep its object alive";
    // The box covered y 200 to 300, so this tap lands where it used to be.
    h.tapAt(50, 250);
    EXPECT_TRUE(log.empty());
    mgr.addEventListener(button.get(), logger("h"));  // any registration purges the dead record
    EXPECT_EQ(mgr.myClickArr.size(), 1u);
}

TEST_F(ClickTest, RemoveAllTakesWhatIsInsideTheContainerNow) {
    auto deep = box(*button, "deep", 10, 10);
    auto taken = box(*scene, "taken", 0, 300);
    for (auto* o : {static_cast<pf::DisplayObject*>(scene.get()), static_cast<pf::DisplayObject*>(button.get()),
                    static_cast<pf::DisplayObject*>(deep.get()), static_cast<pf::DisplayObject*>(taken.get())})
        mgr.addEventListener(o, logger(o->name));
    // Adding it to the stage moves it out of the scene, while its registration stays.
    h.stage().addChild(taken);  // out of the scene before the call
    mgr.removeEventListenerAll(scene.get());
    // The container keeps its own registration; only what is inside it is cleared, including deep,
    // which sits two levels down.
    EXPECT_NE(mgr.recordOf(scene.get()), nullptr);
    EXPECT_EQ(mgr.recordOf(button.get()), nullptr);
    EXPECT_EQ(mgr.recordOf(deep.get()), nullptr);
    EXPECT_NE(mgr.recordOf(taken.get()), nullptr);
}

TEST_F(ClickTest, OperationsOnUnregisteredObjectsDoNothing) {
    mgr.removeEventListener(button.get());
    mgr.setClickFlg(button.get(), false);
    mgr.setDefaultMeido(button.get(), -0.5);
    mgr.removeEventListener(nullptr);
    mgr.addEventListener(nullptr, logger("x"));
    EXPECT_TRUE(mgr.myClickArr.empty());
    EXPECT_DOUBLE_EQ(button->colorTransform.redMultiplier, 1.0);
    // A hand-made event is enough here, since the key is looked up through the target alone. With
    // no record the result is 0.
    pf::Event e;
    e.target = button.get();
    EXPECT_EQ(mgr.getKey(e), 0);
}

}  // namespace
