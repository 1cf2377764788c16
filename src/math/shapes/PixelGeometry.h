#pragma once

#include <optional>

#include "math/geometry/Matrix3x3.h"
#include "math/shapes/Point2D.h"
#include "math/shapes/Quad.h"

namespace kelm {

/// Where a point lies relative to the segment from A to B. Left and right are as seen with y pointing up.
enum class SegmentPosition {
    Right = 0,
    Left = 1,
    Between = 2,
    BeyondA = 3,
    BeyondB = 4,
    AtA = 5,
    AtB = 6,
    NoSegment = 7,  ///< A and B are the same pixel.
};

// Lines and angles on pixel positions. No product overflows, however far apart the pixels are.
namespace core {

/// The pixel that the homography `h` takes `p` to, rounded and kept in range as by `Point2D::rounded`.
[[nodiscard]] inline Point2D transformPoint16(const Matrix3x3& h, Point2D p) {
    return Point2D::rounded((h * Vector3D(p.toVector2D(), 1.0f)).toVector2D());
}

/// Where the line through `p1` and `p2` meets that through `q1` and `q2`, rounded toward zero. Nothing when they are
/// parallel or meet beyond the range of a `Point2D`.
[[nodiscard]] std::optional<Point2D> intersectLines16(Point2D p1, Point2D p2, Point2D q1, Point2D q2);

/// The distance of `p` from the line through `a` and `b`, with the sign of (p - a) × (b - a); NaN when a = b.
[[nodiscard]] float signedDistanceToLine16(Point2D p, Point2D a, Point2D b);

/// |cos| of the angle between `p` and `q` at `vertex`; 0 when one of them is the vertex.
[[nodiscard]] float absCosAngle16(Point2D p, Point2D q, Point2D vertex);

/// The angle between two segments, from 0 to 90 degrees; 90 when one has no length.
[[nodiscard]] float segmentAngleDeg16(Point2D a0, Point2D a1, Point2D b0, Point2D b1);

/// Whether both pairs of opposite sides are less than `maxDegrees` from parallel.
[[nodiscard]] bool isNearParallelogram16(const IntQuad& quad, int maxDegrees);

/// Whether the closed outline p0 p1 p2 p3 turns strictly the same way at all four corners.
[[nodiscard]] bool isConvexQuad16(Point2D p0, Point2D p1, Point2D p2, Point2D p3);

/// `p` counts as on the line while |(b - a) × (p - a)|, its distance times the segment's length, is at most
/// `tolerance`.
[[nodiscard]] SegmentPosition classifyPointToSegment16(Point2D p, Point2D a, Point2D b, int tolerance);

}  // namespace core
}  // namespace kelm
