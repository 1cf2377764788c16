#pragma once

#include <optional>

#include "math/surfaces/Surface.h"

namespace kelm {

/// The side wall of a cone frustum or cylinder, without its caps.
///
/// The `placement` leads from the surface's frame into a local one whose y axis is the cone's. There the wall runs
/// from `radius` at y = 0 to `secondRadius` at y = -`height`. Its surface coordinates unroll it: u is the arc length
/// at `radius`, from -π `radius` in the direction -x by way of -z, and v is the height above the middle.
class TruncatedConeSurface final : public Surface {
public:
    TruncatedConeSurface() = default;
    TruncatedConeSurface(const Pose& placement, float radius, float height, float secondRadius);

    void set(const Pose& placement, float radius, float height, float secondRadius);

    [[nodiscard]] const Pose& placement() const { return placement_; }
    [[nodiscard]] float radius() const { return radius_; }
    [[nodiscard]] float height() const { return height_; }
    [[nodiscard]] float secondRadius() const { return secondRadius_; }

    /// Where a ray first meets the endless cone, both in the local frame. Nothing when that is above or below the wall.
    [[nodiscard]] std::optional<Vector3D> intersectRayLocal(const Line3D& ray) const;

    /// The coordinates (u, v) of a point of the surface's frame, whatever its distance from the axis. Nothing on the
    /// axis, or above or below the wall.
    [[nodiscard]] std::optional<Vector2D> worldToSurface(const Vector3D& point) const;

    /// The reverse, for a cylinder only. `pose` plays no part.
    [[nodiscard]] std::optional<Vector3D> surfaceToWorld(const Vector2D& coordinates, const Pose& pose) const override;

    [[nodiscard]] std::optional<DepthAndNormal> depthAndNormalAt(const Vector2D& imagePoint,
                                                                 const Pose& pose) const override;
    [[nodiscard]] std::optional<Vector3D> intersectRay(const Vector2D& imagePoint, const Pose& pose) const override;

    /// Sets `pose2` to a camera that faces the wall squarely from a distance of 1 and sees the hit at its surface
    /// coordinates, and gives the homography into that camera. `pose2` is set even when that last step fails.
    [[nodiscard]] std::optional<Matrix3x3> tangentPlaneHomography(const Vector2D& imagePoint, const Pose& pose1,
                                                                  Pose& pose2) const override;

    /// Always 0: a cone's coverage is not measured.
    [[nodiscard]] float clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const override;

    /// The outward normal, for any point at a height of the wall.
    [[nodiscard]] std::optional<Vector3D> normalAt(const Vector3D& point) const override;

private:
    bool isCylinder() const;
    bool isOnWall(const Vector2D& coordinates) const;
    std::optional<Vector3D> localHit(const Vector2D& imagePoint, const Pose& pose) const;

    /// The unit normal, in the surface's frame, at a point of the local frame.
    Vector3D outwardNormal(const Vector3D& localPoint) const;

    float radius_ = 0.0f;
    float height_ = 0.0f;
    float secondRadius_ = 0.0f;
    Pose placement_;
};

}  // namespace kelm
