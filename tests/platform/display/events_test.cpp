#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/events.hpp"
#include "platform/display/stage.hpp"

using namespace pf;

TEST(Events, SameKeyIsNotSubscribedTwiceAndRemovesExactly) {
    EventDispatcher d;
    int a = 0, b = 0;
    int ownerA = 0, ownerB = 0;
    // A subscription is identified by event type, owner address and name together. The same owner
    // and name on another type, or the same name with another owner, is a separate one.
    EXPECT_TRUE(d.addEventListener("x", {&ownerA, "onX"}, [&](Event&) { ++a; }));
    // The first listener stays. Had the second replaced it or joined it, a would read 100 or 101
    // after the dispatch.
    EXPECT_FALSE(d.addEventListener("x", {&ownerA, "onX"}, [&](Event&) { a += 100; }));
    EXPECT_TRUE(d.addEventListener("x", {&ownerB, "onX"}, [&](Event&) { ++b; }));
    EXPECT_TRUE(d.addEventListener("y", {&ownerA, "onX"}, [&](Event&) { a += 10; }));  // other type
    d.dispatchEvent("x");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(d.removeEventListener("x", {&ownerA, "onX"}));
    EXPECT_FALSE(d.removeEventListener("x", {&ownerA, "onX"}));
    d.dispatchEvent("x");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Removal by owner goes across types: it takes the listener on "y", while ownerB's on "x"
    // stays.
    d.removeListenersOf(&ownerA);
    EXPECT_FALSE(d.hasEventListener("y"));
    EXPECT_TRUE(d.hasEventListener("x"));
}

TEST(Events, DispatchSurvivesListenersChangingTheList) {
    EventDispatcher d;
    std::vector<std::string> ran;
    int self = 0, other = 0, late = 0;
    d.addEventListener("x", {&self, "first"}, [&](Event&) {
        ran.push_back("first");
        d.removeEventListener("x", {&other, "second"});  // removed: must not run in this dispatch
        d.addEventListener("x", {&late, "late"}, [&](Event&) { ran.push_back("late"); });  // waits
        d.removeEventListener("x", {&self, "first"});  // removing itself while running is fine
    });
    d.addEventListener("x", {&other, "second"}, [&](Event&) { ran.push_back("second"); });
    // Without a key the call returns an id, which is then the handle for removing this listener.
    std::uint64_t third = d.addEventListener("x", [&](Event&) { ran.push_back("third"); });
    d.dispatchEvent("x");
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    ran.clear();
    EXPECT_TRUE(d.removeEventListener(third));
    d.dispatchEvent("x");
    // The first listener removed itself and "second", and the id took "third", so only the one
    // added during the earlier dispatch is left.
    EXPECT_EQ(ran, (std::vector<std::string>{"late"}));
}

TEST(Events, DispatcherDestroyedByItsOwnListener) {
    auto d = std::make_unique<EventDispatcher>();
    int after = 0;
    // The lambda holds d by reference, so reset() destroys the dispatcher while its dispatchEvent
    // is still running. After this listener returns, the dispatch may not read its members or go
    // on to the second listener.
    d->addEventListener("x", [&](Event&) { d.reset(); });
    d->addEventListener("x", [&](Event&) { ++after; });
    d->dispatchEvent("x");
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(after, 0);
}

TEST(Events, BubblesThroughDisplayParentsWithTargetAndLocalCoordinates) {
    auto root = std::make_shared<Sprite>(), panel = std::make_shared<Sprite>(), button = std::make_shared<Sprite>();
    root->addChild(panel);
    panel->addChild(button);
    panel->x = 100;
    button->x = 10;
    struct Seen { EventDispatcher* target; EventDispatcher* current; double localX; };
    std::vector<Seen> seen;
    auto rec = [&](Event& e) { seen.push_back({e.target, e.currentTarget, e.localX}); };
    button->addEventListener("MY_CLICK", rec);
    panel->addEventListener("MY_CLICK", rec);
    root->addEventListener("MY_CLICK", rec);
    Event e;
    e.type = "MY_CLICK";
    e.bubbles = true;
    e.stageX = 115;
    // The event climbs from button to panel to root. The target stays the button, while
    // currentTarget and localX are set anew at each step: 115 - 100 - 10 = 5 on the button and 115
    // - 100 = 15 on the panel.
    button->dispatchEvent(e);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, button.get());
    EXPECT_EQ(seen[0].current, button.get());
    EXPECT_DOUBLE_EQ(seen[0].localX, 5);
    EXPECT_EQ(seen[1].current, panel.get());
    EXPECT_DOUBLE_EQ(seen[1].localX, 15);
    EXPECT_EQ(seen[2].target, button.get());
    EXPECT_EQ(seen[2].current, root.get());

    // Non-bubbling and stopped events stay where they are.
    seen.clear();
    button->dispatchEvent("MY_CLICK", false);
    EXPECT_EQ(seen.size(), 1u);
    seen.clear();
    // This listener comes after the panel's recorder, so button and panel are both recorded and
    // only root is cut off.
    panel->addEventListener("MY_CLICK", [](Event& ev) { ev.stopPropagation(); });
    button->dispatchEvent("MY_CLICK", true);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(Events, BubblingSurvivesAHandlerThatDropsTheTree) {
    auto scene = std::make_shared<Sprite>();
    auto button = std::make_shared<Sprite>();
    scene->addChild(button);
    std::weak_ptr<Sprite> watch = scene;
    bool sceneHeard = false;
    // The local pointer is the scene's only owner, so the button's parent dies in the middle of
    // the bubbling. The climb must notice this and end there.
    button->addEventListener("MY_CLICK", [&](Event&) { scene.reset(); });  // a scene change
    scene->addEventListener("MY_CLICK", [&](Event&) { sceneHeard = true; });
    button->dispatchEvent("MY_CLICK", true);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(sceneHeard);
}

TEST(Events, EnterFrameReachesEverySubscriberInSubscriptionOrder) {
    Stage stage;
    std::vector<std::string> order;
    EventDispatcher controller;  // never displayed
    auto onTree = std::make_shared<Sprite>();
    auto offTree = std::make_shared<Sprite>();
    stage.addChild(onTree);
    onTree->addEventListener(ev::ENTER_FRAME, [&](Event&) { order.push_back("onTree"); });
    controller.addEventListener(ev::ENTER_FRAME, [&](Event& e) {
        // A subscriber needs no place on a tree, and it sees itself as the target, not the stage.
        EXPECT_EQ(e.target, &controller);
        order.push_back("controller");
    });
    offTree->addEventListener(ev::ENTER_FRAME, [&](Event&) {
        order.push_back("offTree");
        // Added during the broadcast, this one waits for the next. It has no key, so another run
        // of offTree's listener would add a second copy; offTree is destroyed before that can
        // happen.
        onTree->addEventListener(ev::ENTER_FRAME, [&](Event&) { order.push_back("added"); });
    });
    stage.broadcastEnterFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"onTree", "controller", "offTree"}));
    order.clear();
    offTree.reset();  // a destroyed subscriber is gone
    stage.broadcastEnterFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"onTree", "controller", "added"}));
    order.clear();
    // At frame rate 0 a tick sends no frame event.
    stage.setFrameRate(0);
    stage.tickFrame();
    EXPECT_TRUE(order.empty());
}

// A frame listener may unsubscribe others, itself or destroy a subscriber mid-broadcast: those
// left out do not run, and the next broadcast sees the list as it was left.
TEST(Events, EnterFrameSurvivesListenersDroppingSubscriptions) {
    Stage stage;
    std::vector<std::string> order;
    auto first = std::make_shared<Sprite>();
    auto second = std::make_shared<Sprite>();
    auto third = std::make_shared<Sprite>();
    first->addEventListener(ev::ENTER_FRAME, {nullptr, "first"}, [&](Event&) {
        order.push_back("first");
        first->removeEventListener(ev::ENTER_FRAME, {nullptr, "first"});
        second->removeAllListeners();
        third.reset();
    });
    second->addEventListener(ev::ENTER_FRAME, [&](Event&) { order.push_back("second"); });
    third->addEventListener(ev::ENTER_FRAME, [&](Event&) { order.push_back("third"); });
    auto fourth = std::make_shared<Sprite>();
    fourth->addEventListener(ev::ENTER_FRAME, [&](Event&) {
        order.push_back("fourth");
        second->addEventListener(ev::ENTER_FRAME, [&](Event&) { order.push_back("second again"); });
    });
    stage.broadcastEnterFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "fourth"}));
    order.clear();
    stage.broadcastEnterFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"fourth", "second again"}));
}
