#pragma once
// The display tree: objects with position, scale, alpha, visibility and pointer flags,
// containers, shapes, bitmaps and the nine-slice bitmap. Objects are held by shared_ptr.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/events.hpp"
#include "platform/display/geometry.hpp"

namespace pf {

class DisplayObjectContainer;
class Stage;
class Renderer;

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    std::string name;  // instance name
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;  // degrees
    double alpha = 1;
    bool visible = true;
    bool mouseEnabled = true;

    // What kind of object this is, for code that asks "is it a clip / text field".
    virtual const char* kind() const { return "DisplayObject"; }
    // The container this is, if it is one: the tree walks (hit tests, drawing, masks) ask it
    // of every object, where a dynamic_cast cost more than the rest of the step.
    virtual DisplayObjectContainer* asContainer() { return nullptr; }
    virtual const DisplayObjectContainer* asContainer() const { return nullptr; }
    // The library class the object was created from ("" when made in code).
    std::string className;

    DisplayObjectContainer* parent() const { return parent_; }
    Stage* stage() const;
    DisplayObject* root() const;

    ColorTransform colorTransform;  // replaced as a whole; applies to every descendant
    // This object's transform after those of all its ancestors: what it is drawn with.
    ColorTransform concatenatedColorTransform() const;

    // Another object whose drawn area is used for hit testing instead of this one's.
    std::shared_ptr<DisplayObject> hitArea;
    // A rectangular mask: its bounds in the mask's parent space clip this object.
    std::shared_ptr<DisplayObject> mask;
    // The mask's clip rectangle in stage space: its bounds in its parent's space (in this
    // object's parent space when the mask has no parent). Empty rect when there is no mask.
    Rect maskStageRect() const;

    Matrix localMatrix() const;
    Matrix concatenatedMatrix() const;  // to stage space
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;

    // Content bounds in targetSpace (nullptr: own space). Invisible children count.
    Rect getBounds(const DisplayObject* targetSpace) const;
    // Bounds of this object's own content in its own space, without children.
    virtual Rect ownBounds() const { return {}; }
    // The content bounds of this object and its descendants with m applied to this object's
    // space, united in the order getBounds unites them (empty when there is no content). With
    // the local matrix: this object's share of its parent's own bounds.
    Rect boundsUnder(const Matrix& m) const;

    double width() const;   // bounds width in the parent space
    double height() const;
    void setWidth(double w);
    void setHeight(double h);

    // Whether a point in this object's own space lies on its own drawn content (no children;
    // alpha and visibility are left to the stage's hit test).
    virtual bool hitTestOwn(double localX, double localY) const;

    // Rendering hook implemented per kind by the renderer module.
    virtual void draw(Renderer&) const {}

    // Per-tick work of the object itself (clips advance here). Called by the stage.
    virtual void advanceFrame() {}

    EventDispatcher* bubbleParent() const override;
    void stageToLocal(double sx, double sy, double& lx, double& ly) const override;

    std::shared_ptr<DisplayObject> self() { return shared_from_this(); }

protected:
    friend class DisplayObjectContainer;
    DisplayObjectContainer* parent_ = nullptr;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

class DisplayObjectContainer : public DisplayObject {
public:
    ~DisplayObjectContainer() override;
    const char* kind() const override { return "Sprite"; }
    DisplayObjectContainer* asContainer() override { return this; }
    const DisplayObjectContainer* asContainer() const override { return this; }

    bool mouseChildren = true;

    // Adds on top; a child already here is raised to the top. Takes it from any other parent.
    DisplayObject* addChild(const DisplayObjectPtr& child);
    DisplayObject* addChildAt(const DisplayObjectPtr& child, int index);
    DisplayObjectPtr removeChild(DisplayObject* child);
    DisplayObjectPtr removeChildAt(int index);
    void removeChildren();
    DisplayObject* getChildAt(int index) const;
    DisplayObject* getChildByName(const std::string& name) const;
    int getChildIndex(const DisplayObject* child) const;
    void setChildIndex(DisplayObject* child, int index);
    bool contains(const DisplayObject* o) const;  // self or descendant
    int numChildren() const { return static_cast<int>(children_.size()); }
    const std::vector<DisplayObjectPtr>& children() const { return children_; }

    // Follows a dotted path of instance names ("talkAria.nameText").
    DisplayObject* find(const std::string& path) const;
    template <class T> T* findAs(const std::string& path) const { return dynamic_cast<T*>(find(path)); }

    void draw(Renderer&) const override;

protected:
    std::vector<DisplayObjectPtr> children_;
};

using Sprite = DisplayObjectContainer;

// Rectangles filled with one colour; enough for hit areas, blockers and placeholders.
class Shape : public DisplayObject {
public:
    const char* kind() const override { return "Shape"; }
    struct Fill {
        Rect rect;
        std::uint32_t rgb = 0xFFFFFF;
        double alpha = 1;
    };
    void clear() { fills.clear(); }
    void fillRect(const Rect& r, std::uint32_t rgb, double a = 1) { fills.push_back({r, rgb, a}); }
    std::vector<Fill> fills;
    Rect ownBounds() const override;
    bool hitTestOwn(double lx, double ly) const override;
    void draw(Renderer&) const override;
};

// Pixels in RGBA, premultiplied no; 0xAARRGGBB per pixel.
class BitmapData {
public:
    BitmapData(int w, int h, std::uint32_t fill = 0x00000000);
    int width() const { return w_; }
    int height() const { return h_; }
    std::uint32_t getPixel32(int x, int y) const;
    void setPixel32(int x, int y, std::uint32_t argb);
    void fillRect(const Rect& r, std::uint32_t argb);
    std::vector<std::uint32_t>& pixels() { return px_; }
    const std::vector<std::uint32_t>& pixels() const { return px_; }
    // Placeholder caption drawn by the renderer over the pixels (library bitmaps).
    std::string caption;
    std::uint32_t captionColor = 0x000000;
    std::uint64_t version = 0;  // bumped on change so renderers can cache (also after pixels())
    // Every pixel fully opaque; worked out once per version.
    bool opaque() const;

private:
    int w_, h_;
    std::vector<std::uint32_t> px_;
    mutable std::uint64_t opaqueVersion_ = ~std::uint64_t{0};
    mutable bool opaque_ = false;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

class Bitmap : public DisplayObject {
public:
    explicit Bitmap(BitmapDataPtr data = nullptr) : bitmapData(std::move(data)) {}
    const char* kind() const override { return "Bitmap"; }
    BitmapDataPtr bitmapData;
    bool smoothing = false;
    Rect ownBounds() const override;
    bool hitTestOwn(double lx, double ly) const override;
    void draw(Renderer&) const override;
};

// A bitmap drawn at any size with its corners kept and its edges and middle stretched.
class ScaleBitmap : public DisplayObject {
public:
    ScaleBitmap(BitmapDataPtr data, Rect grid);
    const char* kind() const override { return "ScaleBitmap"; }
    BitmapDataPtr bitmapData;
    Rect grid;           // the unscaled middle, in bitmap pixels
    double drawWidth;    // the size it is drawn at, in its own space
    double drawHeight;
    Rect ownBounds() const override { return {0, 0, drawWidth, drawHeight}; }
    bool hitTestOwn(double lx, double ly) const override;
    void draw(Renderer&) const override;
};

}  // namespace pf
