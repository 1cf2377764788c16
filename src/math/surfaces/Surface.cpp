/*
 * Supplies what surfaces share: camera rays in the surface's frame, hits turned into depth and
 * normal as the camera sees them, and the homography that a hit's tangent plane induces between
 * two views.
 */
#include "math/surfaces/Surface.h"

#include <cmath>

namespace kelm {

bool Surface::isHitByRay(const Vector2D& imagePoint, const Pose& pose) const {
    return intersectRay(imagePoint, pose).has_value();
}

std::optional<Matrix3x3> Surface::tangentPlaneHomography(const Vector2D& imagePoint, const Pose& pose1,
                                                         Pose& pose2) const {
    constexpr float kMinOffset = 1e-6f;
    constexpr float kMinFacing = 0.001f;

    const std::optional<DepthAndNormal> hit = depthAndNormalAt(imagePoint, pose1);
    if (!hit) return std::nullopt;

    // The tangent plane is n · X + offset = 0 in the frame of camera 1, and H = R - t nᵀ / offset.
    const Vector3D& n = hit->normal;
    // At depth 2 in the image centre, the normal (0, 0, -1) gives offset 2. A sideways motion of 1
    // then shifts the image by 0.5.
    const float offset = -hit->depth * n.dot({imagePoint, 1.0f});
    const Pose motion = pose2.composeInverse(pose1);
    const bool facesCamera2 = (motion.rotationMatrix() * n).z <= -kMinFacing;
    // A plane through the first camera's centre would make the division below blow up.
    if (std::abs(offset) < kMinOffset || !facesCamera2) return std::nullopt;

    return motion.rotationMatrix() - Matrix3x3::outerProduct(motion.translation(), n) / offset;
}

std::optional<Vector3D> Surface::surfaceToWorld(const Vector2D& coordinates, const Pose& pose) const {
    return pose.inverse().transformPoint({coordinates, 1.0f});
}

Line3D Surface::cameraRay(const Vector2D& imagePoint, const Pose& pose) {
    const Pose cameraToSurface = pose.inverse();
    return {cameraToSurface.translation(), cameraToSurface.rotationMatrix() * Vector3D(imagePoint, 1.0f)};
}

DepthAndNormal Surface::seenFrom(const Pose& pose, const Vector3D& hit, const Vector3D& normal) {
    // The depth is the z coordinate, not the distance, and the normal is only rotated.
    return {pose.transformPoint(hit).z, pose.rotationMatrix() * normal};
}

}  // namespace kelm
