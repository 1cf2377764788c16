#pragma once

#include <span>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/PointCorrespondence.h"

namespace kelm {

/// Closer to the camera than this, errors are measured in the model and not in the image.
inline constexpr float kNearDepth = 1.0f;

/// Whether more than half of the model points lie at a depth below `kNearDepth`.
[[nodiscard]] bool mostPointsNearCamera(std::span<const PointCorrespondence> correspondences, const Matrix4x4& pose);

/// Moves `pose` to the nearest minimum of `imagePlaneCost`, or of `modelPlaneCost` when it starts with most points near
/// the camera, by Levenberg-Marquardt. True when the mean squared error ends below 0.001; the pose is written either
/// way. Fewer than three correspondences give false and leave it untouched.
[[nodiscard]] bool solvePoseIterative(std::span<const PointCorrespondence> correspondences, Matrix4x4& pose);

}  // namespace kelm
