#pragma once

#include <span>

#include "math/geometry/PointCorrespondence.h"
#include "pose/solvers/PoseSolutions.h"

namespace kelm {

/// Finds the poses (R, t), X ↦ R X + t, that four coplanar model points allow, as starts for the descent that fits
/// them. A small plane seen at a slant looks nearly alike from its mirror image about the line of sight, so the
/// reprojection error of such a target has two minima; these are the two poses that agree with the homography of the
/// points in value and first derivatives at their centroid. With exact rays the true pose is one of them.
///
/// Returns how many were written to `poses`: at most two, which coincide for a plane seen head on, and none when the
/// points are not coplanar or are degenerate, or when neither pose puts them all in front of the camera.
[[nodiscard]] int solvePlanarPoseFourPoints(std::span<const PointCorrespondence, 4> corners, PoseSolutions& poses);

}  // namespace kelm
