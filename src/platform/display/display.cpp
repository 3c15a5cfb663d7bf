#include "platform/display/display.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/renderer.hpp"
#include "platform/display/stage.hpp"

namespace pf {

namespace {

void collectSubtree(const DisplayObjectPtr& o, std::vector<DisplayObjectPtr>& out) {
    out.push_back(o);
    if (auto* c = o->asContainer())
        for (auto& ch : c->children()) collectSubtree(ch, out);
}

// Stage events for a subtree that joined or left the stage; the list is taken first so
// handlers may rearrange the tree. The event does not bubble, so an object with no listener
// for it is passed over.
void notifySubtree(const DisplayObjectPtr& o, const char* type) {
    std::vector<DisplayObjectPtr> all;
    collectSubtree(o, all);
    for (auto& d : all)
        if (d->hasEventListener(type)) d->dispatchEvent(type, false);
}

void unionBounds(const DisplayObject& o, const Matrix& m, Rect& acc) {
    Rect own = o.ownBounds();
    if (!own.empty()) acc = acc.united(m.applyBounds(own));
    if (auto* c = o.asContainer())
        for (auto& ch : c->children()) unionBounds(*ch, m * ch->localMatrix(), acc);
}

}  // namespace

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

// Null when the topmost ancestor is not a Stage, as in a tree that is still detached.
Stage* DisplayObject::stage() const {
    return dynamic_cast<Stage*>(root());
}

DisplayObject* DisplayObject::root() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    return const_cast<DisplayObject*>(o);
}

Matrix DisplayObject::localMatrix() const {
    if (rotation == 0) return {scaleX, 0, 0, scaleY, x, y};
    double r = rotation * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
    // Scale is applied first, then rotation, then the move. With scaleX 2, rotation 90, x 10 and y
    // 0, the point (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
    return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = localMatrix();
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

ColorTransform DisplayObject::concatenatedColorTransform() const {
    ColorTransform t = colorTransform;
    for (const DisplayObject* p = parent_; p; p = p->parent_) t = p->colorTransform.concat(t);
    return t;
}

Point DisplayObject::localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }
Point DisplayObject::globalToLocal(Point p) const { return concatenatedMatrix().inverted().apply(p); }

Rect DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    Matrix m;
    // Goes up to the root and down again into the target's space, so both objects need the same
    // root for the result to mean anything.
    if (targetSpace && targetSpace != this) m = targetSpace->concatenatedMatrix().inverted() * concatenatedMatrix();
    Rect acc{};
    unionBounds(*this, m, acc);
    // An object with nothing to measure still reports a position: a rectangle of zero size at its
    // origin.
    if (acc.empty()) {
        Point o = m.apply({0, 0});
        return {o.x, o.y, 0, 0};
    }
    return acc;
}

Rect DisplayObject::boundsUnder(const Matrix& m) const {
    Rect acc{};
    unionBounds(*this, m, acc);
    return acc;
}

// Measured in the parent's units, after scale and rotation: contents of 100 by 50 turned by 90
// degrees have a width of 50.
double DisplayObject::width() const {
    Rect r = getBounds(this);
    return r.empty() ? 0 : localMatrix().applyBounds(r).width;
}

double DisplayObject::height() const {
    Rect r = getBounds(this);
    return r.empty() ? 0 : localMatrix().applyBounds(r).height;
}

void DisplayObject::setWidth(double w) {
    double cur = width();
    // Scales by the ratio of wanted to current width: from 50 to 100 doubles scaleX. A current
    // width of 0 gives no ratio, so the call then changes nothing, as it does for NaN or infinity.
    if (cur > 0 && std::isfinite(w)) scaleX *= w / cur;
}

void DisplayObject::setHeight(double h) {
    double cur = height();
    if (cur > 0 && std::isfinite(h)) scaleY *= h / cur;
}

bool DisplayObject::hitTestOwn(double, double) const { return false; }

Rect DisplayObject::maskStageRect() const {
    if (!mask) return {};
    Rect r = mask->getBounds(mask.get());
    if (r.empty()) return {0, 0, 0, 0};
    if (mask->parent()) return mask->concatenatedMatrix().applyBounds(r);
    Matrix m = mask->localMatrix();
    // A mask outside any tree is placed as if it were a sibling of this object, in the parent's
    // coordinates; one with a parent uses its own chain.
    if (parent_) m = parent_->concatenatedMatrix() * m;
    return m.applyBounds(r);
}

EventDispatcher* DisplayObject::bubbleParent() const { return parent_; }

void DisplayObject::stageToLocal(double sx, double sy, double& lx, double& ly) const {
    Point p = globalToLocal({sx, sy});
    lx = p.x;
    ly = p.y;
}

// ---- containers ----

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children held elsewhere outlive the container, and their plain back pointer would dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

DisplayObject* DisplayObjectContainer::addChild(const DisplayObjectPtr& child) {
    // Adding a child that is already here moves it to the top. The count does not grow then, so
    // the last index is one less.
    return addChildAt(child, child && child->parent_ == this ? numChildren() - 1 : numChildren());
}

DisplayObject* DisplayObjectContainer::addChildAt(const DisplayObjectPtr& child, int index) {
    if (!child) return nullptr;
    if (child.get() == this) {
        trace("display: an object cannot be its own child");
        return nullptr;
    }
    if (auto* c = child->asContainer(); c && c->contains(this)) {
        trace("display: an object cannot be added below itself");
        return nullptr;
    }
    DisplayObjectPtr keep = child;
    if (child->parent_ == this) {
        setChildIndex(child.get(), index);
        return child.get();
    }
    bool wasOnStage = child->stage() != nullptr;
    if (child->parent_) {
        auto* old = child->parent_;
        auto it = std::find(old->children_.begin(), old->children_.end(), child);
        if (it != old->children_.end()) old->children_.erase(it);
        child->parent_ = nullptr;
    }
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    bool onStage = child->stage() != nullptr;
    if (wasOnStage && !onStage) notifySubtree(keep, ev::REMOVED_FROM_STAGE);
    if (!wasOnStage && onStage) notifySubtree(keep, ev::ADDED_TO_STAGE);
    return child.get();
}

DisplayObjectPtr DisplayObjectContainer::removeChild(DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0) return nullptr;
    return removeChildAt(i);
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) return nullptr;
    DisplayObjectPtr c = children_[index];
    if (c->stage()) {
        notifySubtree(c, ev::REMOVED_FROM_STAGE);
        // A handler may have moved it already.
        index = getChildIndex(c.get());
        // The handler took the child out of this container, so its parent_ now describes another
        // place and must not be cleared.
        if (index < 0) return c;
    }
    children_.erase(children_.begin() + index);
    c->parent_ = nullptr;
    return c;
}

void DisplayObjectContainer::removeChildren() {
    while (!children_.empty()) removeChildAt(numChildren() - 1);
}

DisplayObject* DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index].get();
}

DisplayObject* DisplayObjectContainer::getChildByName(const std::string& n) const {
    for (auto& c : children_)
        if (c->name == n) return c.get();
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == child) return i;
    return -1;
}

// The index counts positions after the child is taken out: moving A to 2 in A, B, C, D gives B, C,
// A, D. The local shared pointer keeps the child alive between erase and insert.
void DisplayObjectContainer::setChildIndex(DisplayObject* child, int index) {
    int i = getChildIndex(child);
    if (i < 0) return;
    DisplayObjectPtr c = children_[i];
    children_.erase(children_.begin() + i);
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, c);
}

// Climbs from o instead of searching downwards, and counts the container as containing itself.
bool DisplayObjectContainer::contains(const DisplayObject* o) const {
    for (; o; o = o->parent()) if (o == this) return true;
    return false;
}

DisplayObject* DisplayObjectContainer::find(const std::string& path) const {
    const DisplayObjectContainer* at = this;
    DisplayObject* found = nullptr;
    std::size_t start = 0;
    while (true) {
        if (!at) return nullptr;
        std::size_t dot = path.find('.', start);
        found = at->getChildByName(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!found || dot == std::string::npos) return found;
        at = found->asContainer();
        start = dot + 1;
    }
}

void DisplayObjectContainer::draw(Renderer& r) const {
    for (auto& c : children_) {
        // A refused push skips the object with everything below it and must not be matched by a
        // pop. Children are drawn from index 0 up, so later ones cover earlier ones.
        if (!r.pushObject(*c)) continue;
        c->draw(r);
        r.popObject();
    }
}

// ---- shapes and bitmaps ----

Rect Shape::ownBounds() const {
    Rect acc{};
    for (auto& f : fills) acc = acc.united(f.rect);
    return acc;
}

bool Shape::hitTestOwn(double lx, double ly) const {
    // Tests the fills themselves, not their common bounds: with fills over x 0 to 10 and 20 to 30,
    // a point at 15 misses.
    return std::any_of(fills.begin(), fills.end(), [&](const Fill& f) { return f.rect.contains(lx, ly); });
}

void Shape::draw(Renderer& r) const {
    for (auto& f : fills) r.fillRect(f.rect, f.rgb, f.alpha);
}

BitmapData::BitmapData(int w, int h, std::uint32_t fill)
    : w_(std::max(0, w)), h_(std::max(0, h)), px_(static_cast<std::size_t>(w_) * h_, fill) {}

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return px_[static_cast<std::size_t>(y) * w_ + x];
}

bool BitmapData::opaque() const {
    // The scan over all pixels is repeated when version has moved since the last one, so code that
    // writes pixels must raise version or the cached answer goes stale.
    if (opaqueVersion_ != version) {
        opaque_ = std::all_of(px_.begin(), px_.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
        opaqueVersion_ = version;
    }
    return opaque_;
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    px_[static_cast<std::size_t>(y) * w_ + x] = argb;
    ++version;
}

void BitmapData::fillRect(const Rect& r, std::uint32_t argb) {
    // Edges are rounded outwards, then cut to the bitmap: x 1.2 with width 2 ends at 3.2 and fills
    // columns 1 to 3. Pixels are replaced, alpha included, not blended.
    int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
    int x1 = std::min(w_, static_cast<int>(std::ceil(r.right())));
    int y1 = std::min(h_, static_cast<int>(std::ceil(r.bottom())));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) px_[static_cast<std::size_t>(y) * w_ + x] = argb;
    ++version;
}

Rect Bitmap::ownBounds() const {
    if (!bitmapData) return {};
    return {0, 0, static_cast<double>(bitmapData->width()), static_cast<double>(bitmapData->height())};
}

bool Bitmap::hitTestOwn(double lx, double ly) const { return ownBounds().contains(lx, ly); }

void Bitmap::draw(Renderer& r) const {
    if (!bitmapData) return;
    Rect b = ownBounds();
    r.drawBitmap(*bitmapData, b, b, smoothing);
    if (!bitmapData->caption.empty()) r.drawCaption(bitmapData->caption, b, bitmapData->captionColor);
}

ScaleBitmap::ScaleBitmap(BitmapDataPtr data, Rect g)
    : bitmapData(std::move(data)), grid(g),
      drawWidth(bitmapData ? bitmapData->width() : 0), drawHeight(bitmapData ? bitmapData->height() : 0) {}

bool ScaleBitmap::hitTestOwn(double lx, double ly) const { return ownBounds().contains(lx, ly); }

namespace {
// Splits one axis into three source and three destination spans; the fixed ends shrink
// together when the drawn size is smaller than both of them.
void slices(double full, double g0, double g1, double drawn, double src[4], double dst[4]) {
    // Forces 0 <= g0 <= g1 <= full, so no source span is negative even if the grid lies outside
    // the bitmap.
    g0 = std::clamp(g0, 0.0, full);
    g1 = std::clamp(g1, g0, full);
    double head = g0, tail = full - g1;
    // For full 100 with the grid from 20 to 80, drawn at 200, the cuts fall at 20 and 180. Drawn
    // at 30, the two ends of 20 do not fit, so k is 30 / 40 = 0.75, each becomes 15 and the middle
    // vanishes.
    double k = (head + tail > drawn && head + tail > 0) ? drawn / (head + tail) : 1.0;
    src[0] = 0; src[1] = g0; src[2] = g1; src[3] = full;
    dst[0] = 0; dst[1] = head * k; dst[2] = drawn - tail * k; dst[3] = drawn;
}
}  // namespace

void ScaleBitmap::draw(Renderer& r) const {
    if (!bitmapData || drawWidth <= 0 || drawHeight <= 0) return;
    double sx[4], dx[4], sy[4], dy[4];
    slices(bitmapData->width(), grid.x, grid.right(), drawWidth, sx, dx);
    slices(bitmapData->height(), grid.y, grid.bottom(), drawHeight, sy, dy);
    // Corners keep their size while there is room, edge pieces stretch along one axis and the
    // centre along both. Pieces with an empty source or destination are skipped.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Rect s{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            Rect d{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            if (s.empty() || d.empty()) continue;
            r.drawBitmap(*bitmapData, s, d, true);
        }
}

}  // namespace pf
