/*
 * Value types for placing and tinting display objects: points, rectangles, affine matrices and
 * colour transforms. Matrices and colour transforms compose with the parent on the left, parent *
 * child and parent.concat(child), so the child's effect comes first. Bounds pass through a matrix
 * by way of applyBounds, and the resulting rectangles can be joined or clipped.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace pf {

struct Point {
    double x = 0, y = 0;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    // Half-open: the left and top edges count, the right and bottom do not, so two rectangles
    // sharing an edge do not both contain a point on it.
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    Rect united(const Rect& o) const {
        // An empty rectangle adds nothing; without this its corner would stretch the union, often
        // to the origin.
        if (empty()) return o;
        if (o.empty()) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }
    Rect intersected(const Rect& o) const {
        double l = std::max(x, o.x), t = std::max(y, o.y);
        double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (r <= l || b <= t) return {l, t, 0, 0};
        return {l, t, r - l, b - t};
    }
    bool operator==(const Rect&) const = default;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const Matrix&) const = default;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after m: (this * m)(p) = this(m(p))
    Matrix operator*(const Matrix& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
                a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    Matrix inverted() const {
        double det = a * d - b * c;
        // A zero scale cannot be undone; the zero matrix maps every point to (0, 0) instead of
        // dividing by zero.
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Rect applyBounds(const Rect& r) const {
        // All four corners are needed because rotation or a negative scale moves the extremes:
        // with a = -1, {0, 0, 10, 5} becomes {-10, 0, 10, 5}.
        Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                      apply({r.right(), r.bottom()})};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x); t = std::min(t, q.y);
            rr = std::max(rr, q.x); bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
};

// Per-channel multipliers and offsets (offsets in 0..255). Concatenated down the tree.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
    // parent.concat(child): the child's transform applied first, then the parent's.
    ColorTransform concat(const ColorTransform& child) const {
        ColorTransform r;
        r.redMultiplier = redMultiplier * child.redMultiplier;
        r.greenMultiplier = greenMultiplier * child.greenMultiplier;
        r.blueMultiplier = blueMultiplier * child.blueMultiplier;
        r.alphaMultiplier = alphaMultiplier * child.alphaMultiplier;
        // The child's offset is scaled by the parent: multiplier 0.5 and offset 10 over a child
        // offset of 20 give 10 + 0.5 * 20 = 20.
        r.redOffset = redOffset + redMultiplier * child.redOffset;
        r.greenOffset = greenOffset + greenMultiplier * child.greenOffset;
        r.blueOffset = blueOffset + blueMultiplier * child.blueOffset;
        r.alphaOffset = alphaOffset + alphaMultiplier * child.alphaOffset;
        return r;
    }
    bool operator==(const ColorTransform&) const = default;
};

}  // namespace pf
