#pragma once

#include <optional>
#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Vectors.h"

/// Splits a homography into a camera pose and a plane, H / H₂₂ = d (R + t nᵀ), by the singular-value method of Faugeras
/// and Lustman. That leaves four choices of n, between which the two functions decide in different ways. Both give
/// nothing where the result would not be finite, as for H₂₂ = 0 or a matrix of rank 1.
namespace kelm {

struct HomographyDecomposition {
    /// [R | t].
    Matrix4x4 pose;
    /// n, a unit vector in model coordinates.
    Vector3D normal;
    /// d.
    float distance = 1.0f;
    /// The point through which the plane is laid.
    Vector3D planePoint;
};

/// Takes the normal closest to `previousNormal` among those with n · X ≥ 0 for all `visiblePoints`, or the previous one
/// itself when there is none or H is a pure rotation. The plane goes through d n. Nothing for a pure reflection, which
/// leaves the normal open and R with it.
[[nodiscard]] std::optional<HomographyDecomposition> decomposeHomographyByVisibility(
    const Matrix3x3& homography, std::span<const Vector3D> visiblePoints, const Vector3D& previousNormal);

/// Takes the normal closest to the unit vector `hint` among those with z ≥ 0 and less than 90° from it, or the hint
/// itself, with t = 0, when there is none. The plane goes through (0, 0, d / n.z). Nothing when H / H₂₂ mirrors.
[[nodiscard]] std::optional<HomographyDecomposition> decomposeHomographyByHint(const Matrix3x3& homography,
                                                                               const Vector3D& hint);

}  // namespace kelm
