#pragma once

#include <span>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"

/// Where two rays meet. A correspondence holds a direction a from the origin in `model` and a camera's ray r in `ray`,
/// and the pose [R | t] leads to that camera's coordinates: λ R a + t = μ r.
namespace kelm {

/// These three write the point λ a and return whether its z is positive. When the rays are too nearly parallel to fix
/// it, they return false and write nothing. The first uses the image's x coordinate, or y where x says too little; the
/// second uses both; the third also lets the point leave the direction a.
[[nodiscard]] bool depthAlongDirection(const PointCorrespondence& correspondence, const Matrix4x4& pose,
                                       Vector3D& point);
[[nodiscard]] bool depthAlongDirectionLeastSquares(const PointCorrespondence& correspondence, const Matrix4x4& pose,
                                                   Vector3D& point);
[[nodiscard]] bool pointOnDirectionAndRay(const PointCorrespondence& correspondence, const Matrix4x4& pose,
                                          Vector3D& point);

/// Whether the point is deeper than 0.001 in both views. True too for rays so nearly parallel that it cannot be told.
[[nodiscard]] bool isInFrontOfBothViews(const PointCorrespondence& correspondence, const Matrix3x3& rotation,
                                        const Vector3D& translation);
[[nodiscard]] bool isInFrontOfBothViews(const PointCorrespondence& correspondence, const Matrix4x4& pose);

[[nodiscard]] bool allInFrontOfBothViews(std::span<const PointCorrespondence> correspondences,
                                         const Matrix3x3& rotation, const Vector3D& translation);
[[nodiscard]] bool allInFrontOfBothViews(std::span<const PointCorrespondence> correspondences, const Matrix4x4& pose);

struct ClosestApproach {
    float s;
    float u;
    float squaredDistance;
};

/// Where the lines t + s R `direction0` and u `direction1` come closest. Parallel lines give s = u = 0, and so |t|².
[[nodiscard]] ClosestApproach rayClosestApproach(const Vector3D& direction0, const Vector3D& direction1,
                                                 const Matrix4x4& pose);

}  // namespace kelm
