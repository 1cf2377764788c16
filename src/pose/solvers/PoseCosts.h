#pragma once

#include <array>
#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

/// The two least-squares costs of a camera pose, with their derivatives. Both take every ray to have z = 1.
namespace kelm {

/// The pose X ↦ R X + t in the form that is refined.
struct PoseParameters {
    Matrix3x3 rotation;
    Vector3D translation;
};

/// `rotation`, followed by the turn of the quaternion with vector part `increment` and scalar part 1.
[[nodiscard]] Matrix3x3 applyRotationIncrement(const Vector3D& increment, const Matrix3x3& rotation);

/// One residual, with its gradients by the rotation increment, at zero, and by the translation.
struct LinearResidual {
    float value = 0.0f;
    Vector3D byRotation;
    Vector3D byTranslation;
};

/// The residuals in x and y of one correspondence.
using PointJacobian = std::array<LinearResidual, 2>;

/// The sum of the squared distances, in the image, from each ray to the projection of its model point.
[[nodiscard]] float imagePlaneCost(std::span<const PointCorrespondence> correspondences, const PoseParameters& pose);
[[nodiscard]] PointJacobian imagePlaneJacobian(const PointCorrespondence& correspondence, const PoseParameters& pose);

/// The sum of the squared distances, in the model plane z = 1, from each model point to where its ray meets that plane.
/// It stays well-behaved for points close to the camera, where the projection does not.
[[nodiscard]] float modelPlaneCost(std::span<const PointCorrespondence> correspondences, const PoseParameters& pose);
[[nodiscard]] PointJacobian modelPlaneJacobian(const PointCorrespondence& correspondence, const PoseParameters& pose);

}  // namespace kelm
