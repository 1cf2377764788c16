/*
 * Searches and averages plain runs of pixels, comparing squared distances so that no square root
 * is needed.
 */
#include "math/shapes/PointSet.h"

#include <algorithm>
#include <cstdint>

namespace kelm {

Point2D nearestPoint(Point2D query, std::span<const Point2D> points) {
    constexpr int kSearchRadius = 1000;
    Point2D nearest(kSearchRadius, kSearchRadius);
    int64_t bound = kSearchRadius * kSearchRadius;
    for (const Point2D point : points) {
        const int64_t distance = squaredDistance(point, query);
        if (distance == 0) return point;
        // The strict comparison keeps the earliest of equally near points and leaves out those at
        // exactly 1000 pixels.
        if (distance < bound) {
            nearest = point;
            bound = distance;
        }
    }
    return nearest;
}

bool anyPointWithin(Point2D query, std::span<const Point2D> points, int radius) {
    // Widened before multiplying, as a large radius squared overflows int. A radius of 0 matches
    // nothing.
    const int64_t bound = int64_t{radius} * radius;
    return std::any_of(points.begin(), points.end(),
                       [&](Point2D point) { return squaredDistance(point, query) < bound; });
}

std::optional<Point2D> pointsCentroid(std::span<const Point2D> points) {
    if (points.empty()) return std::nullopt;
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (const Point2D point : points) {
        sumX += point.x;
        sumY += point.y;
    }
    // Signed, because dividing by a 64-bit unsigned count would turn a negative sum into a huge
    // positive one.
    const auto count = static_cast<int64_t>(points.size());
    return Point2D(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
}

}  // namespace kelm
