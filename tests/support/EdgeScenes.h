#pragma once

#include <algorithm>
#include <cmath>

#include "features/FeaturePoint.h"
#include "math/geometry/Vectors.h"
#include "support/Images.h"

namespace kelm::test {

/// A straight edge through `point` that runs at `angle` radians from the x axis, with the bright side on its right.
struct StraightEdge {
    Vector2D point;
    double angle = 0;

    /// Positive on the bright side.
    [[nodiscard]] double distanceTo(double x, double y) const {
        return (y - point.y) * std::cos(angle) - (x - point.x) * std::sin(angle);
    }
};

/// The anti-aliased grey level at a signed distance from an edge.
inline double greyAcrossEdge(double distance) {
    return 128 + 90 * std::clamp(distance, -1.0, 1.0);
}

inline ImagePtr halfPlaneImage(int width, int height, const StraightEdge& edge) {
    const double atOrigin = edge.distanceTo(0, 0);
    const double perColumn = edge.distanceTo(1, 0) - atOrigin;
    const double perRow = edge.distanceTo(0, 1) - atOrigin;
    return greyImage(width, height,
                     [&](int x, int y) { return greyAcrossEdge(atOrigin + x * perColumn + y * perRow); });
}

/// A line feature as a detector reports it, with as many points as it is long. The angle lies within ±π.
inline FeaturePoint lineFeatureAt(const Vector2D& middle, double angle, int length = 100) {
    FeaturePoint feature(Point2D::rounded(middle), 0);
    feature.kind = FeatureKind::LineSegment;
    feature.orientation = static_cast<int16_t>(std::lround(angle * 10000));
    feature.scaleCode = static_cast<uint16_t>(length);
    feature.strength = static_cast<int16_t>(length);
    return feature;
}

}  // namespace kelm::test
