#pragma once
// What display objects need from whatever draws them. The tree walk keeps a stack of
// transforms, colour transforms and clip rectangles; primitives are given in local space.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display/geometry.hpp"

namespace pf {

class DisplayObject;
class BitmapData;
class Renderer;

// What a renderer keeps of an opaque picture between frames. Held by what the picture shows,
// so it goes with it; `version` names the content and must change whenever the painting
// would draw something else.
struct Layer {
    struct Store {
        virtual ~Store() = default;
    };
    std::uint64_t version = 0;
    std::unique_ptr<Store> store;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Enter an object: its matrix, alpha, colour transform and mask join the current state.
    // Returns false when nothing of it can show (invisible, alpha clipped out); then skip it.
    virtual bool pushObject(const DisplayObject& o) = 0;
    virtual void popObject() = 0;

    virtual void fillRect(const Rect& local, std::uint32_t rgb, double alpha) = 0;
    virtual void drawBitmap(const BitmapData& bmp, const Rect& src, const Rect& dstLocal, bool smoothing) = 0;
    // One run of text, top-left at local (x, y), size in pixels.
    virtual void drawText(const std::string& utf8, double x, double y, double sizePx, std::uint32_t rgb,
                          bool bold) = 0;
    // A centred placeholder caption inside a local rectangle, at sizePx, or with 0 at the size
    // the rectangle gives it (captionSize).
    virtual void drawCaption(const std::string& utf8, const Rect& local, std::uint32_t rgb, double sizePx = 0) = 0;
    // Fills a local rectangle opaquely with the background and paints over it. A renderer may
    // keep the result in the layer and show it again while the layer's version, the transform
    // and the clip stay the same; the pixels are the same either way.
    virtual void drawLayer(Layer& layer, const Rect& local, std::uint32_t background,
                           const std::function<void(Renderer&)>& paint) {
        (void)layer;
        fillRect(local, background, 1);
        paint(*this);
    }
};

}  // namespace pf
