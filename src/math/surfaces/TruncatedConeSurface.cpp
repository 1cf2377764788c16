/*
 * Answers ray, normal and unrolling queries for the side wall of a cone or cylinder in a local
 * frame whose y axis is the cone's. A camera ray is taken into the surface's frame, then through
 * the placement, and solved there as a quadratic; hits and normals return through the inverse
 * placement. The depth and homography queries start from that hit and treat the wall as its
 * tangent plane there.
 */
#include "math/surfaces/TruncatedConeSurface.h"

#include <cmath>

#include "math/Scalar.h"
#include "math/algebra/PolynomialRoots.h"
#include "math/geometry/Angles.h"
#include "math/surfaces/PlaneSurface.h"

namespace kelm {
namespace {

/// The smallest s ≥ 0 with a s² + b s + c = 0.
std::optional<float> firstRootAhead(double a, double b, double c) {
    PolynomialRoots quadratic{c, b, a};
    if (!quadratic.hasRealRoot()) return std::nullopt;
    // Those of a quadratic ascend without being sorted.
    for (const double root : quadratic.roots()) {
        // For s² + 2s - 3 the roots are -3 and 1: the one behind the origin is passed over and 1
        // is returned.
        if (root >= 0.0) return static_cast<float>(root);
    }
    return std::nullopt;
}

/// The angle about the y axis, from -x by way of -z, within [0, 2π].
float angleAboutAxis(const Vector3D& point) {
    constexpr float kSeamWidth = 1e-6f;

    const float angle = std::atan2(std::abs(point.z), -point.x);
    // A point on the -x side whose z is only rounding noise above 0 keeps an angle near 0 instead
    // of jumping to 2π. Otherwise z = 1 at x = 0 gives 2π - π/2 = 3π/2.
    return point.z >= kSeamWidth ? 2.0f * kPi - angle : angle;
}

}  // namespace

TruncatedConeSurface::TruncatedConeSurface(const Pose& placement, float radius, float height, float secondRadius)
    : radius_(radius), height_(height), secondRadius_(secondRadius), placement_(placement) {}

void TruncatedConeSurface::set(const Pose& placement, float radius, float height, float secondRadius) {
    radius_ = radius;
    height_ = height;
    secondRadius_ = secondRadius;
    placement_ = placement;
}

bool TruncatedConeSurface::isCylinder() const {
    constexpr float kRelativeTolerance = 1e-6f;
    // The comparison is strict, so a radius of 0 never counts as a cylinder, which keeps
    // surfaceToWorld from dividing by it.
    return std::abs(radius_ - secondRadius_) < radius_ * kRelativeTolerance;
}

bool TruncatedConeSurface::isOnWall(const Vector2D& coordinates) const {
    constexpr float kMargin = 0.001f;
    return std::abs(coordinates.x) <= kPi * radius_ + kMargin &&
           std::abs(coordinates.y) <= std::abs(height_ / 2.0f) + kMargin;
}

std::optional<Vector3D> TruncatedConeSurface::intersectRayLocal(const Line3D& ray) const {
    const auto& [o, d] = ray;
    const float slope = (radius_ - secondRadius_) / height_;
    const float squaredAxisDistance = o.x * o.x + o.z * o.z;
    const float widening = slope * o.y;
    if (squaredAxisDistance <= widening * widening) return std::nullopt;

    // x² + z² = (radius + slope · y)² along the ray.
    const float startRadius = radius_ + widening;
    // The cone's radius at s is startRadius + growth · s. Moving its square to the left side gives
    // the three coefficients below.
    const float growth = slope * d.y;
    const std::optional<float> s =
        firstRootAhead(d.x * d.x + d.z * d.z - growth * growth, 2.0f * (o.x * d.x + o.z * d.z - startRadius * growth),
                       squaredAxisDistance - startRadius * startRadius);
    if (!s) return std::nullopt;

    // Scaled by the height, so that the test holds for either sign of it.
    const Vector3D hit = o + *s * d;
    const float level = hit.y * height_;
    // With a height of 2, y must lie in [-2, 0]; with a height of -2, y = 1 gives a level of -2,
    // which lies within [-4, 0].
    if (-height_ * height_ <= level && level <= 0.0f) return hit;
    return std::nullopt;
}

std::optional<Vector2D> TruncatedConeSurface::worldToSurface(const Vector3D& point) const {
    const Vector3D local = placement_.transformPoint(point);
    if (local.x == 0.0f && local.z == 0.0f) return std::nullopt;
    // With radius 1 and height 2, the local point (0, -1, -1) has the angle π/2 and so the
    // coordinates (-π/2, 0). The radius at y = 0 serves for every height.
    const Vector2D coordinates{radius_ * angleAboutAxis(local) - kPi * radius_, local.y + height_ / 2.0f};
    if (!isOnWall(coordinates)) return std::nullopt;
    return coordinates;
}

std::optional<Vector3D> TruncatedConeSurface::surfaceToWorld(const Vector2D& coordinates, const Pose& /*pose*/) const {
    if (!isCylinder() || !isOnWall(coordinates)) return std::nullopt;
    // Undoes the shift in worldToSurface: at radius 1, u = -π/2 gives the angle π/2 and so x = 0,
    // z = -1.
    const float angle = (coordinates.x + kPi * radius_) / radius_;
    return placement_.inverse().transformPoint(
        {-radius_ * core::fastCos(angle), coordinates.y - height_ / 2.0f, -radius_ * core::fastSin(angle)});
}

std::optional<Vector3D> TruncatedConeSurface::localHit(const Vector2D& imagePoint, const Pose& pose) const {
    const Line3D ray = cameraRay(imagePoint, pose);
    // The direction is only rotated, not translated, and has unit length, so the root found along
    // it is a distance.
    return intersectRayLocal(
        {placement_.transformPoint(ray.point), (placement_.rotationMatrix() * ray.direction).normalized()});
}

Vector3D TruncatedConeSurface::outwardNormal(const Vector3D& localPoint) const {
    Vector3D normal{localPoint.x, 0.0f, localPoint.z};
    // Perpendicular to the wall's slope: with radius 2, second radius 1 and height 1, a point
    // toward +x gets (1, -1, 0) before scaling, tilted toward the narrow end.
    if (!isCylinder()) normal = height_ * normal.normalized() + Vector3D(0.0f, secondRadius_ - radius_, 0.0f);
    return (placement_.rotationMatrix().transpose() * normal).normalized();
}

std::optional<DepthAndNormal> TruncatedConeSurface::depthAndNormalAt(const Vector2D& imagePoint,
                                                                     const Pose& pose) const {
    const std::optional<Vector3D> hit = localHit(imagePoint, pose);
    PlaneSurface tangent;
    // Both arguments must be in the surface's frame. The normal already is, while the hit is still
    // local.
    if (!hit || !tangent.set(outwardNormal(*hit), placement_.inverse().transformPoint(*hit))) return std::nullopt;
    return tangent.depthAndNormalAt(imagePoint, pose);
}

std::optional<Vector3D> TruncatedConeSurface::intersectRay(const Vector2D& imagePoint, const Pose& pose) const {
    if (const auto hit = localHit(imagePoint, pose)) return placement_.inverse().transformPoint(*hit);
    return std::nullopt;
}

std::optional<Matrix3x3> TruncatedConeSurface::tangentPlaneHomography(const Vector2D& imagePoint, const Pose& pose1,
                                                                      Pose& pose2) const {
    const std::optional<Vector3D> hit = intersectRay(imagePoint, pose1);
    if (!hit) return std::nullopt;
    const std::optional<Vector2D> coordinates = worldToSurface(*hit);
    const std::optional<Vector3D> normal = normalAt(*hit);
    PlaneSurface inward;
    if (!coordinates || !normal || !inward.set(-*normal, *hit)) return std::nullopt;

    const Matrix3x3& rotation = inward.frame();
    // With the frame's z axis along the inward normal, the hit relative to this centre is (0, 0,
    // 2) - (-u, -v, 1) = (u, v, 1) in camera 2, so its image point is (u, v).
    const Vector3D centre = *hit + 2.0f * *normal + rotation * Vector3D(-*coordinates, 1.0f);
    // The centre and rotation describe camera to surface, so the inverse is what a pose needs. It
    // must be written before the base class reads it.
    pose2 = Pose(rotation, centre).inverse();
    return Surface::tangentPlaneHomography(imagePoint, pose1, pose2);
}

float TruncatedConeSurface::clippedArea(const Pose& /*cameraToSurface*/, const ContourSurface& /*clip*/) const {
    return 0.0f;
}

std::optional<Vector3D> TruncatedConeSurface::normalAt(const Vector3D& point) const {
    constexpr float kLowest = -1.000001f;
    constexpr float kHighest = 1e-6f;

    const Vector3D local = placement_.transformPoint(point);
    // The margin grows with the height and absorbs the rounding of a hit that left the local frame
    // and came back.
    if (kLowest * height_ <= local.y && local.y <= kHighest * height_) return outwardNormal(local);
    return std::nullopt;
}

}  // namespace kelm
