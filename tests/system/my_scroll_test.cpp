// The drag scroller on the headless runtime, driven by real pointer input: a masked list of
// rows, each a tappable button, with the scroller's frame step run from the list's frame
// handler as the panels do.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyScroll.hpp"

namespace {

class ScrollTest : public ::testing::Test {
protected:
    // rows rows of 100 px in a view 400 px tall from y 100.
    void build(int rows) {
        panel = std::make_shared<pf::Sprite>();
        h.stage().addChild(panel);
        mask = std::make_shared<pf::Shape>();
        mask->fillRect({0, 100, 640, 400}, 0xFFFFFF);
        panel->addChild(mask);
        container = std::make_shared<pf::Sprite>();
        container->y = 100;
        panel->addChild(container);
        for (int i = 0; i < rows; ++i) {
            auto row = std::make_shared<pf::MovieClip>();
            row->name = "row" + std::to_string(i);
            row->y = i * 100;
            auto face = std::make_shared<pf::Shape>();
            face->fillRect({0, 0, 640, 90}, 0xCCCCCC);
            row->addChild(face);
            container->addChild(row);
            clicks.addEventListener(row.get(), [this, i](pf::Event&) {
                // Owners ignore a row's tap while the list moves.
                if (!scroll->isMove()) tapped.push_back(i);
            });
        }
        container->mask = mask;
        scroll = std::make_unique<MyScroll>(container.get());
        scroll->_start();
        panel->addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) { scroll->play_loop(); });
    }

    vt::Harness h;
    MyClickManager clicks{-0.3};
    std::shared_ptr<pf::Sprite> panel;
    std::shared_ptr<pf::Shape> mask;
    std::shared_ptr<pf::Sprite> container;
    std::unique_ptr<MyScroll> scroll;
    std::vector<int> tapped;
};

TEST_F(ScrollTest, RangeFromTheMaskAndTheContent) {
    build(10);  // 1000 px of rows (the last 90 px tall) in a 400 px view
    EXPECT_EQ(scroll->MAX_Y, 100);
    EXPECT_EQ(scroll->MIN_Y, 500 - 990);
    EXPECT_EQ(scroll->VIEW_AREA_MIN_Y, 100);
    EXPECT_EQ(scroll->VIEW_AREA_MAX_Y, 500);
}

TEST_F(ScrollTest, ShortContentStaysWhereItIs) {
    build(2);
    EXPECT_EQ(scroll->MIN_Y, 100);
    EXPECT_EQ(scroll->MAX_Y, 100);
    h.drag({320, 150}, {320, 350}, 10);
    EXPECT_GT(container->y, 100);
    EXPECT_TRUE(h.stepUntil([&] { return std::abs(container->y - 100) < 2; }, 120));
}

TEST_F(ScrollTest, SmallMoveIsATap) {
    build(10);
    h.press(320, 150);
    h.move(320, 158);  // 8 px: no drag
    h.release(320, 158);
    EXPECT_EQ(container->y, 100);
    EXPECT_FALSE(scroll->isMove());
    EXPECT_EQ(tapped, std::vector<int>{0});
}

TEST_F(ScrollTest, ADragThatEndsOnAButtonStartsNothing) {
    build(10);
    // Press on row 2, drag up 150 px and release on another row.
    h.drag({320, 350}, {320, 200}, 10);
    EXPECT_TRUE(tapped.empty());
    EXPECT_TRUE(scroll->isMove());
    // The first step caught up with the finger; the release frame coasts on one step.
    EXPECT_NEAR(container->y, 100 - 150 - 15 * 0.92, 1e-9);
    // It coasts on, then stays true until the next press.
    h.step(80);
    EXPECT_TRUE(scroll->isMove());
    h.press(320, 300);
    EXPECT_FALSE(scroll->isMove());
    h.release(320, 300);
    EXPECT_EQ(tapped.size(), 1u);
}

TEST_F(ScrollTest, SpringsBackAtTheTop) {
    build(10);
    h.drag({320, 150}, {320, 350}, 10);  // 200 px beyond the start
    EXPECT_GT(container->y, scroll->MAX_Y);
    EXPECT_TRUE(h.stepUntil([&] { return container->y <= scroll->MAX_Y + 2; }, 120));
    h.step(60);
    EXPECT_NEAR(container->y, scroll->MAX_Y, 2);
}

TEST_F(ScrollTest, SpringsBackAtTheEnd) {
    build(10);
    h.drag({320, 450}, {320, 110}, 10);
    h.drag({320, 450}, {320, 110}, 10);  // well past the end
    EXPECT_LT(container->y, scroll->MIN_Y);
    EXPECT_TRUE(h.stepUntil([&] { return container->y >= scroll->MIN_Y - 2; }, 200));
    h.step(60);
    EXPECT_NEAR(container->y, scroll->MIN_Y, 2);
}

TEST_F(ScrollTest, CoastingDecaysAsGiven) {
    build(30);
    // A last step of 10 px coasts about 112.5 px further and then stops.
    scroll->loopMovementY = -10;
    scroll->movementY = 10;
    const double y0 = container->y;
    int frames = 0, moves = 0;
    while (scroll->loopMovementY != 0 && frames < 200) {
        const double before = container->y;
        h.step();
        ++frames;
        if (container->y != before) ++moves;
    }
    EXPECT_EQ(moves, 46);
    EXPECT_NEAR(y0 - container->y, 112.5, 0.5);
}

TEST_F(ScrollTest, RowsFarOutsideTheViewAreHidden) {
    build(20);
    h.drag({320, 450}, {320, 150}, 10);
    h.step(2);
    EXPECT_FALSE(container->getChildByName("row0")->visible);
    EXPECT_FALSE(container->getChildByName("row19")->visible);
    EXPECT_TRUE(container->getChildByName("row4")->visible);
}

TEST_F(ScrollTest, RemoveLeavesTheContainerAndStopsListening) {
    build(10);
    scroll->_remove();
    EXPECT_EQ(container->hitArea, nullptr);
    EXPECT_EQ(container->numChildren(), 10);
    h.drag({320, 350}, {320, 200}, 10);
    EXPECT_EQ(container->y, 100);
}

}  // namespace
