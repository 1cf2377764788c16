#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Saturate.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// A pixel position, or the offset between two.
struct Point2D {
    int16_t x = 0;
    int16_t y = 0;

    constexpr Point2D() = default;
    /// Keeps the low 16 bits of each coordinate.
    constexpr Point2D(int xValue, int yValue) : x(static_cast<int16_t>(xValue)), y(static_cast<int16_t>(yValue)) {}

    /// The pixel nearest to a position: floor(v + 0.5) of each coordinate. Far coordinates stop at the ends of the
    /// range and NaN becomes -32768, so that neither lands inside an image.
    [[nodiscard]] static Point2D rounded(const Vector2D& position) {
        constexpr int16_t kOutside = std::numeric_limits<int16_t>::min();
        return {saturateCast<int16_t>(std::floor(position.x + 0.5f), kOutside),
                saturateCast<int16_t>(std::floor(position.y + 0.5f), kOutside)};
    }

    /// Each coordinate rounded toward zero. Far coordinates stop at the ends of the range, and NaN becomes 0.
    [[nodiscard]] static Point2D truncated(const Vector2D& position) {
        return {saturateCast<int16_t>(position.x), saturateCast<int16_t>(position.y)};
    }

    constexpr bool operator==(const Point2D&) const = default;
    constexpr Point2D operator+(Point2D p) const { return {x + p.x, y + p.y}; }
    constexpr Point2D operator-(Point2D p) const { return {x - p.x, y - p.y}; }

    [[nodiscard]] constexpr Vector2D toVector2D() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    /// The distance from (0, 0).
    [[nodiscard]] float length() const {
        // The sum of squares is exact in double, so this is hypot without the library call.
        return static_cast<float>(std::sqrt(static_cast<double>(x * x) + y * y));
    }
};

/// The extent of an image or a grid.
struct Size {
    int width = 0;
    int height = 0;

    constexpr Size() = default;
    constexpr Size(int widthValue, int heightValue) : width(widthValue), height(heightValue) {}

    constexpr bool operator==(const Size&) const = default;
};

/// |a - b|², exact for any two pixels.
[[nodiscard]] constexpr int64_t squaredDistance(Point2D a, Point2D b) {
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

/// |a - b|, for any two pixels.
[[nodiscard]] inline float distanceBetween(Point2D a, Point2D b) {
    return static_cast<float>(std::sqrt(static_cast<double>(squaredDistance(a, b))));
}

/// (a1 - a0) × (b1 - b0), exact for any four pixels.
[[nodiscard]] constexpr int64_t crossOfSegments(Point2D a0, Point2D a1, Point2D b0, Point2D b1) {
    return int64_t{a1.x - a0.x} * (b1.y - b0.y) - int64_t{a1.y - a0.y} * (b1.x - b0.x);
}

/// (a1 - a0) · (b1 - b0), exact for any four pixels.
[[nodiscard]] constexpr int64_t dotOfSegments(Point2D a0, Point2D a1, Point2D b0, Point2D b1) {
    return int64_t{a1.x - a0.x} * (b1.x - b0.x) + int64_t{a1.y - a0.y} * (b1.y - b0.y);
}

}  // namespace kelm
