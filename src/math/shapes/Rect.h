#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/Saturate.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The pixels with x0 ≤ x < x1 and y0 ≤ y < y1. The all-zero rectangle, which is the default, stands for "none".
/// Coordinates keep the low 16 bits of what they are given.
struct Rect {
    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;

    constexpr Rect() = default;
    constexpr Rect(int left, int top, int right, int bottom) : Rect(Point2D(left, top), Point2D(right, bottom)) {}
    constexpr Rect(Point2D first, Point2D last) : x0(first.x), y0(first.y), x1(last.x), y1(last.y) {}
    constexpr Rect(Point2D corner, Size extent) : Rect(corner, corner + Point2D(extent.width, extent.height)) {}
    constexpr explicit Rect(Size extent) : Rect(Point2D(), extent) {}

    constexpr bool operator==(const Rect&) const = default;

    [[nodiscard]] constexpr int width() const { return x1 - x0; }
    [[nodiscard]] constexpr int height() const { return y1 - y0; }
    [[nodiscard]] constexpr Size size() const { return {width(), height()}; }
    [[nodiscard]] constexpr int area() const { return saturateCast<int>(int64_t{width()} * height()); }

    /// The middle, rounded toward zero.
    [[nodiscard]] constexpr Point2D centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    [[nodiscard]] constexpr Point2D topLeft() const { return {x0, y0}; }
    [[nodiscard]] constexpr Point2D topRight() const { return {x1, y0}; }
    [[nodiscard]] constexpr Point2D bottomLeft() const { return {x0, y1}; }
    [[nodiscard]] constexpr Point2D bottomRight() const { return {x1, y1}; }

    /// Whether the width or the height is zero.
    [[nodiscard]] constexpr bool isDegenerate() const { return x0 == x1 || y0 == y1; }
    /// Whether neither the width nor the height is negative.
    [[nodiscard]] constexpr bool isValid() const { return x0 <= x1 && y0 <= y1; }

    [[nodiscard]] constexpr bool contains(Point2D p) const { return x0 <= p.x && p.x < x1 && y0 <= p.y && p.y < y1; }
    [[nodiscard]] constexpr bool containsRect(const Rect& other) const {
        return x0 <= other.x0 && other.x1 <= x1 && y0 <= other.y0 && other.y1 <= y1;
    }
    /// Rectangles that only touch do not overlap.
    [[nodiscard]] constexpr bool overlaps(const Rect& other) const {
        return other.x1 > x0 && other.y1 > y0 && other.x0 < x1 && other.y0 < y1;
    }

    [[nodiscard]] constexpr Rect translated(Point2D offset) const {
        return {topLeft() + offset, bottomRight() + offset};
    }
    constexpr void translate(Point2D offset) { *this = translated(offset); }
    constexpr void translate(int dx, int dy) { translate(Point2D(dx, dy)); }

    /// Moves the left and right edges outward by `dx` each, the top and bottom edges by `dy`.
    constexpr void grow(int dx, int dy) {
        const Point2D margin(dx, dy);
        *this = Rect(topLeft() - margin, bottomRight() + margin);
    }
    constexpr void grow(Size margin) { grow(margin.width, margin.height); }

    /// These three keep the top-left corner.
    constexpr void setSize(Size extent) { *this = Rect(topLeft(), extent); }
    constexpr void setWidth(int newWidth) { setSize({newWidth, height()}); }
    constexpr void setHeight(int newHeight) { setSize({width(), newHeight}); }

    /// Becomes the smallest rectangle around both. An empty one counts with its coordinates like any other.
    constexpr void unite(const Rect& other) {
        *this = Rect(std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1));
    }

    /// The common part: degenerate for rectangles that touch, all zero for those that lie apart.
    [[nodiscard]] static constexpr Rect intersection(const Rect& a, const Rect& b) {
        const Rect common(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
        return common.isValid() ? common : Rect();
    }
    constexpr void intersect(const Rect& other) { *this = intersection(*this, other); }

    /// Moves the edges out to `p`; the all-zero rectangle becomes the point itself. A point that moves the right or
    /// bottom edge lies on that edge, so it is not contained afterwards.
    constexpr void extendToPoint(Point2D p) {
        if (*this == Rect()) *this = Rect(p, p);
        unite(Rect(p, p));
    }

    /// Exchanges opposite edges where they are the wrong way round.
    constexpr void normalize() {
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
    }
};

}  // namespace kelm
