/*
 * Answers questions about lines, angles and convexity for 16-bit pixel positions. Cross and dot
 * products are formed exactly in 64-bit integers, so the tests for parallel lines, sides and turns
 * have no rounding error. Floating point enters only where a length or an angle is needed.
 */
#include "math/shapes/PixelGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "math/geometry/Angles.h"

namespace kelm::core {
namespace {

/// Added to a divisor that is zero for a segment without length.
constexpr double kDivisorGuard = 1e-6;

/// |a1 - a0|² |b1 - b0|².
double squaredLengthProduct(Point2D a0, Point2D a1, Point2D b0, Point2D b1) {
    // Each squared distance can reach about 2^33, so their product would not fit in 64 bits and is
    // taken in double.
    return static_cast<double>(squaredDistance(a0, a1)) * static_cast<double>(squaredDistance(b0, b1));
}

}  // namespace

std::optional<Point2D> intersectLines16(Point2D p1, Point2D p2, Point2D q1, Point2D q2) {
    const int64_t determinant = crossOfSegments(p1, p2, q1, q2);
    if (determinant == 0) return std::nullopt;

    const Point2D origin;
    // Each moment is the cross product of a line's two points, which fixes the line's offset from
    // the origin. For (0,0)-(4,4) and (0,4)-(4,0) the determinant is -32 and the moments are 0 and
    // -16, so x = y = -64 / -32 = 2.
    const int64_t momentP = crossOfSegments(origin, p1, origin, p2);
    const int64_t momentQ = crossOfSegments(origin, q1, origin, q2);
    const int64_t x = (momentQ * (p2.x - p1.x) - momentP * (q2.x - q1.x)) / determinant;
    const int64_t y = (momentQ * (p2.y - p1.y) - momentP * (q2.y - q1.y)) / determinant;
    // Must come before the conversion, which would wrap a far coordinate to a wrong pixel.
    if (!std::in_range<int16_t>(x) || !std::in_range<int16_t>(y)) return std::nullopt;
    return Point2D(static_cast<int>(x), static_cast<int>(y));
}

float signedDistanceToLine16(Point2D p, Point2D a, Point2D b) {
    return static_cast<float>(crossOfSegments(a, p, a, b)) / distanceBetween(a, b);
}

float absCosAngle16(Point2D p, Point2D q, Point2D vertex) {
    const auto dot = static_cast<double>(std::abs(dotOfSegments(vertex, p, vertex, q)));
    return static_cast<float>(dot / std::sqrt(squaredLengthProduct(vertex, p, vertex, q) + kDivisorGuard));
}

float segmentAngleDeg16(Point2D a0, Point2D a1, Point2D b0, Point2D b1) {
    const auto dot = static_cast<double>(std::abs(dotOfSegments(a0, a1, b0, b1)));
    const auto cosine = static_cast<float>(dot / (std::sqrt(squaredLengthProduct(a0, a1, b0, b1)) + kDivisorGuard));
    // Rounding may lift the cosine above 1, where acos gives NaN. The absolute dot product has
    // already folded opposite directions together.
    return toDegrees(std::acos(std::min(cosine, 1.0f)));
}

bool isNearParallelogram16(const IntQuad& quad, int maxDegrees) {
    const auto [p0, p1, p2, p3] = quad.corners;
    const auto limit = static_cast<float>(maxDegrees);
    // A side without length measures 90 degrees and so fails any limit up to 90.
    return segmentAngleDeg16(p0, p1, p3, p2) < limit && segmentAngleDeg16(p1, p2, p0, p3) < limit;
}

bool isConvexQuad16(Point2D p0, Point2D p1, Point2D p2, Point2D p3) {
    const auto turn = [](Point2D from, Point2D corner, Point2D to) {
        return crossOfSegments(from, corner, corner, to);
    };
    const auto [least, greatest] =
        std::minmax({turn(p0, p1, p2), turn(p1, p2, p3), turn(p2, p3, p0), turn(p3, p0, p1)});
    // A zero turn, from three corners in line or a repeated corner, fails both tests. A crossed
    // outline fails too, since its turns differ in sign.
    return least > 0 || greatest < 0;
}

SegmentPosition classifyPointToSegment16(Point2D p, Point2D a, Point2D b, int tolerance) {
    if (a == b) return SegmentPosition::NoSegment;
    if (p == a) return SegmentPosition::AtA;
    if (p == b) return SegmentPosition::AtB;

    const int64_t side = crossOfSegments(a, b, a, p);
    if (std::abs(side) > tolerance) return side > 0 ? SegmentPosition::Left : SegmentPosition::Right;

    // Within the tolerance, p is between the ends when it is nearer to both than they are to each
    // other. For a = (0,0), b = (10,0) and p = (12,0), the squares are 144 and 4 against 100,
    // which gives BeyondB.
    const int64_t fromA = squaredDistance(p, a);
    const int64_t fromB = squaredDistance(p, b);
    if (std::max(fromA, fromB) < squaredDistance(a, b)) return SegmentPosition::Between;
    return fromA < fromB ? SegmentPosition::BeyondA : SegmentPosition::BeyondB;
}

}  // namespace kelm::core
