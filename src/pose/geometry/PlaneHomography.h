#pragma once

#include "math/geometry/Camera.h"
#include "math/geometry/Matrix2x2.h"
#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Pose.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

/// Homographies near a point, and those that a plane induces between cameras. The model plane is z = 1.
namespace kelm {

struct FeaturePoint;

/// The derivatives of the mapped plane point by the x and y of the homogeneous point `p`.
[[nodiscard]] Matrix2x2 homographyJacobian(const Matrix3x3& h, const Vector3D& p);
[[nodiscard]] Matrix2x2 homographyJacobian2D(const Matrix3x3& h, const Vector2D& p);

/// By how much `h` enlarges areas at `p`; negative where it mirrors.
[[nodiscard]] float homographyJacobianDeterminant(const Matrix3x3& h, const Vector3D& p);

/// The affine map that agrees with `h` at `p` in value and first derivatives.
[[nodiscard]] Matrix3x3 affineApproximation(const Matrix3x3& h, const Vector3D& p);

struct ScaleAngle {
    float scale = 1.0f;
    float angle = 0.0f;
};

/// By how much `h` enlarges lengths at `p`, and the angle in radians by which it turns from y toward x. The scale is
/// 0.001 where it mirrors or collapses.
[[nodiscard]] ScaleAngle affineScaleAngle(const Matrix3x3& h, const Vector3D& p);

struct MappedBounds {
    Vector2D minimum;
    Vector2D maximum;
};

/// The box around the mapped corners of the rectangle that has `p0` and `p1` as opposite corners.
[[nodiscard]] MappedBounds mappedRectBounds(const Matrix3x3& h, Point2D p0, Point2D p1);

/// [r₁ | r₂ | r₃ + t]: from the model plane to the normalised image coordinates of a camera at `pose`.
[[nodiscard]] Matrix3x3 modelPlaneHomography(const Matrix4x4& pose);

/// From the normalised image coordinates of one camera to those of another, through the model plane. Not finite when
/// `from` stands on the plane.
[[nodiscard]] Matrix3x3 relativePlaneHomography(const Camera& to, const Camera& from);

/// K (R + t nᵀ / d) K⁻¹: how the camera's pose moves the pixels of the plane n · X = d. A distance of at most 0.001
/// counts as 1.
[[nodiscard]] Matrix3x3 planeInducedPixelHomography(const Camera& camera, const Vector3D& normal, float distance);

/// `backprojectToPlane` for the model plane.
[[nodiscard]] Vector3D backprojectToModelPlane(const Camera& camera, const Vector3D& pixel);

/// The orientation of a feature as it lies on the model plane, in radians; 0 when the plane is not seen there.
[[nodiscard]] float featureAngleOnModelPlane(const Camera& camera, const FeaturePoint& feature);

/// [Rᵀ | -Rᵀ t].
[[nodiscard]] Matrix4x4 inversePoseMatrix(const Pose& pose);

/// From camera to model coordinates, for a camera at `centre` that looks at the point `target` of the model plane and
/// is turned by `roll` radians about its axis. Straight above or below the target it looks along +z.
[[nodiscard]] Matrix4x4 lookAtPoseMatrix(const Vector3D& centre, const Vector2D& target, float roll);

/// `Camera::planeHomography` of such a camera, with an image of `size` (width, height) and focal factor 1.
[[nodiscard]] Matrix3x3 virtualViewHomography(const Vector3D& centre, const Vector2D& target, const Vector2D& size,
                                              float roll);
[[nodiscard]] Matrix3x3 virtualViewHomographyUnitWidth(const Vector3D& centre, const Vector2D& target, float roll,
                                                       float height);

}  // namespace kelm
