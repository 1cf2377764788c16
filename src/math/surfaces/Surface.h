#pragma once

#include <optional>

#include "math/geometry/Line3D.h"
#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Pose.h"
#include "math/geometry/Vectors.h"

namespace kelm {

class ContourSurface;

/// Where a camera ray meets a surface, in camera coordinates.
struct DepthAndNormal {
    float depth = 0.0f;
    Vector3D normal;
};

/// The shape of a tracked object, described in a frame of its own.
///
/// A `pose` takes that frame into camera coordinates, and an `imagePoint` is normalised: its ray runs from the camera
/// through (x, y, 1). A query that misses the surface answers nothing.
class Surface {
public:
    virtual ~Surface() = default;

    [[nodiscard]] virtual bool isHitByRay(const Vector2D& imagePoint, const Pose& pose) const;

    [[nodiscard]] virtual std::optional<DepthAndNormal> depthAndNormalAt(const Vector2D& imagePoint,
                                                                         const Pose& pose) const = 0;

    /// The homography from the image points of camera 1 to those of camera 2 that the tangent plane under
    /// `imagePoint` induces. Nothing when that plane passes through camera 1 or does not face camera 2.
    /// `TruncatedConeSurface` chooses camera 2 itself and writes `pose2`; the other surfaces only read it.
    [[nodiscard]] virtual std::optional<Matrix3x3> tangentPlaneHomography(const Vector2D& imagePoint, const Pose& pose1,
                                                                          Pose& pose2) const;

    /// The point that the ray hits, in the surface's frame.
    [[nodiscard]] virtual std::optional<Vector3D> intersectRay(const Vector2D& imagePoint, const Pose& pose) const = 0;

    /// The area that the surface covers of `clip`, a convex counter-clockwise polygon on the camera's plane z = 1.
    /// This query alone takes the inverse of the pose.
    [[nodiscard]] virtual float clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const = 0;

    /// The point that has the surface coordinates (u, v). Unless a surface has coordinates of its own, that is
    /// (u, v, 1) under the inverse of `pose`.
    [[nodiscard]] virtual std::optional<Vector3D> surfaceToWorld(const Vector2D& coordinates, const Pose& pose) const;

    /// The normal at a point of the surface, both in the surface's frame.
    [[nodiscard]] virtual std::optional<Vector3D> normalAt(const Vector3D& point) const = 0;

protected:
    Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;

    /// The ray of an image point in the surface's frame, from the centre of the camera.
    static Line3D cameraRay(const Vector2D& imagePoint, const Pose& pose);

    /// Whether the point `s` directions along the ray is not behind its origin, rounding aside.
    static bool isAhead(const Line3D& ray, float s) { return s * ray.direction.squaredLength() > -1e-6f; }

    /// A hit and its normal, taken from the surface's frame into the camera's.
    static DepthAndNormal seenFrom(const Pose& pose, const Vector3D& hit, const Vector3D& normal);
};

}  // namespace kelm
