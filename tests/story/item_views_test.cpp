// The item pictures of the day opening and the room stand on their frames: an item picture
// (its top-left at its origin) put into each view's `image` lies inside the view's plate.
#include <gtest/gtest.h>

#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "support/harness/harness.hpp"

namespace {

struct ItemView {
    const char* view;   // the library class of the view
    const char* frame;  // the path of the part whose bottom child is its plate
    const char* image;  // the path of the item's holder
};

class ItemPicture : public ::testing::TestWithParam<ItemView> {};

TEST_P(ItemPicture, StandsInsideItsFrame) {
    vt::Harness h;
    pf::Library& lib = h.runtime().library();
    auto view = lib.createAs<pf::MovieClip>(GetParam().view);
    ASSERT_NE(view, nullptr);
    h.stage().addChild(view);
    view->gotoAndStop(view->totalFrames() > 9 ? 14 : 9);  // opened
    auto* holder = view->findAs<pf::DisplayObjectContainer>(GetParam().image);
    auto* part = view->findAs<pf::DisplayObjectContainer>(GetParam().frame);
    ASSERT_NE(part, nullptr);
    pf::DisplayObject* plate = part->getChildAt(0);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(plate, nullptr);
    holder->addChild(lib.create("Item1_1"));
    const pf::Rect item = holder->getBounds(&h.stage()), on = plate->getBounds(&h.stage());
    EXPECT_GE(item.x, on.x);
    EXPECT_GE(item.y, on.y);
    EXPECT_LE(item.right(), on.right());
    EXPECT_LE(item.bottom(), on.bottom());
}

INSTANTIATE_TEST_SUITE_P(DayOpeningAndRoom, ItemPicture,
                         ::testing::Values(ItemView{"StartShowItemView", "itemAria", "itemAria.image"},
                                           ItemView{"StartUsingItemView", "usingItem", "usingItem.image"},
                                           ItemView{"ShowItemView", "itemAria", "itemAria.image"},
                                           ItemView{"UsingItemView", "usingItem", "usingItem.image"}),
                         [](const auto& info) { return std::string(info.param.view); });

}  // namespace
