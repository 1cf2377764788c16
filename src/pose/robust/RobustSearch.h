#pragma once

#include <cstdint>
#include <span>

#include "pose/robust/RansacModel.h"

/// Searches for the model that most of `count` correspondences agree with.
///
/// Each search first scores the model's current candidate as it is, so there must be one. It ends with its best
/// hypothesis current, or with whatever the model last saved if it accepted none, and is true when that hypothesis has
/// more inliers than a sample has correspondences. A sample size outside 1 to 9 or above `count` gives false at once,
/// with the model untouched.
///
/// `quality` ranks the correspondences, one value for each and the smallest first. Samples are drawn from `rand()`.
namespace kelm {

enum class PoseSearchMethod : int32_t {
    Exhaustive = 0,
    FitAll = 1,  ///< No search: one fit to every correspondence.
    Msac = 2,
    Prosac = 3,  ///< Also serves every value that has no name.
    ProsacWithStopping = 4,
    Automatic = 5,  ///< Exhaustive up to 9 correspondences, PROSAC from 60 if they are ranked, otherwise MSAC.
};

/// How many trials draw a sample without outliers with 99 % confidence; at most the model's limit.
[[nodiscard]] uint32_t ransacTrialCount(const RansacModel& model, float inlierRatio);

/// Tries every sample, in colexicographic order, for the lowest truncated cost. Stops at the first improvement that
/// makes all correspondences inliers, and does not save that one.
[[nodiscard]] bool exhaustiveSearch(RansacModel& model, int count);

/// Tries random samples for the lowest truncated cost.
[[nodiscard]] bool msacSearch(RansacModel& model, int count);

/// Tries samples from a growing set of the best-ranked correspondences for the most inliers, then the lowest cost. A
/// quality value q above 10⁶ multiplies its residual by √(q / 10⁶). False unless all correspondences are ranked.
[[nodiscard]] bool prosacSearch(RansacModel& model, int count, std::span<const int32_t> quality);

/// Samples like `prosacSearch` for the most inliers, and ends early once the best-ranked correspondences hold more of
/// them than chance explains.
[[nodiscard]] bool prosacSearchWithStopping(RansacModel& model, int count, std::span<const int32_t> quality);

/// Fits the model to all correspondences at once.
[[nodiscard]] bool fitToAll(RansacModel& model, int count);

/// Runs the search that `method` names. Correspondences that make up exactly one sample are simply fitted.
[[nodiscard]] bool robustSearch(RansacModel& model, int count, std::span<const int32_t> quality,
                                PoseSearchMethod method);

}  // namespace kelm
