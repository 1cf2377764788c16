/*
 * Tests points against triangles and computes the stored centre, radius and area of
 * quadrilaterals, with either float or pixel corners. The radius is measured from the centre, so
 * updating it refreshes the centre first, while the area depends on the corners alone. The pixel
 * versions use exact cross products and round only when they store a result.
 */
#include "math/shapes/Quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/Saturate.h"
#include "math/Scalar.h"
#include "math/shapes/PixelGeometry.h"
#include "math/shapes/PointSet.h"

namespace kelm {
namespace {

/// Whether no two of the values have strictly opposite signs.
template <typename T>
bool agreeInSign(T a, T b, T c) {
    // Zero agrees with either sign, which is what lets a point on an edge count as inside.
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

template <typename Point, typename Same>
bool everyCornerIsAmong(const std::array<Point, 4>& corners, const std::array<Point, 4>& others, Same same) {
    // The match runs one way, and several corners may share one partner.
    return std::all_of(corners.begin(), corners.end(), [&](Point corner) {
        return std::any_of(others.begin(), others.end(), [&](Point other) { return same(corner, other); });
    });
}

}  // namespace

bool pointInTriangle(const Vector2D& a, const Vector2D& b, const Vector2D& c, const Vector2D& p) {
    // Each cross product tells on which side of an edge p lies. Inside, all three sides agree,
    // whichever way the triangle winds.
    return agreeInSign((a - p).cross(b - p), (b - p).cross(c - p), (c - p).cross(a - p));
}

bool pointInTriangle(Point2D a, Point2D b, Point2D c, Point2D p) {
    return agreeInSign(crossOfSegments(p, a, p, b), crossOfSegments(p, b, p, c), crossOfSegments(p, c, p, a));
}

void Quad::updateCentre() {
    centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
}

void Quad::updateCentreAndRadius() {
    updateCentre();
    float sum = 0.0f;
    for (const Vector2D& corner : corners) sum += (corner - centre).length();
    radius = sum * 0.25f;
}

void Quad::updateArea() {
    area = std::abs((corners[0] - corners[2]).cross(corners[1] - corners[3])) * 0.5f;
}

bool Quad::sameCorners(const Quad& other) const {
    constexpr float kTolerance = 0.001f;
    return everyCornerIsAmong(corners, other.corners, [](const Vector2D& a, const Vector2D& b) {
        return core::absDiff(a.x, b.x) <= kTolerance && core::absDiff(a.y, b.y) <= kTolerance;
    });
}

void IntQuad::updateCentre() {
    // There are always four corners, so the centroid has a value.
    centre = *pointsCentroid(corners);
}

void IntQuad::updateCentreAndRadius() {
    updateCentre();
    int sum = 0;
    // Each distance loses its fraction before the sum: a square of side 4 has corners 2.83 from
    // its centre and gets radius 2.
    for (const Point2D corner : corners) sum += static_cast<int>(distanceBetween(corner, centre));
    // Corners at the far ends of the range can be some 46340 from the centre, more than the radius
    // can hold.
    radius = saturateCast<int16_t>(sum / 4);
}

void IntQuad::updateArea() {
    // Half the cross product of the diagonals. The cyclic square (0,0), (2,0), (2,2), (0,2) gives
    // 8 / 2 = 4; in Z order the same square would give 0.
    area = static_cast<float>(std::abs(crossOfSegments(corners[2], corners[0], corners[3], corners[1]))) * 0.5f;
}

bool IntQuad::sameCorners(const IntQuad& other) const {
    return everyCornerIsAmong(corners, other.corners, [](Point2D a, Point2D b) { return a == b; });
}

bool IntQuad::isConvex() const {
    return core::isConvexQuad16(corners[0], corners[1], corners[2], corners[3]);
}

}  // namespace kelm
