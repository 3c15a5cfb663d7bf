#include <gtest/gtest.h>

#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/renderer.hpp"
#include "platform/display/stage.hpp"
#include "support/display/objects.hpp"

using namespace pf;

namespace {

using vt::box;

// Names come out bottom to top, so a single comparison covers both membership and stacking order.
std::vector<std::string> order(const DisplayObjectContainer& c) {
    std::vector<std::string> out;
    for (auto& ch : c.children()) out.push_back(ch->name);
    return out;
}

}  // namespace

TEST(DisplayTree, AddChildRaisesAndReparents) {
    auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
    auto p = box(0, 0, 1, 1, "p"), q = box(0, 0, 1, 1, "q"), r = box(0, 0, 1, 1, "r");
    a->addChild(p);
    a->addChild(q);
    a->addChild(r);
    a->addChild(p);  // already a child: raised to the top
    EXPECT_EQ(order(*a), (std::vector<std::string>{"q", "r", "p"}));
    // Inserting an existing child moves it: p goes from index 2 to 0 and the list still holds
    // three entries.
    a->addChildAt(p, 0);
    EXPECT_EQ(order(*a), (std::vector<std::string>{"p", "q", "r"}));
    b->addChild(q);  // taken from its old parent
    EXPECT_EQ(order(*a), (std::vector<std::string>{"p", "r"}));
    EXPECT_EQ(q->parent(), b.get());
    // Only p and r are left in a, so the highest index r can take is 1.
    EXPECT_EQ(a->addChildAt(r, 99), r.get());  // index clamps
    EXPECT_EQ(a->getChildAt(1), r.get());
    EXPECT_EQ(a->getChildAt(5), nullptr);
    EXPECT_EQ(a->removeChild(q.get()), nullptr);  // not its child
    // The removed child comes back as a shared pointer, so a caller without its own reference can
    // still keep it.
    EXPECT_EQ(a->removeChild(p.get()), p);
    EXPECT_EQ(p->parent(), nullptr);
}

TEST(DisplayTree, RefusesCycles) {
    auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
    a->addChild(b);
    // The refused call returns null. An accepted one would make the two sprites own each other,
    // and a walk up the parents would never end.
    EXPECT_EQ(b->addChild(a), nullptr);
    EXPECT_EQ(a->addChild(a), nullptr);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(DisplayTree, FindFollowsInstancePath) {
    auto root = std::make_shared<Sprite>(), talk = std::make_shared<Sprite>();
    talk->name = "talkAria";
    root->addChild(talk);
    auto text = box(0, 0, 1, 1, "nameText");
    talk->addChild(text);
    // Each dot goes one level down, and each part is matched against the names of the children at
    // that level.
    EXPECT_EQ(root->find("talkAria.nameText"), text.get());
    EXPECT_EQ(root->findAs<Shape>("talkAria.nameText"), text.get());
    EXPECT_EQ(root->find("talkAria.missing"), nullptr);
    // nameText has no children to search, so the extra part ends in null, as a wrong name does.
    EXPECT_EQ(root->find("talkAria.nameText.deeper"), nullptr);
    EXPECT_EQ(root->find(""), nullptr);
}

TEST(DisplayTree, StageEventsWhenJoiningAndLeaving) {
    Stage stage;
    auto holder = std::make_shared<Sprite>();
    auto leaf = box(0, 0, 1, 1);
    // The leaf joins while the holder is still off the stage, so the events below can only come
    // from the holder's own arrival and departure being passed down to descendants.
    holder->addChild(leaf);
    std::vector<std::string> seen;
    leaf->addEventListener(ev::ADDED_TO_STAGE, [&](Event&) { seen.push_back("added"); });
    leaf->addEventListener(ev::REMOVED_FROM_STAGE, [&](Event&) { seen.push_back("removed"); });
    stage.addChild(holder);
    stage.addChild(holder);  // a raise is no new arrival
    stage.removeChild(holder.get());
    EXPECT_EQ(seen, (std::vector<std::string>{"added", "removed"}));
}

TEST(DisplayTree, BoundsInAnySpaceCountInvisibleChildren) {
    auto root = std::make_shared<Sprite>(), content = std::make_shared<Sprite>();
    root->addChild(content);
    // Child coordinates map to root as x * 2 + 100 and y + 50; the expectations below follow from
    // this.
    content->x = 100;
    content->y = 50;
    content->scaleX = 2;
    content->addChild(box(0, 0, 10, 10));
    auto hidden = box(0, 200, 10, 20);
    hidden->visible = false;
    content->addChild(hidden);

    // In its own space, content's position and scale don't count: the union of y 0..10 and the
    // hidden box's 200..220 is 220 high.
    EXPECT_EQ(content->getBounds(content.get()), (Rect{0, 0, 10, 220}));
    EXPECT_EQ(content->getBounds(root.get()), (Rect{100, 50, 20, 220}));
    EXPECT_EQ(hidden->getBounds(root.get()), (Rect{100, 250, 20, 20}));
    // width() is measured in the parent's space, with the scale included: 10 * 2 = 20.
    EXPECT_DOUBLE_EQ(content->width(), 20);
    EXPECT_DOUBLE_EQ(content->height(), 220);
    // Setting the width rescales: 2 * 40 / 20 = 4. The conversions further down use this new
    // scale.
    content->setWidth(40);
    EXPECT_DOUBLE_EQ(content->scaleX, 4);

    // x is 100 + 4 * 1 = 104 and y is 50 + 200 + 1 = 251.
    Point g = hidden->localToGlobal({1, 1});
    EXPECT_DOUBLE_EQ(g.x, 104);
    EXPECT_DOUBLE_EQ(g.y, 251);
    Point l = hidden->globalToLocal(g);
    // The way back divides by the scale, so a rounding error is allowed for.
    EXPECT_NEAR(l.x, 1, 1e-9);
    EXPECT_NEAR(l.y, 1, 1e-9);

    // An empty container reports its origin, not garbage.
    auto empty = std::make_shared<Sprite>();
    empty->x = 7;
    root->addChild(empty);
    EXPECT_EQ(empty->getBounds(root.get()), (Rect{7, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(empty->width(), 0);
}

TEST(DisplayTree, MaskRectIsReadInTheMaskParentSpace) {
    auto root = std::make_shared<Sprite>(), view = std::make_shared<Sprite>();
    root->addChild(view);
    view->y = 100;
    auto list = std::make_shared<Sprite>();
    view->addChild(list);
    auto m = box(10, 20, 300, 400);  // sibling of the list, under `view`
    view->addChild(m);
    list->mask = m;
    list->y = -500;  // scrolling the content does not move the mask
    // The mask's own position (10, 20) plus the view's y of 100 gives (10, 120); the list's -500
    // plays no part.
    EXPECT_EQ(list->maskStageRect(), (Rect{10, 120, 300, 400}));
    view->removeChild(m.get());  // off the tree: read in the list's parent space
    // The list's parent is the view, the same space the mask was in before, so the rectangle stays
    // the same.
    EXPECT_EQ(list->maskStageRect(), (Rect{10, 120, 300, 400}));
    list->mask = nullptr;
    EXPECT_TRUE(list->maskStageRect().empty());
}

TEST(DisplayTree, ColourTransformsConcatenateDownTheTree) {
    auto outer = std::make_shared<Sprite>(), inner = std::make_shared<Sprite>();
    auto leaf = box(0, 0, 1, 1);
    outer->addChild(inner);
    inner->addChild(leaf);
    ColorTransform dark;
    dark.redMultiplier = dark.greenMultiplier = dark.blueMultiplier = 0.5;
    outer->colorTransform = dark;
    ColorTransform tint;
    tint.redOffset = 100;
    inner->colorTransform = tint;
    // Inner applies first, then outer: 0.5 * (red + 100) = 0.5 * red + 50.
    ColorTransform t = leaf->concatenatedColorTransform();
    EXPECT_DOUBLE_EQ(t.redMultiplier, 0.5);
    EXPECT_DOUBLE_EQ(t.redOffset, 50);  // the inner offset is darkened by the outer multiplier
    EXPECT_DOUBLE_EQ(t.alphaMultiplier, 1);
    outer->colorTransform = ColorTransform{};  // replacing it affects every descendant
    EXPECT_DOUBLE_EQ(leaf->concatenatedColorTransform().redMultiplier, 1);
}

namespace {
struct Recorder : Renderer {
    struct Piece { Rect src, dst; };
    std::vector<Piece> pieces;
    std::vector<Rect> fills;
    int depth = 0;
    bool pushObject(const DisplayObject& o) override {
        if (!o.visible) return false;
        ++depth;
        return true;
    }
    void popObject() override { --depth; }
    void fillRect(const Rect& r, std::uint32_t, double) override { fills.push_back(r); }
    void drawBitmap(const BitmapData&, const Rect& s, const Rect& d, bool) override { pieces.push_back({s, d}); }
    void drawText(const std::string&, double, double, double, std::uint32_t, bool) override {}
    void drawCaption(const std::string&, const Rect&, std::uint32_t, double) override {}
};
}  // namespace

TEST(DisplayTree, ScaleBitmapKeepsCornersAndStretchesTheMiddle) {
    auto data = std::make_shared<BitmapData>(40, 60);
    // The right side is 40 - 10 - 20 = 10 px and the bottom 60 - 20 - 20 = 20 px.
    ScaleBitmap sb(data, Rect{10, 20, 20, 20});  // 10 px sides, 20 px top and bottom
    sb.drawWidth = 100;
    sb.drawHeight = 200;
    Recorder r;
    sb.draw(r);
    ASSERT_EQ(r.pieces.size(), 9u);
    EXPECT_EQ(r.pieces[0].src, (Rect{0, 0, 10, 20}));
    EXPECT_EQ(r.pieces[0].dst, (Rect{0, 0, 10, 20}));
    // Pieces arrive row by row, so index 4 is the middle and 8 the bottom right corner. The middle
    // gets what the edges leave: 100 - 20 = 80 by 200 - 40 = 160.
    EXPECT_EQ(r.pieces[4].src, (Rect{10, 20, 20, 20}));
    EXPECT_EQ(r.pieces[4].dst, (Rect{10, 20, 80, 160}));
    EXPECT_EQ(r.pieces[8].dst, (Rect{90, 180, 10, 20}));

    // Smaller than its corners: they shrink together and nothing overlaps or goes negative.
    sb.drawWidth = 10;
    r.pieces.clear();
    sb.draw(r);
    // The two 10 px sides want 20 px but only 10 are there, so no piece may reach past x = 10.
    for (auto& p : r.pieces) {
        EXPECT_GE(p.dst.width, 0);
        EXPECT_LE(p.dst.right(), 10 + 1e-9);
    }
}

TEST(DisplayTree, ContainerDrawSkipsWhatTheRendererRejects) {
    auto root = std::make_shared<Sprite>();
    root->addChild(box(0, 0, 5, 5));
    auto hidden = box(0, 0, 7, 7);
    hidden->visible = false;
    root->addChild(hidden);
    Recorder r;
    root->draw(r);
    // Only the visible 5 by 5 box arrives; the hidden one is refused by pushObject before it can
    // fill anything.
    ASSERT_EQ(r.fills.size(), 1u);
    EXPECT_EQ(r.fills[0], (Rect{0, 0, 5, 5}));
    EXPECT_EQ(r.depth, 0);
}

TEST(BitmapDataTest, OutOfRangeAccessIsSafe) {
    BitmapData b(4, 3, 0xFF000000);
    // A write outside the bitmap is ignored, and a read outside gives 0.
    b.setPixel32(9, 9, 0xFFFFFFFF);
    EXPECT_EQ(b.getPixel32(-1, 0), 0u);
    // Clipped to the 4 by 3 bitmap, the fill covers columns 2-3 and rows 1-2, so (3, 2) changes
    // and (1, 2) keeps the start colour.
    b.fillRect({2, 1, 100, 100}, 0xFF00FF00);
    EXPECT_EQ(b.getPixel32(3, 2), 0xFF00FF00u);
    EXPECT_EQ(b.getPixel32(1, 2), 0xFF000000u);
    // A negative width becomes 0 instead of turning into a huge unsigned allocation.
    BitmapData neg(-5, 3);
    EXPECT_EQ(neg.width(), 0);
    EXPECT_TRUE(neg.pixels().empty());
}
