#pragma once

#include <optional>
#include <span>

#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// The least and the greatest coordinates, so the right and bottom edges pass through points. All 0 for no points.
[[nodiscard]] Rect contourBounds(std::span<const Point2D> points);

/// Includes the edge from the last point back to the first.
[[nodiscard]] float polylineLength(std::span<const Point2D> points);

/// Positive for a polygon that runs clockwise in the image.
[[nodiscard]] float polygonArea(std::span<const Point2D> polygon);

/// The centroid of an area, and its second moments about that, per unit of area.
struct PolygonMoments {
    Vector2D centroid;
    float xx = 0;
    float xy = 0;
    float yy = 0;
};

/// Nothing for an area of at most half a pixel. The winding makes no difference.
[[nodiscard]] std::optional<PolygonMoments> polygonMoments(std::span<const Point2D> polygon);

/// The principal moments, the greater first, and their unit axes.
struct PolygonAxes {
    float majorMoment = 0;
    float minorMoment = 0;
    Vector2D majorAxis;
    Vector2D minorAxis;
};

[[nodiscard]] PolygonAxes polygonAxes(const PolygonMoments& moments);

/// The distance to an empty list.
inline constexpr float kNoContourDistance = 100000.0f;

[[nodiscard]] float nearestDistance(Point2D from, std::span<const Point2D> points);

struct FarthestPoint {
    int index = 0;
    Point2D point;
    float distance = 0;
};

/// The first of the points that are farthest from `from`; nothing for no points.
[[nodiscard]] std::optional<FarthestPoint> farthestPoint(Point2D from, std::span<const Point2D> points);

/// Whether the lists are equally long and each point of `a` is also in `b`.
[[nodiscard]] bool samePointSet(std::span<const Point2D> a, std::span<const Point2D> b);

/// 0 for the same point set. Otherwise, of the point of `a` and the point of `b` that lie farthest apart, the greater
/// distance to the other list.
[[nodiscard]] float contourDistance(std::span<const Point2D> a, std::span<const Point2D> b);

/// The distance of `p` from the line through `a` and `b`, or from `a` when the two are one.
[[nodiscard]] float distanceToChord(Point2D p, Point2D a, Point2D b);

}  // namespace kelm
