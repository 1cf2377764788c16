#pragma once

#include <vector>

#include "pose/robust/RansacModel.h"

namespace kelm {

/// How well the correspondences agree with one hypothesis.
struct Consensus {
    int inliers = 0;
    /// The truncated cost: every inlier adds its residual and every outlier the threshold.
    float cost = 0.0f;

    /// A NaN residual is an outlier.
    void add(float residual, float threshold) {
        const bool isInlier = residual < threshold;
        inliers += isInlier ? 1 : 0;
        cost += isInlier ? residual : threshold;
    }
};

/// The agreement of the first `count` correspondences with the model's current candidate.
[[nodiscard]] Consensus measureConsensus(const RansacModel& model, int count);

/// Resizes `inliers` to `count`, flags the inliers of the model's current candidate and returns their number.
int markInliers(const RansacModel& model, int count, std::vector<bool>& inliers);

/// The indices to refit a model on, ascending: all inliers, or about 50 drawn at random when there are more.
[[nodiscard]] std::vector<int> refitSample(const std::vector<bool>& inliers);

}  // namespace kelm
