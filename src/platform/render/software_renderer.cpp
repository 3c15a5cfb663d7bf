#include "platform/render/software_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/core/trace.hpp"
#include "platform/display/display.hpp"
#include "platform/display/stage.hpp"
#include "platform/net/png.hpp"
#include "platform/net/webview.hpp"
#include "platform/render/png_renderer.hpp"
#include "platform/text/font_engine.hpp"

namespace pf {

namespace {

// The limits are tested before the cast, because converting a double outside the int range is
// undefined. Halves round up: 127.5 gives 128.
inline int clampByte(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5); }

// x / 255, rounded, for x in 0..65025.
inline int div255(int x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Takes a colour not multiplied by its alpha. The destination's colour is weighted by 255 - a
// alone, which is exact over opaque pixels, and those stay opaque: with a = 128 the new alpha is
// 128 + div255(255 * 127) = 255.
inline std::uint32_t blendOver(std::uint32_t dst, int r, int g, int b, int a) {
    if (a >= 255) return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
    if (a <= 0) return dst;
    int ia = 255 - a;
    int dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF, da = dst >> 24;
    int orr = div255(r * a + dr * ia);
    int og = div255(g * a + dg * ia);
    int ob = div255(b * a + db * ia);
    int oa = a + div255(da * ia);
    return (static_cast<std::uint32_t>(oa) << 24) | (static_cast<std::uint32_t>(orr) << 16) |
           (static_cast<std::uint32_t>(og) << 8) | static_cast<std::uint32_t>(ob);
}

inline std::uint32_t blendPixel(std::uint32_t dst, std::uint32_t p) {
    return blendOver(dst, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
}

// blendOver on two channels at once: (alpha, green) and (red, blue) as 16-bit lanes, with
// the source already multiplied by its alpha (the alpha lane as 255 x a). Same results.
struct Premul {
    std::uint32_t ag, rb;
};
// Each product is at most 255 * 255 = 65025, so it fits its 16-bit lane and cannot carry into the
// neighbour.
inline Premul premul(int r, int g, int b, int a) {
    return {(static_cast<std::uint32_t>(255 * a) << 16) | static_cast<std::uint32_t>(g * a),
            (static_cast<std::uint32_t>(r * a) << 16) | static_cast<std::uint32_t>(b * a)};
}
// div255 in both lanes at once. A lane of at most 65025 grows to 65153 with the rounding term and
// to 65407 with its own high byte, still below 65536, so nothing crosses lanes. The inner mask
// drops the bits shifted in from the upper lane.
inline std::uint32_t lanes255(std::uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
// ia must be 255 minus the alpha given to premul; only then does source plus destination stay
// within 65025 per lane, as lanes255 needs.
inline std::uint32_t blendPremul(std::uint32_t dst, Premul s, std::uint32_t ia) {
    const std::uint32_t ag = lanes255(s.ag + ((dst >> 8) & 0x00FF00FFu) * ia);
    const std::uint32_t rb = lanes255(s.rb + (dst & 0x00FF00FFu) * ia);
    return (ag << 8) | rb;
}
// A solid colour (its lanes unmultiplied) over dst at coverage a (1..254).
inline std::uint32_t blendCoverage(std::uint32_t dst, std::uint32_t srcAG, std::uint32_t srcRB, std::uint32_t a) {
    const std::uint32_t ia = 255 - a;
    const std::uint32_t ag = lanes255(srcAG * a + ((dst >> 8) & 0x00FF00FFu) * ia);
    const std::uint32_t rb = lanes255(srcRB * a + (dst & 0x00FF00FFu) * ia);
    return (ag << 8) | rb;
}

bool isIdentity(const ColorTransform& ct) { return ct == ColorTransform{}; }

// A layer's device pixels and what they were drawn for.
struct KeptLayer final : Layer::Store {
    // The fields from here to background are the key: drawLayer repaints when one of them differs
    // from the current draw.
    std::uint64_t version = 0;
    Matrix m;
    int clip[4] = {0, 0, 0, 0};
    Rect local;
    std::uint32_t background = 0;
    // The painting reached outside its window. The pixels are then released, but the key stays, so
    // drawLayer knows without another trial that this layer must be painted directly.
    bool spills = false;
    // Rows packed without padding. The width and height are not stored, because they follow from
    // the matrix, the clip and the local rectangle, all part of the key.
    std::vector<std::uint32_t> pixels;
};

// Rendered text as coverage masks, by (text, pixel size, weight, wrap width). A typed line
// makes a new run every frame, so the cache is bounded in runs and in bytes and drops the
// least recently drawn first.
class TextCache {
public:
    // One cache for all renderers. Its methods take no lock, so calls must not overlap between
    // threads.
    static TextCache& instance() {
        static TextCache cache;
        return cache;
    }

    // The mask stays owned by the cache: the pointer holds until a later get drops that entry or
    // clear runs, so use it at once. Null means the font engine could not render the run; failures
    // are not stored, so the next call tries again.
    const TextMask* get(const std::string& utf8, int px, bool bold, int wrapWidth) {
        // The separator keeps the wrap width apart from text that starts with digits. Without it,
        // width 1 with text "20" and width 12 with text "0" would share a key.
        std::string key = std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrapWidth) + '\x1f' + utf8;
        auto it = map_.find(key);
        if (it != map_.end()) {
            // Splicing moves the list node itself, so the stored iterator stays valid and no
            // string is copied.
            order_.splice(order_.begin(), order_, it->second.pos);
            return &it->second.mask;
        }
        // Rendered into a local first, so a failure leaves map, list and byte count as they were.
        TextMask m;
        if (!render(utf8, px, bold, wrapWidth, m)) return nullptr;
        order_.push_front(key);
        bytes_ += m.alpha.size();
        auto& e = map_[key];
        e.mask = std::move(m);
        e.pos = order_.begin();
        // Drops from the back until both limits hold. The new run is at the front and the last one
        // left is never dropped, so a single mask above kMaxBytes is still kept and e stays valid
        // for the return.
        while ((bytes_ > kMaxBytes || map_.size() > kMaxEntries) && order_.size() > 1) {
            auto last = map_.find(order_.back());
            // Must come before the erase, which destroys the mask whose size is read here.
            bytes_ -= last->second.mask.alpha.size();
            map_.erase(last);
            order_.pop_back();
        }
        return &e.mask;
    }
    void clear() {
        map_.clear();
        order_.clear();
        bytes_ = 0;
    }
    std::size_t size() const { return map_.size(); }

private:
    // A few screens of text; a 1080 x 1920 talk screen draws some 200 kB of it.
    static constexpr std::size_t kMaxBytes = 3u << 20;
    static constexpr std::size_t kMaxEntries = 512;
    // pos is this entry's node in order_, whose front is the run drawn last. Map and list must
    // hold the same keys, since eviction looks up the list's back in the map.
    struct Entry {
        TextMask mask;
        std::list<std::string>::iterator pos;
    };
    // A wrapWidth of 0 means one unwrapped run, as drawText asks for.
    static bool render(const std::string& utf8, int px, bool bold, int wrapWidth, TextMask& out) {
        FontEngine& fe = FontEngine::instance();
        return wrapWidth > 0 ? fe.renderWrapped(utf8, px, bold, wrapWidth, out) : fe.render(utf8, px, bold, out);
    }
    std::unordered_map<std::string, Entry> map_;
    std::list<std::string> order_;
    std::size_t bytes_ = 0;
};

void collectMasks(const DisplayObject& o, std::unordered_set<const DisplayObject*>& out) {
    if (o.mask) out.insert(o.mask.get());
    if (auto* c = o.asContainer())
        for (auto& child : c->children()) collectMasks(*child, out);
}

// Scale of a transform for picking the pixel size text is rendered at.
double linearScale(const Matrix& m) { return std::sqrt(std::abs(m.a * m.d - m.b * m.c)); }

}  // namespace

// Bitmap rows are packed, so the stride equals the width. The target only borrows the pixels; the
// bitmap must outlive its use.
PixelTarget pixelsOf(BitmapData& bmp) { return {bmp.pixels().data(), bmp.width(), bmp.height(), bmp.width()}; }

SoftwareRenderer::SoftwareRenderer(const PixelTarget& target) : target_(target) {
    // An unusable target becomes the default one with null pixels, which hasTarget reports. A
    // stride below the width is refused because rows would overlap.
    if (!target_.pixels || target_.width <= 0 || target_.height <= 0 || target_.stride < target_.width) target_ = {};
    window_ = {0, 0, target_.width, target_.height};
    begin(Matrix{});
}

// Leaves exactly one state, untinted and clipped to the whole target. The drawing calls read
// stack_.back() unchecked and rely on it.
void SoftwareRenderer::begin(const Matrix& stageToSurface) {
    stack_.clear();
    State s;
    s.m = stageToSurface;
    s.clip = {0, 0, target_.width, target_.height};
    stack_.push_back(s);
}

void SoftwareRenderer::limitTo(const Rect& r) {
    if (!(r.width > 0) || !(r.height > 0) || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.right()) ||
        !std::isfinite(r.bottom())) {
        for (State& s : stack_) s.clip = {0, 0, 0, 0};
        return;
    }
    auto toPixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    const int x0 = toPixel(std::floor(r.x)), y0 = toPixel(std::floor(r.y));
    const int x1 = toPixel(std::ceil(r.right())), y1 = toPixel(std::ceil(r.bottom()));
    for (State& s : stack_) {
        s.clip.x0 = std::max(s.clip.x0, x0);
        s.clip.y0 = std::max(s.clip.y0, y0);
        s.clip.x1 = std::min(s.clip.x1, x1);
        s.clip.y1 = std::min(s.clip.y1, y1);
    }
}

void SoftwareRenderer::clear(std::uint32_t argb) {
    if (!hasTarget()) return;
    // Done by the first drawing that does not cover the whole target opaquely.
    clearPending_ = true;
    clearColor_ = argb;
}

// Has to run before the first pixel write of a frame, since a later fill would wipe what was
// drawn. Only width pixels of a row are filled, so any stride padding stays untouched.
void SoftwareRenderer::flushClear() {
    if (!clearPending_) return;
    clearPending_ = false;
    for (int y = 0; y < target_.height; ++y) {
        std::uint32_t* row = target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.stride;
        std::fill(row, row + target_.width, clearColor_);
    }
}

// Without this, a frame in which nothing was drawn would keep the old contents of the target.
void SoftwareRenderer::finish() {
    if (hasTarget()) flushClear();
}

// Compares the area only. Before dropping the clear, callers must also know that every pixel in it
// gets an opaque value.
bool SoftwareRenderer::coversTarget(const Clip& c) const {
    return c.x0 <= window_.x0 && c.y0 <= window_.y0 && c.x1 >= window_.x1 && c.y1 >= window_.y1;
}

// With a window of x 10..50, a span of 40..60 becomes 40..50 and sets spilled_. Spans are already
// cut to the clip, so what the clip hides does not count as spilling. The result can be empty, so
// callers test it afterwards.
SoftwareRenderer::Clip SoftwareRenderer::confine(Clip c) {
    if (!windowed_ || c.empty()) return c;
    if (c.x0 < window_.x0 || c.y0 < window_.y0 || c.x1 > window_.x1 || c.y1 > window_.y1) spilled_ = true;
    c.x0 = std::max(c.x0, window_.x0);
    c.y0 = std::max(c.y0, window_.y0);
    c.x1 = std::min(c.x1, window_.x1);
    c.y1 = std::min(c.y1, window_.y1);
    return c;
}

// No bounds check: x and y must lie inside window_, which confine and the clips ensure. For an
// ordinary target the window starts at 0,0 and the subtraction changes nothing.
std::uint32_t* SoftwareRenderer::pixelAt(int x, int y) const {
    return target_.pixels + static_cast<std::ptrdiff_t>(y - window_.y0) * target_.stride + (x - window_.x0);
}

// Gives a half-open span. A rect from x 1.5 to 3.5 yields 1..3, pixels 1 and 2, as the centre at
// 3.5 belongs to the next rect; neighbours sharing an edge neither overlap nor leave a gap.
SoftwareRenderer::Clip SoftwareRenderer::deviceSpan(const Rect& r, const Clip& within) const {
    // A pixel is covered when its centre is inside.
    auto lo = [](double v) { return static_cast<int>(std::ceil(v - 0.5)); };
    // Written as negated comparisons so that NaN sizes are refused too.
    if (!(r.width > 0) || !(r.height > 0) || !std::isfinite(r.x) || !std::isfinite(r.y) ||
        !std::isfinite(r.right()) || !std::isfinite(r.bottom()))
        return {0, 0, 0, 0};
    // Cut down while still double, so a huge rectangle cannot overflow the int conversion. The
    // spare pixel on each side keeps this cut from affecting the rounding, and the clamps below
    // remove it.
    double x0 = std::max(r.x, static_cast<double>(within.x0) - 1), y0 = std::max(r.y, static_cast<double>(within.y0) - 1);
    double x1 = std::min(r.right(), static_cast<double>(within.x1) + 1), y1 = std::min(r.bottom(), static_cast<double>(within.y1) + 1);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    Clip c{lo(x0), lo(y0), lo(x1), lo(y1)};
    c.x0 = std::max(c.x0, within.x0);
    c.y0 = std::max(c.y0, within.y0);
    c.x1 = std::min(c.x1, within.x1);
    c.y1 = std::min(c.y1, within.y1);
    return c;
}

// False means that nothing was pushed: the caller then skips the object's drawing and must not
// call popObject.
bool SoftwareRenderer::pushObject(const DisplayObject& o) {
    if (!o.visible || hidden_.count(&o)) return false;
    const State& top = stack_.back();
    State s;
    s.m = top.m * o.localMatrix();
    s.ct = top.ct.concat(o.colorTransform);
    // Alpha is carried beside the colour transform and multiplied in last, so it also scales what
    // alphaOffset adds.
    s.alpha = top.alpha * std::clamp(o.alpha, 0.0, 1.0);
    // A positive alphaOffset can make something visible even with a multiplier of 0, so both have
    // to be non-positive to skip the object.
    if (!(s.alpha > 0) || (s.ct.alphaMultiplier <= 0 && s.ct.alphaOffset <= 0)) return false;
    s.clip = top.clip;
    // The mask is placed through its own parent, not through this object, as it may sit elsewhere
    // in the tree. Only its device bounding box counts, so a rotated mask clips to its upright
    // bounds. Intersecting with the inherited clip means nested masks can only narrow it.
    if (o.mask) {
        const DisplayObject& mk = *o.mask;
        Rect r;
        Matrix toDevice;
        if (DisplayObjectContainer* mp = mk.parent()) {
            r = mk.getBounds(mp);
            toDevice = stack_.front().m * mp->concatenatedMatrix();
        } else {
            r = mk.localMatrix().applyBounds(mk.getBounds(nullptr));
            toDevice = stack_.front().m;
        }
        s.clip = deviceSpan(toDevice.applyBounds(r), s.clip);
    }
    if (s.clip.empty()) return false;
    // May move the stack's storage, so top must not be used after this.
    stack_.push_back(s);
    return true;
}

// The bottom state is never removed, so an extra pop cannot leave the drawing calls without a
// state.
void SoftwareRenderer::popObject() {
    if (stack_.size() > 1) stack_.pop_back();
}

void SoftwareRenderer::fillRect(const Rect& local, std::uint32_t rgb, double alpha) {
    if (!hasTarget()) return;
    const State& s = stack_.back();
    const ColorTransform& ct = s.ct;
    int r = clampByte(((rgb >> 16) & 0xFF) * ct.redMultiplier + ct.redOffset);
    int g = clampByte(((rgb >> 8) & 0xFF) * ct.greenMultiplier + ct.greenOffset);
    int b = clampByte((rgb & 0xFF) * ct.blueMultiplier + ct.blueOffset);
    // The tint applies first, then the inherited alpha, each step rounded: alpha 0.5 under an
    // inherited 0.5, untinted, gives 127.5 -> 128, then 64.
    int a = clampByte(clampByte(255 * std::clamp(alpha, 0.0, 1.0) * ct.alphaMultiplier + ct.alphaOffset) * s.alpha);
    if (a <= 0) return;
    Clip c = confine(deviceSpan(s.m.applyBounds(local), s.clip));
    if (c.empty()) return;
    // Without rotation or skew the device bounds are the rectangle itself, so the whole span can
    // be filled with no test per pixel.
    const bool axisAligned = s.m.b == 0 && s.m.c == 0;
    Matrix inv = s.m.inverted();
    if (axisAligned) {
        const std::uint32_t solid = 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
        // An opaque fill of the whole target overwrites every pixel, so the clear is cancelled. A
        // translucent one reads what lies beneath and needs the clear done first.
        if (a >= 255 && coversTarget(c)) clearPending_ = false;
        flushClear();
        const Premul src = premul(r, g, b, a);
        const std::uint32_t ia = static_cast<std::uint32_t>(255 - a);
        const int n = c.x1 - c.x0;
        for (int y = c.y0; y < c.y1; ++y) {
            std::uint32_t* row = pixelAt(c.x0, y);
            if (a >= 255) {
                std::fill(row, row + n, solid);
                continue;
            }
            for (int i = 0; i < n; ++i) row[i] = blendPremul(row[i], src, ia);
        }
        return;
    }
    flushClear();
    // The span is only the bounding box of the turned rectangle, so each pixel centre is mapped
    // back and drawn if it falls inside.
    for (int y = c.y0; y < c.y1; ++y) {
        std::uint32_t* row = pixelAt(c.x0, y);
        for (int x = c.x0; x < c.x1; ++x) {
            Point l = inv.apply({x + 0.5, y + 0.5});
            if (local.contains(l.x, l.y)) row[x - c.x0] = blendOver(row[x - c.x0], r, g, b, a);
        }
    }
}

void SoftwareRenderer::drawBitmap(const BitmapData& bmp, const Rect& src, const Rect& dst, bool smoothing) {
    if (!hasTarget() || bmp.width() <= 0 || bmp.height() <= 0 || src.empty() || dst.empty()) return;
    const State& s = stack_.back();
    Clip c = confine(deviceSpan(s.m.applyBounds(dst), s.clip));
    if (c.empty()) return;
    // Sampling stays inside the source rectangle, so nine-slice pieces never bleed.
    const double su0 = std::max(0.0, src.x), sv0 = std::max(0.0, src.y);
    const double su1 = std::min<double>(bmp.width(), src.right()), sv1 = std::min<double>(bmp.height(), src.bottom());
    if (su1 <= su0 || sv1 <= sv0) return;
    const int iu0 = static_cast<int>(std::floor(su0)), iv0 = static_cast<int>(std::floor(sv0));
    const int iu1 = static_cast<int>(std::ceil(su1)) - 1, iv1 = static_cast<int>(std::ceil(sv1)) - 1;
    Matrix inv = s.m.inverted();
    // Device pixel -> source texel, affine: u = ux*x + uy*y + u0.
    const double kx = src.width / dst.width, ky = src.height / dst.height;
    const double ux = inv.a * kx, uy = inv.c * kx, uc = (inv.tx - dst.x) * kx + src.x;
    const double vx = inv.b * ky, vy = inv.d * ky, vc = (inv.ty - dst.y) * ky + src.y;
    const ColorTransform& ct = s.ct;
    const bool plain = isIdentity(ct) && s.alpha >= 1;
    const std::uint32_t* sp = bmp.pixels().data();
    const int sw = bmp.width();
    if (plain && !smoothing && uy == 0 && vx == 0) {
        const bool opaque = bmp.opaque();
        // An opaque picture over the whole target hides what the clear would have drawn.
        if (opaque && coversTarget(c) && su0 == src.x && sv0 == src.y && su1 == src.right() && sv1 == src.bottom())
            clearPending_ = false;
        flushClear();
        // The common case (unrotated, untinted): texel columns are worked out once per draw.
        std::vector<int> cols;
        cols.reserve(c.x1 - c.x0);
        int firstX = c.x1;
        for (int x = c.x0; x < c.x1; ++x) {
            double u = ux * (x + 0.5) + uc;
            if (u < su0 || u >= su1) {
                if (firstX < c.x1) break;
                continue;
            }
            if (firstX == c.x1) firstX = x;
            cols.push_back(std::clamp(static_cast<int>(u), iu0, iu1));
        }
        int lastSrcRow = -1;
        const std::uint32_t* lastRow = nullptr;
        for (int y = c.y0; y < c.y1 && !cols.empty(); ++y) {
            double v = vy * (y + 0.5) + vc;
            if (v < sv0 || v >= sv1) continue;
            const int sr = std::clamp(static_cast<int>(v), iv0, iv1);
            const std::uint32_t* srow = sp + static_cast<std::size_t>(sr) * sw;
            std::uint32_t* row = pixelAt(firstX, y);
            if (opaque) {
                // Rows of an enlarged picture repeat: copy the one just made.
                if (sr == lastSrcRow) {
                    std::memcpy(row, lastRow, cols.size() * sizeof(std::uint32_t));
                } else {
                    for (std::size_t i = 0; i < cols.size(); ++i) row[i] = srow[cols[i]];
                    lastSrcRow = sr;
                }
                lastRow = row;
                continue;
            }
            for (std::size_t i = 0; i < cols.size(); ++i) {
                std::uint32_t p = srow[cols[i]];
                std::uint32_t a = p >> 24;
                if (a == 255) row[i] = p;
                else if (a) row[i] = blendPixel(row[i], p);
            }
        }
        return;
    }
    flushClear();
    // Two texels blended along one axis, then the two results along the other, per channel in
    // doubles; four equal texels give that texel exactly (the sums round back to it).
    auto bilinear = [sp, sw](int x0, int x1, int y0, int y1, double tx, double ty) {
        std::uint32_t p00 = sp[static_cast<std::size_t>(y0) * sw + x0], p10 = sp[static_cast<std::size_t>(y0) * sw + x1];
        std::uint32_t p01 = sp[static_cast<std::size_t>(y1) * sw + x0], p11 = sp[static_cast<std::size_t>(y1) * sw + x1];
        if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
        std::uint32_t p = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            double top = ((p00 >> sh) & 0xFF) * (1 - tx) + ((p10 >> sh) & 0xFF) * tx;
            double bot = ((p01 >> sh) & 0xFF) * (1 - tx) + ((p11 >> sh) & 0xFF) * tx;
            p |= static_cast<std::uint32_t>(clampByte(top * (1 - ty) + bot * ty)) << sh;
        }
        return p;
    };
    auto put = [&](std::uint32_t& dst, std::uint32_t p) {
        int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (!plain) {
            r = clampByte(r * ct.redMultiplier + ct.redOffset);
            g = clampByte(g * ct.greenMultiplier + ct.greenOffset);
            b = clampByte(b * ct.blueMultiplier + ct.blueOffset);
            a = clampByte(clampByte(a * ct.alphaMultiplier + ct.alphaOffset) * s.alpha);
        }
        dst = blendOver(dst, r, g, b, a);
    };
    if (smoothing && uy == 0 && vx == 0) {
        // Unrotated and smoothed (nine-slice pieces, scaled pictures): the texel columns and
        // their weights are worked out once per draw, stepping u as the general loop below
        // does, so every pixel comes out the same.
        std::vector<SmoothColumn>& cols = smoothCols_;
        cols.resize(static_cast<std::size_t>(c.x1 - c.x0));
        double u = ux * (c.x0 + 0.5) + uy * (c.y0 + 0.5) + uc;
        for (std::size_t i = 0; i < cols.size(); ++i, u += ux) {
            double fu = std::clamp(u - 0.5, static_cast<double>(iu0), static_cast<double>(iu1));
            const int x0 = static_cast<int>(fu);
            cols[i] = {x0, std::min(x0 + 1, iu1), fu - x0, !(u < su0 || u >= su1)};
        }
        for (int y = c.y0; y < c.y1; ++y) {
            const double v = vx * (c.x0 + 0.5) + vy * (y + 0.5) + vc;
            if (v < sv0 || v >= sv1) continue;
            double fv = std::clamp(v - 0.5, static_cast<double>(iv0), static_cast<double>(iv1));
            const int y0 = static_cast<int>(fv), y1 = std::min(y0 + 1, iv1);
            const double ty = fv - y0;
            std::uint32_t* row = pixelAt(c.x0, y);
            for (std::size_t i = 0; i < cols.size(); ++i)
                if (cols[i].inside) put(row[i], bilinear(cols[i].x0, cols[i].x1, y0, y1, cols[i].tx, ty));
        }
        return;
    }
    for (int y = c.y0; y < c.y1; ++y) {
        std::uint32_t* row = pixelAt(c.x0, y);
        double cy = y + 0.5;
        double u = ux * (c.x0 + 0.5) + uy * cy + uc;
        double v = vx * (c.x0 + 0.5) + vy * cy + vc;
        for (int x = c.x0; x < c.x1; ++x, u += ux, v += vx) {
            if (u < su0 || u >= su1 || v < sv0 || v >= sv1) continue;
            std::uint32_t p;
            if (!smoothing) {
                int iu = std::clamp(static_cast<int>(u), iu0, iu1), iv = std::clamp(static_cast<int>(v), iv0, iv1);
                p = sp[static_cast<std::size_t>(iv) * sw + iu];
            } else {
                double fu = std::clamp(u - 0.5, static_cast<double>(iu0), static_cast<double>(iu1));
                double fv = std::clamp(v - 0.5, static_cast<double>(iv0), static_cast<double>(iv1));
                int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
                p = bilinear(x0, std::min(x0 + 1, iu1), y0, std::min(y0 + 1, iv1), fu - x0, fv - y0);
            }
            put(row[x - c.x0], p);
        }
    }
}

void SoftwareRenderer::drawLayer(Layer& layer, const Rect& local, std::uint32_t background,
                                 const std::function<void(Renderer&)>& paint) {
    const State& s = stack_.back();
    const Clip win = deviceSpan(s.m.applyBounds(local), s.clip);
    // Nothing of it shows (a web view parked off the display): its kept pixels go.
    if (win.empty() && hasTarget() && !windowed_) layer.store.reset();
    // Only there is every pixel of the window the background's or the painting's own.
    if (!hasTarget() || windowed_ || win.empty() || s.m.b != 0 || s.m.c != 0 || !isIdentity(s.ct) || s.alpha < 1) {
        Renderer::drawLayer(layer, local, background, paint);
        return;
    }
    const int clip[4] = {s.clip.x0, s.clip.y0, s.clip.x1, s.clip.y1};
    auto* kept = dynamic_cast<KeptLayer*>(layer.store.get());
    const bool same = kept && kept->version == layer.version && kept->m == s.m && std::equal(clip, clip + 4, kept->clip) &&
                      kept->local == local && kept->background == background;
    const int w = win.x1 - win.x0, h = win.y1 - win.y0;
    if (!same) {
        if (!kept) {
            layer.store = std::make_unique<KeptLayer>();
            kept = static_cast<KeptLayer*>(layer.store.get());
        }
        kept->version = layer.version;
        kept->m = s.m;
        std::copy(clip, clip + 4, kept->clip);
        kept->local = local;
        kept->background = background;
        kept->pixels.assign(static_cast<std::size_t>(w) * h, 0);
        // The same transform and clip as here, so every pixel comes out as it would here.
        SoftwareRenderer into(PixelTarget{kept->pixels.data(), w, h, w});
        into.windowed_ = true;
        into.window_ = win;
        into.stack_ = {s};
        into.fillRect(local, background, 1);
        paint(into);
        kept->spills = into.spilled_;
        if (kept->spills) std::vector<std::uint32_t>().swap(kept->pixels);
    }
    if (kept->spills) {
        Renderer::drawLayer(layer, local, background, paint);
        return;
    }
    if (coversTarget(win)) clearPending_ = false;
    flushClear();
    for (int y = win.y0; y < win.y1; ++y)
        std::memcpy(pixelAt(win.x0, y), kept->pixels.data() + static_cast<std::ptrdiff_t>(y - win.y0) * w,
                    static_cast<std::size_t>(w) * sizeof(std::uint32_t));
}

// Stretches the mask's w x h coverage bytes over local. The clip is passed in because drawCaption
// narrows it further than the current state does.
void SoftwareRenderer::drawMask(const TextMask& mask, const Rect& local, std::uint32_t rgb, const Clip& clip) {
    const State& s = stack_.back();
    Clip c = confine(deviceSpan(s.m.applyBounds(local), clip));
    if (c.empty()) return;
    const ColorTransform& ct = s.ct;
    int r = clampByte(((rgb >> 16) & 0xFF) * ct.redMultiplier + ct.redOffset);
    int g = clampByte(((rgb >> 8) & 0xFF) * ct.greenMultiplier + ct.greenOffset);
    int b = clampByte((rgb & 0xFF) * ct.blueMultiplier + ct.blueOffset);
    // Text has one solid colour, so the alpha multiplier, offset and inherited alpha fold into a
    // single factor for the whole mask.
    double k = std::clamp(ct.alphaMultiplier + ct.alphaOffset / 255.0, 0.0, 1.0) * s.alpha;
    if (k <= 0) return;
    flushClear();
    Matrix inv = s.m.inverted();
    const double kx = mask.w / local.width, ky = mask.h / local.height;
    const double ux = inv.a * kx, uy = inv.c * kx, uc = (inv.tx - local.x) * kx;
    const double vx = inv.b * ky, vy = inv.d * ky, vc = (inv.ty - local.y) * ky;
    const std::uint8_t* mp = mask.alpha.data();
    // Fixed point with 256 as one, so full coverage stays opaque: 255 * 256 >> 8 = 255, where a
    // factor of 255 would give 254. At k = 0.5 a mask byte of 200 becomes 100.
    const int ka = static_cast<int>(k * 256 + 0.5);
    const std::uint32_t solid = 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
    const std::uint32_t srcAG = 0x00FF0000u | static_cast<std::uint32_t>(g);
    const std::uint32_t srcRB = (static_cast<std::uint32_t>(r) << 16) | static_cast<std::uint32_t>(b);
    // Handles 0 and 255 itself, which leaves blendCoverage the 1..254 it expects.
    auto put = [&](std::uint32_t& d, std::uint8_t m) {
        const std::uint32_t a = (static_cast<std::uint32_t>(m) * ka) >> 8;
        if (a >= 255) d = solid;
        else if (a) d = blendCoverage(d, srcAG, srcRB, a);
    };
    if (uy == 0 && vx == 0) {
        // Unrotated text: one mask row per device row, and the columns inside the mask found
        // once per row.
        for (int y = c.y0; y < c.y1; ++y) {
            const double v = vy * (y + 0.5) + vc;
            // Tested before the cast, which truncates towards zero and would turn -0.4 into row 0.
            if (v < 0) continue;
            const int iv = static_cast<int>(v);
            if (iv >= mask.h) continue;
            const std::uint8_t* mrow = mp + static_cast<std::ptrdiff_t>(iv) * mask.w;
            std::uint32_t* d = pixelAt(c.x0, y);
            double u = ux * (c.x0 + 0.5) + uc;
            for (int x = c.x0; x < c.x1; ++x, u += ux, ++d) {
                if (u < 0) continue;
                const int iu = static_cast<int>(u);
                if (iu >= mask.w) break;
                if (std::uint8_t m = mrow[iu]) put(*d, m);
            }
        }
        return;
    }
    for (int y = c.y0; y < c.y1; ++y) {
        std::uint32_t* row = pixelAt(c.x0, y);
        double cy = y + 0.5;
        double u = ux * (c.x0 + 0.5) + uy * cy + uc;
        double v = vx * (c.x0 + 0.5) + vy * cy + vc;
        for (int x = c.x0; x < c.x1; ++x, u += ux, v += vx) {
            int iu = static_cast<int>(u), iv = static_cast<int>(v);
            if (u < 0 || v < 0 || iu >= mask.w || iv >= mask.h) continue;
            if (std::uint8_t m = mp[static_cast<std::ptrdiff_t>(iv) * mask.w + iu]) put(row[x - c.x0], m);
        }
    }
}

void SoftwareRenderer::drawText(const std::string& utf8, double x, double y, double sizePx, std::uint32_t rgb, bool bold) {
    if (!hasTarget() || utf8.empty()) return;
    const State& s = stack_.back();
    // Rendered at the size it shows on screen, so scaled-up stages stay sharp.
    double k = linearScale(s.m);
    if (!(k > 0)) return;
    int px = FontEngine::pixelSize(sizePx * k);
    const TextMask* surf = TextCache::instance().get(utf8, px, bold, 0);
    if (!surf) return;
    // A size of 20 at scale 1.5, rendered at 30 pixels, gives f = 2/3: a mask 90 wide spans 60
    // local units, which is 90 device pixels again. If px was rounded, f makes up the difference.
    double f = sizePx / px;  // local units per rendered pixel
    drawMask(*surf, {x, y, surf->w * f, surf->h * f}, rgb, s.clip);
}

void SoftwareRenderer::drawCaption(const std::string& utf8, const Rect& local, std::uint32_t rgb, double sizePx) {
    if (!hasTarget() || utf8.empty() || local.empty()) return;
    const State& s = stack_.back();
    double k = linearScale(s.m);
    if (!(k > 0)) return;
    double size = sizePx > 0 ? sizePx : captionSize(utf8, local);
    int px = FontEngine::pixelSize(size * k);
    int wrap = std::max(1, static_cast<int>(local.width * k));
    const TextMask* surf = TextCache::instance().get(utf8, px, false, wrap);
    if (!surf) return;
    double f = size / px;
    double w = surf->w * f, h = surf->h * f;
    Rect at{local.x + (local.width - w) / 2, local.y + (local.height - h) / 2, w, h};
    // The caption never spills out of its picture.
    drawMask(*surf, at, rgb, deviceSpan(s.m.applyBounds(local), s.clip));
}

double captionSize(const std::string& utf8, const Rect& local) {
    std::size_t chars = 0;
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    double size = chars <= 2 ? std::min(local.width, local.height) / 2 : std::min(local.height / 3, local.width / 6);
    if (chars > 2 && utf8.find(' ') == std::string::npos) {
        // One word never wraps: as large as four fifths of the width hold (a short word on a
        // narrow button reads at the size of its neighbours' captions).
        constexpr int kRef = 100;
        const int w = FontEngine::instance().measure(utf8, kRef, false);
        if (w > 0) size = std::min(local.height / 3, local.width * 0.8 * kRef / w);
    }
    return std::clamp(size, 10.0, 28.0);
}

namespace {
// The show-all scale of the display area in a target, and the area's size at it.
double showAllScale(const Stage& stage, int surfaceWidth, int surfaceHeight, double& dw, double& dh) {
    dw = std::max(1.0, stage.displayWidth());
    dh = std::max(1.0, stage.displayHeight());
    double scale = std::min(surfaceWidth / dw, surfaceHeight / dh);
    return scale > 0 ? scale : 1;
}
}  // namespace

Rect displayArea(const Stage& stage, int surfaceWidth, int surfaceHeight) {
    double dw = 0, dh = 0;
    const double scale = showAllScale(stage, surfaceWidth, surfaceHeight, dw, dh);
    return {(surfaceWidth - dw * scale) / 2, (surfaceHeight - dh * scale) / 2, dw * scale, dh * scale};
}

Matrix stageTransform(const Stage& stage, int surfaceWidth, int surfaceHeight) {
    double dw = 0, dh = 0;
    const double scale = showAllScale(stage, surfaceWidth, surfaceHeight, dw, dh);
    double ox = (surfaceWidth - dw * scale) / 2 + stage.designOffsetX() * scale;
    double oy = (surfaceHeight - dh * scale) / 2 + stage.designOffsetY() * scale;
    return {scale, 0, 0, scale, ox, oy};
}

void renderStage(Stage& stage, const PixelTarget& target) {
    SoftwareRenderer r(target);
    r.begin(stageTransform(stage, target.width, target.height));
    r.limitTo(displayArea(stage, target.width, target.height));
    r.clear(0xFF000000u);
    std::unordered_set<const DisplayObject*> masks;
    collectMasks(stage, masks);
    r.setHidden(std::move(masks));
    if (r.pushObject(stage)) {
        stage.draw(r);
        r.popObject();
    }
    drawWebViews(r);
    r.finish();
}

void renderStage(Stage& stage, BitmapData& target) { renderStage(stage, pixelsOf(target)); }

void drawWebViews(Renderer& r) {
    for (const WebView* v : WebView::liveViews()) v->draw(r);
}

bool savePng(Stage& stage, const std::filesystem::path& path, int width, int height) {
    // Checked before the picture is allocated; at the limit it would already take 16384 * 16384 *
    // 4 bytes, 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        trace("render: no picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
        return false;
    }
    BitmapData pixels(width, height);
    renderStage(stage, pixels);
    // Our own PNG writer: an image library only for this would load a dozen codecs at start.
    bool ok = false;
    // Exceptions from encoding or writing turn into a false result. Rendering lies outside the
    // try, so whatever it throws reaches the caller.
    try {
        const Bytes png = encodePng(pixels);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Flushed before the test, so errors in writing buffered data count too. A file that
        // failed to open also ends up false here.
        ok = static_cast<bool>(out.flush());
    } catch (const std::exception& e) {
        trace(std::string("render: ") + e.what());
    }
    if (!ok) trace("render: cannot write " + path.string());
    return ok;
}

bool renderStageToPng(Stage& stage, const std::filesystem::path& path) {
    // Rounded up, so a fractional display size does not lose its last partial pixel.
    return savePng(stage, path, static_cast<int>(std::ceil(stage.displayWidth())),
                   static_cast<int>(std::ceil(stage.displayHeight())));
}

void clearTextCache() { TextCache::instance().clear(); }
std::size_t textCacheEntries() { return TextCache::instance().size(); }

}  // namespace pf
