/*
 * Measures point lists read as contours, without keeping any state. Length, area and moments go
 * round the edges with forEachEdge, while the nearest and farthest searches treat a list as loose
 * points. polygonAxes builds on the result of polygonMoments, and contourDistance combines the two
 * searches.
 */
#include "barcode/contour/ContourMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "math/shapes/PixelGeometry.h"

namespace kelm {
namespace {

template <typename Visitor>
void forEachEdge(std::span<const Point2D> polygon, Visitor visit) {
    // Joins the last point to the first, so two points 5 apart have a length of 10.
    for (size_t i = 0; i < polygon.size(); ++i) visit(polygon[i], polygon[(i + 1) % polygon.size()]);
}

/// Orders points by their distance from `from`.
auto nearerTo(Point2D from) {
    return [from](Point2D a, Point2D b) { return squaredDistance(a, from) < squaredDistance(b, from); };
}

}  // namespace

Rect contourBounds(std::span<const Point2D> points) {
    if (points.empty()) return {};
    Rect bounds(points.front(), points.front());
    for (const Point2D point : points) bounds.unite(Rect(point, point));
    return bounds;
}

float polylineLength(std::span<const Point2D> points) {
    float length = 0;
    forEachEdge(points, [&](Point2D from, Point2D to) { length += distanceBetween(from, to); });
    return length;
}

float polygonArea(std::span<const Point2D> polygon) {
    // The rectangle (0, 0), (4, 0), (4, 3), (0, 3) sums to 0 + 12 + 12 + 0 = 24, so its area is
    // 12. Halving comes last, because twice the area may be odd.
    int64_t twiceArea = 0;
    forEachEdge(polygon, [&](Point2D from, Point2D to) { twiceArea += crossOfSegments({}, from, {}, to); });
    return static_cast<float>(twiceArea) / 2;
}

std::optional<PolygonMoments> polygonMoments(std::span<const Point2D> polygon) {
    const double twiceArea = 2.0 * polygonArea(polygon);
    // Also stops an empty list, whose area is 0, before its front is taken.
    if (std::abs(twiceArea) <= 1) return std::nullopt;

    // Measuring from a vertex keeps the sums small, so that little cancels when the centroid is taken out.
    const Point2D origin = polygon.front();
    double x = 0, y = 0, xx = 0, xy = 0, yy = 0;
    forEachEdge(polygon, [&](Point2D from, Point2D to) {
        const double x0 = from.x - origin.x, y0 = from.y - origin.y;
        const double x1 = to.x - origin.x, y1 = to.y - origin.y;
        // The part of the area in the triangle between origin and this edge, so the parts add up
        // to 1 and the sign of the winding cancels. In a 4 × 3 rectangle two edges have 0.5 each;
        // xx comes to 5.33, and taking out 2 × 2 leaves 1.33.
        const double share = (x0 * y1 - x1 * y0) / twiceArea;
        x += share * (x0 + x1) / 3;
        y += share * (y0 + y1) / 3;
        xx += share * (x0 * x0 + x0 * x1 + x1 * x1) / 6;
        xy += share * (2 * x0 * y0 + x0 * y1 + x1 * y0 + 2 * x1 * y1) / 12;
        yy += share * (y0 * y0 + y0 * y1 + y1 * y1) / 6;
    });
    return PolygonMoments{.centroid = {static_cast<float>(origin.x + x), static_cast<float>(origin.y + y)},
                          .xx = static_cast<float>(xx - x * x),
                          .xy = static_cast<float>(xy - x * y),
                          .yy = static_cast<float>(yy - y * y)};
}

PolygonAxes polygonAxes(const PolygonMoments& moments) {
    constexpr float kNegligibleSkew = 0.001f;

    const float a = moments.xx;
    const float b = moments.xy;
    const float c = moments.yy;
    const float spread = std::sqrt(4 * b * b + (a - c) * (a - c));
    const float major = (a + c + spread) / 2;
    const float minor = (a + c - spread) / 2;

    // Negated so that 0 / 0, for which >= is false, ends here and not in a division by a zero
    // length below.
    if (!(std::abs(b / std::max(a, c)) >= kNegligibleSkew)) {
        return a >= c ? PolygonAxes{major, minor, {1, 0}, {0, 1}} : PolygonAxes{major, minor, {0, 1}, {1, 0}};
    }
    // Starting from the larger diagonal term keeps the vector from vanishing. With a = 5, b = 2
    // and c = 2 the moments are 6 and 1, and the vector is (4, 2).
    const Vector2D direction = a >= c ? Vector2D(major - c, b) : Vector2D(b, major - a);
    const Vector2D axis = direction / direction.length();
    return {major, minor, axis, {-axis.y, axis.x}};
}

float nearestDistance(Point2D from, std::span<const Point2D> points) {
    if (points.empty()) return kNoContourDistance;
    return distanceBetween(from, *std::min_element(points.begin(), points.end(), nearerTo(from)));
}

std::optional<FarthestPoint> farthestPoint(Point2D from, std::span<const Point2D> points) {
    if (points.empty()) return std::nullopt;
    const auto farthest = std::max_element(points.begin(), points.end(), nearerTo(from));
    return FarthestPoint{static_cast<int>(farthest - points.begin()), *farthest, distanceBetween(from, *farthest)};
}

bool samePointSet(std::span<const Point2D> a, std::span<const Point2D> b) {
    const auto isInB = [&](Point2D point) { return std::find(b.begin(), b.end(), point) != b.end(); };
    return a.size() == b.size() && std::all_of(a.begin(), a.end(), isInB);
}

float contourDistance(std::span<const Point2D> a, std::span<const Point2D> b) {
    // Comes first, so two empty lists are 0 apart.
    if (samePointSet(a, b)) return 0;
    if (a.empty() || b.empty()) return kNoContourDistance;

    Point2D endInA;
    // A start below 0 lets the first pair in even when its distance is 0.
    FarthestPoint endInB{.index = 0, .point = {}, .distance = -1};
    for (const Point2D point : a) {
        const FarthestPoint farthest = *farthestPoint(point, b);
        if (farthest.distance > endInB.distance) {
            endInA = point;
            endInB = farthest;
        }
    }
    // For (0, 0), (10, 0) against (0, 0), (0, 5) the farthest pair is (10, 0) and (0, 5). These
    // are 10 and 5 away from the other list, so the result is 10.
    return std::max(nearestDistance(endInA, b), nearestDistance(endInB.point, a));
}

float distanceToChord(Point2D p, Point2D a, Point2D b) {
    return a == b ? distanceBetween(p, a) : std::abs(core::signedDistanceToLine16(p, a, b));
}

}  // namespace kelm
