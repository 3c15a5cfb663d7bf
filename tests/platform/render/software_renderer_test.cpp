#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/core/trace.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/display/stage.hpp"
#include "platform/net/html_page.hpp"
#include "platform/net/net.hpp"
#include "platform/net/webview.hpp"
#include "platform/render/png_renderer.hpp"
#include "platform/render/software_renderer.hpp"
#include "platform/text/text_field.hpp"

namespace pf {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// The format makes every pixel one 32-bit word of 0xAARRGGBB, so tests can read and write pixels
// as plain hexadecimal constants. The deleter frees the surface with its pointer.
SurfacePtr makeSurface(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
}

// SDL gives the pitch in bytes and a pixel takes 4, so the division yields the row step in pixels.
// The target only points into the surface, which must outlive it.
PixelTarget px(SDL_Surface* s) { return {static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4}; }

std::uint32_t rgbAt(SDL_Surface* s, int x, int y) {
    return static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
}

// The rectangle is filled at the shape's own origin and moved by x and y, so a later scale or
// rotation works about the box's top left corner.
std::shared_ptr<Shape> box(double x, double y, double w, double h, std::uint32_t rgb, double a = 1) {
    auto s = std::make_shared<Shape>();
    s->x = x;
    s->y = y;
    s->fillRect({0, 0, w, h}, rgb, a);
    return s;
}

// A stage drawn into a surface of the design size, one design pixel per surface pixel.
struct RenderFixture : ::testing::Test {
    Stage stage;
    SurfacePtr surface = makeSurface(640, 960);
    std::uint32_t at(int x, int y) {
        renderStage(stage, px(surface.get()));
        return rgbAt(surface.get(), x, y);
    }
};

TEST_F(RenderFixture, FillsFollowTranslateScaleAndRotation) {
    auto s = box(100, 50, 10, 10, 0xFF0000);
    s->scaleX = 2;
    s->scaleY = 3;
    stage.addChild(s);
    auto rotated = box(300, 300, 40, 10, 0x00FF00);
    rotated->rotation = 90;  // now covers x 290..300, y 300..340
    stage.addChild(rotated);
    renderStage(stage, px(surface.get()));
    SDL_Surface* f = surface.get();
    // Scaled by 2 and 3 the box covers x 100 to 119 and y 50 to 79; column 120 and row 80 are the
    // first ones outside.
    EXPECT_EQ(rgbAt(f, 100, 50), 0xFF0000u);
    EXPECT_EQ(rgbAt(f, 119, 79), 0xFF0000u);
    EXPECT_EQ(rgbAt(f, 120, 79), 0x000000u);
    EXPECT_EQ(rgbAt(f, 119, 80), 0x000000u);
    EXPECT_EQ(rgbAt(f, 295, 335), 0x00FF00u);
    EXPECT_EQ(rgbAt(f, 305, 305), 0x000000u);
    EXPECT_EQ(rgbAt(f, 295, 345), 0x000000u);
}

TEST_F(RenderFixture, AlphaAndColourTransformsReachEveryDescendant) {
    auto group = std::make_shared<Sprite>();
    group->addChild(box(0, 0, 10, 10, 0xFFFFFF));
    auto inner = std::make_shared<Sprite>();
    inner->addChild(box(20, 0, 10, 10, 0xFFFFFF));
    group->addChild(inner);
    stage.addChild(group);

    group->alpha = 0.5;
    EXPECT_EQ(at(5, 5), 0x808080u);
    // One level deeper the group's alpha counts once, not once per level.
    EXPECT_EQ(at(25, 5), 0x808080u);

    group->alpha = 1;
    ColorTransform dark;  // a pressed look: every channel darkened
    dark.redMultiplier = dark.greenMultiplier = dark.blueMultiplier = 0.5;
    group->colorTransform = dark;
    ColorTransform tint;
    tint.redMultiplier = 0;
    // The offset is added after the multiplier: 255 - 255 leaves no blue.
    tint.blueOffset = -255;
    inner->colorTransform = tint;
    EXPECT_EQ(at(5, 5), 0x808080u);
    EXPECT_EQ(at(25, 5), 0x008000u);  // child first (red and blue gone), then the parent's half

    group->visible = false;
    EXPECT_EQ(at(5, 5), 0x000000u);
}

TEST_F(RenderFixture, MaskClipsToItsBoundsAndIsNotDrawn) {
    auto holder = std::make_shared<Sprite>();
    holder->x = 100;
    holder->y = 100;
    auto content = box(0, 0, 100, 100, 0x0000FF);
    auto mask = box(10, 10, 30, 200, 0x00FF00);  // reaches below the content
    holder->addChild(content);
    holder->addChild(mask);
    content->mask = mask;
    stage.addChild(holder);
    // The content covers 100 to 200 on both axes, the mask x 110 to 140 and y 110 to 310; only
    // where they overlap is blue drawn.
    renderStage(stage, px(surface.get()));
    SDL_Surface* f = surface.get();
    EXPECT_EQ(rgbAt(f, 115, 115), 0x0000FFu);
    EXPECT_EQ(rgbAt(f, 105, 115), 0x000000u);
    EXPECT_EQ(rgbAt(f, 145, 115), 0x000000u);
    EXPECT_EQ(rgbAt(f, 115, 250), 0x000000u);  // the mask itself stays unseen
    // Moving the mask moves the window; a mask outside the content shows nothing.
    mask->x = 50;
    EXPECT_EQ(at(165, 115), 0x0000FFu);
    EXPECT_EQ(at(115, 115), 0x000000u);
    mask->x = 500;
    EXPECT_EQ(at(165, 115), 0x000000u);
}

TEST_F(RenderFixture, BitmapsScaleAndNineSliceKeepsCorners) {
    auto data = std::make_shared<BitmapData>(30, 30, 0xFF0000FF);
    data->fillRect({0, 0, 10, 10}, 0xFFFF0000);
    data->fillRect({20, 20, 10, 10}, 0xFF00FF00);
    auto bmp = std::make_shared<Bitmap>(data);
    bmp->scaleX = bmp->scaleY = 2;
    stage.addChild(bmp);
    auto nine = std::make_shared<ScaleBitmap>(data, Rect{10, 10, 10, 10});
    nine->x = 200;
    nine->drawWidth = 120;
    nine->drawHeight = 90;
    stage.addChild(nine);
    auto half = std::make_shared<BitmapData>(2, 1, 0x80FFFFFF);
    auto translucent = std::make_shared<Bitmap>(half);
    translucent->x = 400;
    stage.addChild(translucent);
    renderStage(stage, px(surface.get()));
    SDL_Surface* f = surface.get();
    EXPECT_EQ(rgbAt(f, 19, 19), 0xFF0000u);
    EXPECT_EQ(rgbAt(f, 20, 20), 0x0000FFu);
    EXPECT_EQ(rgbAt(f, 59, 59), 0x00FF00u);
    EXPECT_EQ(rgbAt(f, 200 + 5, 5), 0xFF0000u);       // top-left corner keeps 10x10
    // Stretched as a whole, by 4 and 3, the red corner would reach 40 x 30 and cover this point.
    EXPECT_EQ(rgbAt(f, 200 + 12, 12), 0x0000FFu);
    EXPECT_EQ(rgbAt(f, 200 + 60, 45), 0x0000FFu);     // stretched middle
    EXPECT_EQ(rgbAt(f, 200 + 115, 85), 0x00FF00u);    // bottom-right corner stays 10x10
    EXPECT_EQ(rgbAt(f, 200 + 105, 75), 0x0000FFu);
    EXPECT_EQ(rgbAt(f, 400, 0), 0x808080u);
}

// A frame is drawn over the last one: whatever the full-screen picture leaves uncovered must
// come out cleared, and the blends must give the rounded values of the colour arithmetic.
TEST_F(RenderFixture, EveryFrameStartsClearUnlessAnOpaquePictureCoversIt) {
    auto full = std::make_shared<BitmapData>(320, 480, 0xFF204060);
    full->fillRect({0, 0, 1, 1}, 0xFF0000FF);
    auto picture = std::make_shared<Bitmap>(full);
    picture->scaleX = picture->scaleY = 2;  // enlarged: every row comes twice
    stage.addChild(picture);
    stage.addChild(box(10, 10, 20, 20, 0xFFFFFF, 0.5));
    for (int x = 0; x < 640; ++x) static_cast<std::uint32_t*>(surface->pixels)[5 * 640 + x] = 0xFFFFFFFF;
    renderStage(stage, px(surface.get()));
    SDL_Surface* f = surface.get();
    EXPECT_EQ(rgbAt(f, 1, 1), 0x0000FFu);
    EXPECT_EQ(rgbAt(f, 2, 2), 0x204060u);
    EXPECT_EQ(rgbAt(f, 639, 959), 0x204060u);
    EXPECT_EQ(rgbAt(f, 300, 5), 0x204060u);
    // 0x20 + (0xFF - 0x20) x 128/255, rounded, and so on for each channel.
    EXPECT_EQ(rgbAt(f, 15, 15), 0x90A0B0u);

    // With a hole the picture no longer covers the frame: the clear shows through it.
    full->setPixel32(100, 100, 0x00000000);
    // The hole at (100, 100) covers x and y 200 to 201 on the surface, so this soiled row runs
    // through it. The bitmap changed after a frame had used it, and the second frame must go by
    // its new pixels.
    for (int x = 0; x < 640; ++x) static_cast<std::uint32_t*>(surface->pixels)[200 * 640 + x] = 0xFFFFFFFF;
    renderStage(stage, px(surface.get()));
    EXPECT_EQ(rgbAt(f, 200, 200), 0x000000u);
    EXPECT_EQ(rgbAt(f, 202, 200), 0x204060u);
}

TEST_F(RenderFixture, SmoothingBlendsNeighboursAndNearestDoesNot) {
    auto data = std::make_shared<BitmapData>(2, 1, 0xFF000000);
    data->setPixel32(1, 0, 0xFFFFFFFF);
    for (bool smooth : {false, true}) {
        auto bmp = std::make_shared<Bitmap>(data);
        bmp->smoothing = smooth;
        bmp->y = smooth ? 20 : 0;
        bmp->scaleX = bmp->scaleY = 10;
        stage.addChild(bmp);
    }
    renderStage(stage, px(surface.get()));
    SDL_Surface* f = surface.get();
    EXPECT_EQ(rgbAt(f, 9, 5), 0x000000u);
    EXPECT_EQ(rgbAt(f, 10, 5), 0xFFFFFFu);
    // The centre of pixel 10 falls at 10.5 / 10 - 0.5 = 0.55 between the two source pixels, about
    // 140 of 255; the bounds leave room for rounding.
    std::uint32_t mid = rgbAt(f, 10, 25) & 0xFF;
    EXPECT_GT(mid, 0x60u);
    EXPECT_LT(mid, 0xA0u);
    EXPECT_EQ(rgbAt(f, 1, 25), 0x000000u);   // edges clamp to the picture, no wrap-around
    EXPECT_EQ(rgbAt(f, 18, 25), 0xFFFFFFu);
}

// An unrotated smoothed picture takes its own path; every pixel is the bilinear blend of its
// four texels (per channel, rounded), and four equal texels give that texel. Scales that are
// powers of two keep the sample points exact, so the reference here is exact too.
TEST_F(RenderFixture, SmoothedUnrotatedPicturesBlendEveryPixelExactly) {
    const int w = 16, h = 8;
    auto data = std::make_shared<BitmapData>(w, h, 0xFF000000);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The left half in flat 2 x 2 blocks, as nine-slice pieces mostly are.
            const unsigned bx = x < w / 2 ? x / 2 * 2 : x, by = x < w / 2 ? y / 2 * 2 : y;
            data->setPixel32(x, y, 0xFF000000u | (((bx * 37 + by * 91) * 2654435761u) >> 8 & 0xFFFFFF));
        }
    for (double scale : {4.0, 0.5}) {
        SCOPED_TRACE(scale);
        stage.removeChildren();
        auto bmp = std::make_shared<Bitmap>(data);
        bmp->smoothing = true;
        bmp->x = 10;
        bmp->y = 20;
        bmp->scaleX = bmp->scaleY = scale;
        stage.addChild(bmp);
        renderStage(stage, px(surface.get()));
        auto texel = [&](int x, int y, int sh) { return (data->getPixel32(x, y) >> sh) & 0xFF; };
        int mismatches = 0;
        for (int Y = 20; Y < 20 + h * scale; ++Y)
            for (int X = 10; X < 10 + w * scale; ++X) {
                const double fu = std::clamp((X + 0.5 - 10) / scale - 0.5, 0.0, w - 1.0);
                const double fv = std::clamp((Y + 0.5 - 20) / scale - 0.5, 0.0, h - 1.0);
                const int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
                const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
                const double tx = fu - x0, ty = fv - y0;
                std::uint32_t want = 0;
                for (int sh = 0; sh < 24; sh += 8) {
                    const double top = texel(x0, y0, sh) * (1 - tx) + texel(x1, y0, sh) * tx;
                    const double bot = texel(x0, y1, sh) * (1 - tx) + texel(x1, y1, sh) * tx;
                    want |= static_cast<std::uint32_t>(top * (1 - ty) + bot * ty + 0.5) << sh;
                }
                mismatches += rgbAt(surface.get(), X, Y) != want;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(RenderFixture, ShowAllKeepsTheMarginsDrawn) {
    stage.setDisplaySize(640, 1136);  // a tall phone: 88 design pixels above and below
    stage.addChild(box(0, -88, 640, 88, 0xFF0000));
    stage.addChild(box(0, 960, 640, 88, 0x00FF00));
    stage.addChild(box(0, 0, 640, 960, 0x0000FF));
    SurfacePtr half = makeSurface(320, 568);
    renderStage(stage, px(half.get()));
    // Half scale: row 10 is design y 20 - 88 = -68, in the red margin, and row 560 is 1120 - 88 =
    // 1032, in the green one.
    EXPECT_EQ(rgbAt(half.get(), 160, 10), 0xFF0000u);
    EXPECT_EQ(rgbAt(half.get(), 160, 300), 0x0000FFu);
    EXPECT_EQ(rgbAt(half.get(), 160, 560), 0x00FF00u);
    // A wider surface letterboxes the display in black and maps design points alike.
    SurfacePtr wide = makeSurface(1000, 568);
    renderStage(stage, px(wide.get()));
    EXPECT_EQ(rgbAt(wide.get(), 10, 300), 0x000000u);
    EXPECT_EQ(rgbAt(wide.get(), 500, 300), 0x0000FFu);
    Matrix m = stageTransform(stage, 1000, 568);
    Point p = m.apply({0, 0});
    // The height limits the scale to 568 / 1136 = 0.5. The display is then 320 wide, which leaves
    // (1000 - 320) / 2 = 340 on the left, and the margin of 88 above the design becomes 44.
    EXPECT_DOUBLE_EQ(p.x, 340);
    EXPECT_DOUBLE_EQ(p.y, 44);
}

// Counts the pixels that are not black in x0 to x1 and y0 to y1, upper ends excluded. With a
// sample it also keeps the lit pixel with the strongest red; the caller starts it at 0.
int countLit(SDL_Surface* s, int x0, int y0, int x1, int y1, std::uint32_t* sample = nullptr) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (std::uint32_t p = rgbAt(s, x, y)) {
                ++n;
                if (sample && ((p >> 16) & 0xFF) > ((*sample >> 16) & 0xFF)) *sample = p;
            }
    return n;
}

// Scenes place pictures past the design box (and past the display) so a tall phone shows no
// bare bands; a target of another shape must still show only the display area, the rest
// black, with every pixel the area touches drawn (a sub-pixel margin keeps its edge rows).
TEST(RenderBars, OnlyTheDisplayAreaIsDrawnInATargetOfAnotherShape) {
    struct Case {
        const char* what;
        double displayW, displayH;
        int surfaceW, surfaceH;
    };
    const Case cases[] = {
        {"wider: bars left and right", 640, 960, 1000, 960},
        {"taller: bars above and below", 640, 960, 640, 1200},
        {"half size and wider", 640, 1136, 1000, 568},
        {"bars ending inside a pixel row", 640, 960, 333, 700},
        {"a phone's own screen, sub-pixel margins", 640, 1137, 1080, 1920},
        {"the display's own size", 640, 1137, 640, 1137},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        stage.setDisplaySize(c.displayW, c.displayH);
        stage.addChild(box(-2000, -2000, 5000, 5000, 0x3060C0));
        auto tilted = box(-1500, -1500, 4000, 4000, 0xC06030);
        tilted->rotation = 30;
        tilted->alpha = 0.5;
        stage.addChild(tilted);
        SurfacePtr surface = makeSurface(c.surfaceW, c.surfaceH);
        renderStage(stage, px(surface.get()));
        const double scale = std::min(c.surfaceW / c.displayW, c.surfaceH / c.displayH);
        const double x0 = (c.surfaceW - c.displayW * scale) / 2, y0 = (c.surfaceH - c.displayH * scale) / 2;
        const double x1 = x0 + c.displayW * scale, y1 = y0 + c.displayH * scale;
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < c.surfaceH; ++y)
            for (int x = 0; x < c.surfaceW; ++x) {
                const bool inside = x + 1 > x0 && x < x1 && y + 1 > y0 && y < y1;
                if ((rgbAt(surface.get(), x, y) != 0) != inside && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
    }
}

TEST_F(RenderFixture, TextFieldsDrawTheirVisibleLinesInTheirColours) {
    auto tf = std::make_shared<TextField>();
    tf->x = 50;
    tf->y = 50;
    tf->setWidth(300);
    tf->setMultiline(true);
    TextFormat fmt;
    fmt.size = 30;
    tf->setDefaultTextFormat(fmt);
    tf->setHtmlText("<font color=\"#FF0000\">赤い文字</font>\r<font color=\"#FFFFFF\">Second line</font>");
    // Room for one line between the gutters above and below, with one pixel to spare, so the
    // second line does not fit.
    tf->setHeight(tf->lines()[0].height + 2 * TextField::kGutter + 1);  // one line shows
    stage.addChild(tf);
    renderStage(stage, px(surface.get()));
    double lineH = tf->lines()[0].height;
    std::uint32_t reddest = 0;
    int firstLine = countLit(surface.get(), 50, 50, 350, 50 + static_cast<int>(lineH), &reddest);
    EXPECT_GT(firstLine, 100);
    EXPECT_EQ(reddest & 0x00FFFF, 0u);
    EXPECT_GT(reddest >> 16, 200u);
    // The second line is scrolled out of view until the field scrolls.
    int below = countLit(surface.get(), 50, 52 + static_cast<int>(lineH), 350, 52 + 2 * static_cast<int>(lineH));
    EXPECT_EQ(below, 0);
    tf->setScrollV(2);
    renderStage(stage, px(surface.get()));
    std::uint32_t whitest = 0;
    EXPECT_GT(countLit(surface.get(), 50, 50, 350, 50 + static_cast<int>(lineH), &whitest), 100);
    EXPECT_EQ(whitest, 0xFFFFFFu);
    EXPECT_GT(textCacheEntries(), 0u);
}

TEST_F(RenderFixture, PlaceholderCaptionsAreCentredInTheirPicture) {
    auto data = std::make_shared<BitmapData>(200, 100, 0xFFFFFFFF);
    data->caption = "背景 placeholder";
    auto bmp = std::make_shared<Bitmap>(data);
    stage.addChild(bmp);
    renderStage(stage, px(surface.get()));
    int dark = 0, left = 200, right = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (rgbAt(surface.get(), x, y) < 0x404040) {
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(dark, 50);
    EXPECT_NEAR((left + right) / 2.0, 100, 8);
}

// A short word on a narrow button reads at a third of the button's height, as its wider
// neighbours do; a long word is held to what the width holds; phrases, which wrap, and marks
// keep their rules.
TEST(CaptionSize, FollowsHeightUnlessTheWidthCannotHoldIt) {
    struct Case {
        const char* caption;
        Rect box;
        double low, high;
    } cases[] = {
        {"Menu", {0, 0, 74, 56}, 18.6, 18.7},     // a sixth of the width would give 12.3
        {"Share", {0, 0, 96, 48}, 16, 16},        // the height decides
        {"Manuscript", {0, 0, 100, 90}, 10, 29},  // the width decides (checked below)
        {"Day 1", {0, 0, 110, 60}, 18.3, 18.4},   // a phrase: a sixth of the width
        {"×", {0, 0, 64, 64}, 28, 28},            // a mark: half the box, at most 28
    };
    for (const Case& c : cases) {
        const double s = captionSize(c.caption, c.box);
        EXPECT_GE(s, c.low) << c.caption;
        EXPECT_LE(s, c.high) << c.caption;
        if (!std::strchr(c.caption, ' ')) {
            const int px = FontEngine::pixelSize(s);
            EXPECT_LE(FontEngine::instance().measure(c.caption, px, false), c.box.width) << c.caption << " fits its button";
        }
    }
    EXPECT_LT(captionSize("Manuscript", {0, 0, 100, 90}), 90 / 3.0);
}

TEST_F(RenderFixture, WebViewsDrawOverTheStageWhileVisible) {
    MainQueue queue;
    VirtualClock clock;
    Net net(queue, clock);
    stage.addChild(box(0, 0, 640, 960, 0x0000FF));
    {
        // The view is never added to the stage and is drawn over it all the same. Its scope ends
        // before the last check, which shows that a destroyed view is no longer drawn.
        WebView view(net);
        view.viewPort = {10, 10, 100, 50};
        EXPECT_EQ(at(15, 15), 0xF0F0F0u);
        EXPECT_EQ(at(200, 15), 0x0000FFu);
        view.viewPort = {};  // hidden, not destroyed
        EXPECT_EQ(at(15, 15), 0x0000FFu);
    }
    EXPECT_EQ(at(15, 15), 0x0000FFu);
}

// A laid-out page is kept as a picture between frames; every frame must still show exactly
// what drawing the page afresh shows.
struct KeptPageTest : ::testing::Test {
    SurfacePtr kept = makeSurface(1080, 1920);
    SurfacePtr fresh = makeSurface(1080, 1920);
    // Lives through all draws of a test, so it can carry the picture of one frame into the next.
    Layer layer;
    // Both surfaces over the same light ground: the kept one by its layer, the other directly.
    void draw(HtmlPage& page, const Rect& viewport, const Matrix& m = {}) {
        for (SDL_Surface* s : {kept.get(), fresh.get()}) {
            // The grey ground differs from the page's white, so it shows both an uncovered place
            // and a viewport that has moved away.
            SDL_FillRect(s, nullptr, 0xFFC0C0C0u);
            SoftwareRenderer r(px(s));
            r.begin(m);
            if (s == kept.get()) {
                layer.version = page.drawVersion();
                // The callback draws into the renderer it is handed, which need not be r.
                r.drawLayer(layer, viewport, 0xFFFFFF, [&](Renderer& into) { page.draw(into, viewport); });
            } else {
                r.fillRect(viewport, 0xFFFFFF, 1);
                page.draw(r, viewport);
            }
        }
    }
    // Compares row by row and only the pixels' bytes, because padding at the end of a row may
    // differ.
    bool same() const {
        for (int y = 0; y < kept->h; ++y)
            if (std::memcmp(static_cast<const std::uint8_t*>(kept->pixels) + y * kept->pitch,
                            static_cast<const std::uint8_t*>(fresh->pixels) + y * fresh->pitch, kept->w * 4) != 0)
                return false;
        return true;
    }
};

TEST_F(KeptPageTest, PageIsDrawnAgainAfterItsPicturesArriveAndWhereverItMoves) {
    HtmlPage page("<body style=\"margin:0\"><img src=\"http://h/p.png\"><p>Play tonight.</p></body>", "http://h/", 300, 200);
    const Rect at{10, 10, 300, 200};
    draw(page, at);
    EXPECT_TRUE(same());
    EXPECT_EQ(rgbAt(kept.get(), 20, 15), 0xFFFFFFu);
    // Laid out again with the picture: the kept picture of the page without it must go.
    page.setImages({{"http://h/p.png", std::make_shared<BitmapData>(40, 30, 0xFFFF0000u)}});
    draw(page, at);
    EXPECT_TRUE(same());
    // Pixel (20, 15) is page point (10, 5), inside the 40 x 30 picture.
    EXPECT_EQ(rgbAt(kept.get(), 20, 15), 0xFF0000u);
    draw(page, {50, 400, 300, 200});
    EXPECT_TRUE(same());
    EXPECT_EQ(rgbAt(kept.get(), 20, 15), 0xC0C0C0u);
    draw(page, {50, 400, 300, 200}, {1.6875, 0, 0, 1.6875, 0, 150});  // a 1080 x 1920 screen
    EXPECT_TRUE(same());
    // The scale is 1080 / 640 and the shift (1920 - 960 x 1.6875) / 2 = 150. The picture then
    // spans about x 84 to 152 and y 825 to 876.
    EXPECT_EQ(rgbAt(kept.get(), 100, 850), 0xFF0000u);
    draw(page, at);
    EXPECT_TRUE(same());
    EXPECT_EQ(rgbAt(kept.get(), 20, 15), 0xFF0000u);
}

TEST_F(KeptPageTest, TextReachingPastTheViewportStillShowsThere) {
    HtmlPage page("<body style=\"margin:0\"><p style=\"margin:0;white-space:nowrap\">MMMMMMMMMMMMMMMMMMMM</p></body>",
                  "http://h/", 60, 40);
    // The first frame fills the layer and the second can reuse it; text to the right of x 70 must
    // appear in both.
    for (int frame = 0; frame < 2; ++frame) {
        draw(page, {10, 10, 60, 40});
        EXPECT_TRUE(same());
        int dark = 0;
        for (int x = 70; x < 200; ++x)
            for (int y = 10; y < 30; ++y) dark += rgbAt(kept.get(), x, y) != 0xC0C0C0u;
        EXPECT_GT(dark, 20);
    }
}

// A page parked off the surface (a hidden advert) keeps no pixels; shown again, it is drawn
// as before.
TEST_F(KeptPageTest, PagePlacedOffTheSurfaceKeepsNoPixels) {
    HtmlPage page("<body style=\"margin:0\"><p>Play tonight.</p></body>", "http://h/", 300, 200);
    draw(page, {10, 10, 300, 200});
    EXPECT_NE(layer.store, nullptr);
    draw(page, {10, -1000, 300, 200});
    EXPECT_EQ(layer.store, nullptr);
    EXPECT_TRUE(same());
    draw(page, {10, 10, 300, 200});
    EXPECT_NE(layer.store, nullptr);
    EXPECT_TRUE(same());
}

TEST(RenderPng, WritesTheStageAndReportsFailures) {
    Stage stage;
    stage.setDisplaySize(640, 1000);
    stage.addChild(box(0, -20, 10, 10, 0xFF0000));
    auto path = std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(renderStageToPng(stage, path));
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    ASSERT_NE(raw, nullptr);
    // IMG_Load chooses a format of its own, so the pixels are converted before rgbAt reads them.
    // The conversion makes a new surface, and the loaded one has to be freed as well.
    SurfacePtr back(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
    SDL_FreeSurface(raw);
    EXPECT_EQ(back->w, 640);
    EXPECT_EQ(back->h, 1000);
    EXPECT_EQ(rgbAt(back.get(), 5, 5), 0xFF0000u);  // y -20 lies in the 20-pixel top margin
    EXPECT_EQ(rgbAt(back.get(), 5, 25), 0x000000u);
    std::filesystem::remove(path);

    // Starts after the successful write, so the count below is one line for each of the two
    // failures.
    TraceCapture cap;
    EXPECT_FALSE(savePng(stage, "/nonexistent-folder/x.png", 64, 96));
    EXPECT_FALSE(savePng(stage, path, 0, 96));
    EXPECT_EQ(cap.lines().size(), 2u);
}

}  // namespace
}  // namespace pf
