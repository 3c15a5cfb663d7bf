#pragma once
// Draws the display tree into ARGB8888 pixels in software: affine transforms (rotated
// shapes are filled exactly, rotated bitmaps sampled through the inverse transform), alpha,
// colour transforms, rectangular mask clips, fills, bitmaps (nearest or bilinear), text runs
// and placeholder captions through the font engine. Rendered text is cached between frames.
#include <cstdint>
#include <string>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "platform/display/geometry.hpp"
#include "platform/display/renderer.hpp"
#include "platform/text/font_engine.hpp"

namespace pf {

class Stage;
class BitmapData;

// What the renderer draws into: ARGB8888 rows `stride` pixels apart (a window's frame, a
// picture's pixels). Not owned.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};
PixelTarget pixelsOf(BitmapData& bmp);

class SoftwareRenderer final : public Renderer {
public:
    // The pixels must outlive the renderer; a target without pixels draws nothing.
    explicit SoftwareRenderer(const PixelTarget& target);

    // Maps stage (design) coordinates to surface pixels; resets the state stack.
    void begin(const Matrix& stageToSurface);
    // Draws nothing outside these surface pixels from here on (every pixel the rectangle
    // touches stays drawable); the clear still covers the whole target.
    void limitTo(const Rect& surfaceRect);
    void clear(std::uint32_t argb);
    // Objects that serve as another object's mask are not drawn themselves.
    void setHidden(std::unordered_set<const DisplayObject*> objects) { hidden_ = std::move(objects); }

    bool pushObject(const DisplayObject& o) override;
    void popObject() override;
    void fillRect(const Rect& local, std::uint32_t rgb, double alpha) override;
    void drawBitmap(const BitmapData& bmp, const Rect& src, const Rect& dstLocal, bool smoothing) override;
    void drawText(const std::string& utf8, double x, double y, double sizePx, std::uint32_t rgb, bool bold) override;
    void drawCaption(const std::string& utf8, const Rect& local, std::uint32_t rgb, double sizePx = 0) override;
    // Kept as the device pixels of the rectangle while the transform is axis-aligned and
    // untinted; a painting that reaches outside its rectangle is drawn every time instead.
    void drawLayer(Layer& layer, const Rect& local, std::uint32_t background,
                   const std::function<void(Renderer&)>& paint) override;
    // Ends the frame: a clear that nothing covered is done now.
    void finish();

private:
    struct Clip {
        int x0, y0, x1, y1;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    // A texel column of an unrotated smoothed draw: its two texels, the weight between them,
    // and whether the column lies inside the picture. Kept between draws, so a frame of
    // nine-slice pieces allocates nothing.
    struct SmoothColumn {
        int x0, x1;
        double tx;
        bool inside;
    };
    std::vector<SmoothColumn> smoothCols_;
    struct State {
        Matrix m;
        ColorTransform ct;
        double alpha = 1;
        Clip clip;
    };
    Clip deviceSpan(const Rect& deviceRect, const Clip& within) const;
    // Drawing into a layer: what falls outside its window is noted and left out.
    Clip confine(Clip c);
    // The target pixel of device pixel (x, y); a layer's target holds only its window.
    std::uint32_t* pixelAt(int x, int y) const;
    // Blends a coverage mask (rendered text) in the colour rgb into a local rect.
    void drawMask(const TextMask& mask, const Rect& local, std::uint32_t rgb, const Clip& clip);
    // The clear waits for the first drawing, which makes it needless when it covers the
    // whole target opaquely (a full-screen picture).
    void flushClear();
    bool coversTarget(const Clip& c) const;

    bool hasTarget() const { return target_.pixels != nullptr; }

    PixelTarget target_;
    // For a layer's renderer: the device rectangle its target holds, and whether a drawing
    // reached past it.
    bool windowed_ = false;
    Clip window_{0, 0, 0, 0};
    bool spilled_ = false;
    bool clearPending_ = false;
    std::uint32_t clearColor_ = 0;
    std::vector<State> stack_;
    std::unordered_set<const DisplayObject*> hidden_;
};

// The pixel size a placeholder caption is drawn at inside a local rectangle: a third of its
// height, but no more than a sixth of its width (a single word: no more than four fifths of
// the width hold); a mark of one or two characters (a close cross, an arrow) fills half the
// rectangle; always 10 to 28.
double captionSize(const std::string& utf8, const Rect& local);

// The transform that shows the whole display area (the design box and its margins) in a
// target of the given size, centred, keeping the aspect.
Matrix stageTransform(const Stage& stage, int surfaceWidth, int surfaceHeight);

// Where the display area lands in a target of that size under stageTransform.
Rect displayArea(const Stage& stage, int surfaceWidth, int surfaceHeight);

// Black, then the stage, then the live web views over it, inside the display area only: a
// target of another shape keeps plain black bars, whatever a scene placed past the display.
void renderStage(Stage& stage, const PixelTarget& target);
void renderStage(Stage& stage, BitmapData& target);

// The placeholders of visible web views (their viewport filled light grey, the page title,
// or else the address, as caption), in stage coordinates, oldest first.
void drawWebViews(Renderer& r);

// Draws the stage into a new picture of that size and writes it as PNG. False (with a trace
// line) when the size is unusable or the file cannot be written.
bool savePng(Stage& stage, const std::filesystem::path& path, int width, int height);

// Drops the cached text pictures (tests and low-memory moments).
void clearTextCache();
std::size_t textCacheEntries();

}  // namespace pf
