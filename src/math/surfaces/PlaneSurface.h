#pragma once

#include <optional>
#include <span>

#include "math/surfaces/Surface.h"

namespace kelm {

/// An infinite plane. Camera rays hit only its front, the side that the normal points to. A default plane has a zero
/// normal, and nothing hits it.
class PlaneSurface final : public Surface {
public:
    /// The plane z = 1, with the normal +z.
    [[nodiscard]] static const PlaneSurface& imagePlane();

    /// The plane through `point`; `normal` may have any length. False for one shorter than 0.001, in which case both
    /// are stored as they are and the frame stays.
    bool set(const Vector3D& normal, const Vector3D& point);

    /// The plane through three points, with its origin at their centroid and a normal whose z is not negative. False,
    /// with nothing changed, when they lie on one line.
    [[nodiscard]] bool setFromPoints(const Vector3D& a, const Vector3D& b, const Vector3D& c);

    /// The plane n · X = d through the random triple of `points` that most of them agree with, by lying within
    /// 0.01 |d + 1| of it. False when no triple spans a plane.
    [[nodiscard]] bool fitRansac(std::span<const Vector3D> points);

    [[nodiscard]] const Vector3D& origin() const { return origin_; }
    [[nodiscard]] const Vector3D& normal() const { return normal_; }
    /// The shortest rotation that takes +z onto the normal.
    [[nodiscard]] const Matrix3x3& frame() const { return frame_; }

    /// Positive in front of the plane.
    [[nodiscard]] float signedDistance(const Vector3D& point) const { return normal_.dot(point) - offset(); }

    /// Where a ray meets either side; nothing when it runs parallel or away.
    [[nodiscard]] std::optional<Vector3D> intersectRayWithPlane(const Line3D& ray) const;

    /// The common line, along this normal × the other's; nothing for parallel planes.
    [[nodiscard]] std::optional<Line3D> intersectionLine(const PlaneSurface& other) const;

    /// Stricter than `intersectRay`: a ray that only grazes the plane misses.
    [[nodiscard]] bool isHitByRay(const Vector2D& imagePoint, const Pose& pose) const override;
    [[nodiscard]] std::optional<DepthAndNormal> depthAndNormalAt(const Vector2D& imagePoint,
                                                                 const Pose& pose) const override;
    [[nodiscard]] std::optional<Vector3D> intersectRay(const Vector2D& imagePoint, const Pose& pose) const override;

    /// The signed area of the part of `clip` on the plane's side of the horizon, whichever face of the plane is seen.
    [[nodiscard]] float clippedArea(const Pose& cameraToSurface, const ContourSurface& clip) const override;

    /// For a point within 0.001 of the plane.
    [[nodiscard]] std::optional<Vector3D> normalAt(const Vector3D& point) const override;

private:
    float offset() const { return normal_.dot(origin_); }

    /// How many directions along the ray the plane lies.
    float rayParameter(const Line3D& ray) const;

    /// The image of the plane's line at infinity; nothing when the camera faces the plane squarely.
    std::optional<Line2D> horizon(const Pose& cameraToSurface) const;

    Vector3D origin_;
    Matrix3x3 frame_;
    Vector3D normal_;
};

}  // namespace kelm
