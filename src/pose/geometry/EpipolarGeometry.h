#pragma once

#include <optional>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

/// Two calibrated views. A correspondence holds the first camera's ray x₁ in `model` and the second's, x₂, in `ray`;
/// the pose [R | t] maps the first camera's coordinates to the second's; and E = [t]× R gives x₂ᵀ E x₁ = 0.
namespace kelm {

/// E for the direction of t; nothing when t is shorter than 0.001.
[[nodiscard]] std::optional<Matrix3x3> essentialFromPose(const Matrix4x4& pose);

/// The singular vectors of E = U diag(s, s, 0) Vᵀ, as the columns of two rotations.
struct EssentialFactors {
    Matrix3x3 u;
    Matrix3x3 v;
};

/// In closed form, after Nistér. For a matrix that is not essential the factors are not rotations.
[[nodiscard]] EssentialFactors decomposeEssential(const Matrix3x3& essential);

/// The scene point in the first camera's coordinates, homogeneous and of either sign. x₁ is first moved onto the
/// epipolar line of x₂.
[[nodiscard]] Vector4D triangulateCorrespondence(const PointCorrespondence& correspondence, const Matrix4x4& pose);

/// Replaces `m` by the nearest matrix of rank 2, and returns the unit vector that this maps to zero.
Vector3D enforceRankTwo(Matrix3x3& m);

}  // namespace kelm
