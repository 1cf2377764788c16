#pragma once

#include <cmath>
#include <cstdint>

#include "features/FeaturePoint.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// A straight piece of an edge, from (x0, y0) to (x1, y1) in pixels.
struct EdgeSegment {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    /// How many pixels of the edge's chain it covers.
    int pointCount = 0;

    [[nodiscard]] constexpr Vector2D start() const { return {x0, y0}; }
    [[nodiscard]] constexpr Vector2D end() const { return {x1, y1}; }
    [[nodiscard]] constexpr Vector2D direction() const { return end() - start(); }

    /// The start for 0, the end for 1.
    [[nodiscard]] constexpr Vector2D pointAt(float t) const { return start() * (1.0f - t) + end() * t; }

    /// The same piece of edge between other end points.
    [[nodiscard]] constexpr EdgeSegment withEnds(const Vector2D& from, const Vector2D& to) const {
        return {from.x, from.y, to.x, to.y, pointCount};
    }
    [[nodiscard]] constexpr EdgeSegment reversed() const { return withEnds(end(), start()); }
    [[nodiscard]] constexpr EdgeSegment scaled(float factor) const {
        return withEnds(start() * factor, end() * factor);
    }
};

/// The distance of `p` from the infinite line through the end points, which must differ.
[[nodiscard]] inline float pointLineDistance(const EdgeSegment& line, const Vector2D& p) {
    return std::abs(line.direction().cross(line.start() - p)) / line.direction().length();
}

/// The point of that line nearest to `p`.
[[nodiscard]] constexpr Vector2D projectOntoLine(const EdgeSegment& line, const Vector2D& p) {
    const Vector2D direction = line.direction();
    return line.start() + direction * (direction.dot(p - line.start()) / direction.squaredLength());
}

/// The feature of a segment that is given in pixels of the full-size image: its middle, its direction, its length in
/// `scaleCode` and its point count in `strength`.
[[nodiscard]] FeaturePoint lineFeature(const EdgeSegment& segment, int levelCode);

/// The `orientation` of a line feature that points along `direction`.
[[nodiscard]] int16_t lineOrientation(const Vector2D& direction);

/// The direction of a line feature, in radians and as a unit vector.
[[nodiscard]] constexpr float lineAngle(const FeaturePoint& line) {
    return static_cast<float>(line.orientation) * (1.0f / kAngleUnitsPerRadian);
}
[[nodiscard]] Vector2D lineDirection(const FeaturePoint& line);

/// The angle between the directions of two line features in 1/10000 rad, from 0 to half a turn.
[[nodiscard]] int orientationDifference(const FeaturePoint& a, const FeaturePoint& b);

}  // namespace kelm
