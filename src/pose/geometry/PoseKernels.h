#pragma once

#include <span>
#include <vector>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"

namespace kelm {

/// Whether the pose takes the point in `ray` to an image point (x, y, 1) within 0.001 of `model`. The two fields have
/// the opposite of their usual roles.
[[nodiscard]] bool agreesWithPose(const PointCorrespondence& correspondence, const Matrix4x4& pose);

/// Appends those that agree, in their order.
void filterByPose(std::span<const PointCorrespondence> correspondences, const Matrix4x4& pose,
                  std::vector<PointCorrespondence>& agreeing);

/// Whether a triangle of points (x, y, 1) has an area of at least 1e-6, and that area times the square of its
/// circumradius exceeds none of the limits.
[[nodiscard]] bool isWellShapedTriangle(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2, float limit0,
                                        float limit1, float limit2);

/// Makes the linear part orthonormal by Gram-Schmidt, from the z column to the x column, and divides the translation by
/// the triangular factor that this takes out. A column whose diagonal element is negative is negated first, so only a
/// rotation without such a column stays as it is.
///
/// False, with `pose` untouched, when less than 0.001 is left of a column or the result is not finite.
[[nodiscard]] bool orthonormalizePoseMatrix(Matrix4x4& pose);

}  // namespace kelm
