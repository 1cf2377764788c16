#pragma once

#include <vector>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

/// The calculators for a single use. Each function writes its outputs only when it succeeds.
namespace kelm {

/// Improves `homography` by MSAC and decomposes it into `pose` and the plane's `normal`, which on entry is the hint for
/// it. `offset` is the plane's distance from the first camera: it scales the translation t, and t · Rᵀ n is then taken
/// off it.
[[nodiscard]] bool planarPoseFromHomography(const std::vector<PointCorrespondence>& correspondences,
                                            Matrix3x3& homography, double& offset, Vector3D& normal, Matrix4x4& pose);

/// The same without a hint: of the normals that leave the inliers visible, it takes the one closest to +z.
[[nodiscard]] bool planarPoseFromHomographyKeepNormal(const std::vector<PointCorrespondence>& correspondences,
                                                      Matrix3x3& homography, double& offset, Matrix4x4& pose);

/// `EssentialMatrix::fitAll`: eight or more pairs of rays, without outliers.
[[nodiscard]] bool essentialFromCorrespondences(const std::vector<PointCorrespondence>& correspondences,
                                                Matrix3x3& essential, Matrix4x4& pose);

}  // namespace kelm
