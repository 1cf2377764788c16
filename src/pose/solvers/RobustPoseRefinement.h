#pragma once

#include <span>

#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Vectors.h"

namespace kelm {

struct PoseObservation {
    Vector3D model;
    /// Where the point is seen, in normalised image coordinates.
    Vector2D image;
    /// The factor on the point's residual.
    float scale = 1.0f;
    /// Written by every iteration of the refinement.
    bool isInlier = false;
};

struct RobustRefinement {
    /// Of the last iteration; 0 on failure. Without any iteration, all observations count.
    int inlierCount = 0;
    /// The root-mean-square residual of the inliers before the last step that was taken.
    float rms = 0.0f;
};

/// Improves `pose` by `iterations` Gauss-Newton steps, each weighted anew by Tukey's biweight. Its squared cut-off
/// follows the median absolute deviation of the squared residuals but is at least `minThreshold2`, which should exceed
/// the squared residuals that the inliers start with. A hundred times that value damps the steps.
///
/// It fails as soon as fewer than 8 inliers are left or they determine no step; `pose` is then the one reached so far.
[[nodiscard]] RobustRefinement refinePoseRobust(std::span<PoseObservation> observations, Matrix4x4& pose,
                                                int iterations, float minThreshold2);

}  // namespace kelm
