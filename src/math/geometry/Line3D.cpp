/*
 * Moves and projects lines in space and measures the gaps between them. Directions are not
 * normalised, so distances divide by their length and the parallel and coplanar tests scale their
 * bounds by it instead.
 */
#include "math/geometry/Line3D.h"

#include <cmath>

namespace kelm {
namespace {

/// The square of the length, distance or sine that counts as zero.
constexpr float kSquaredTolerance = 1e-6f;

bool isPoint(const Line3D& line) {
    return line.direction.squaredLength() < kSquaredTolerance;
}

/// The bound on |d₀ × d₁|² between parallel and other lines.
float parallelBound(const Line3D& a, const Line3D& b) {
    return a.direction.squaredLength() * kSquaredTolerance * b.direction.squaredLength();
}

}  // namespace

Line2D Line3D::projectedLine(const Matrix4x4& m) const {
    // The cross product of two camera-space points is the normal of the plane through them and the
    // camera centre, whose components are the image line's coefficients.
    return Line2D(m.transformPoint(point).cross(m.transformPoint(secondPoint())));
}

void Line3D::transform(const Matrix4x4& m) {
    point = m.transformPoint(point);
    // A direction is a difference of points, so the translation must not enter.
    direction = m.upper3x3() * direction;
}

float Line3D::distanceTo(const Vector3D& q) const {
    const Vector3D offset = point - q;
    // The cross product's length over the direction's is the perpendicular distance; a bare point
    // avoids that division.
    return isPoint(*this) ? offset.length() : offset.cross(direction).length() / direction.length();
}

float Line3D::distanceToLine(const Line3D& other) const {
    if (isPoint(*this)) return other.distanceTo(point);

    const Vector3D normal = direction.cross(other.direction);
    if (normal.squaredLength() > parallelBound(*this, other)) {
        // Projects the offset between the lines onto their common normal. The strict test above
        // guarantees a nonzero divisor.
        return std::abs((point - other.point).dot(normal)) / normal.length();
    }
    // Parallel lines are equally far apart everywhere, so one point suffices.
    return distanceTo(other.point);
}

bool Line3D::isParallel(const Line3D& other) const {
    return isPoint(*this) || isPoint(other) ||
           direction.cross(other.direction).squaredLength() < parallelBound(*this, other);
}

bool Line3D::isCoplanar(const Line3D& other) const {
    if (isParallel(other)) return true;
    const Vector3D normal = direction.cross(other.direction);
    const float gap = (point - other.point).dot(normal);
    // Tests gap / |normal| < 0.001, squared and multiplied out to avoid a root and a division.
    return gap * gap < normal.squaredLength() * kSquaredTolerance;
}

}  // namespace kelm
