/*
 * Searches for a pose by hypothesis and count: random triples each give a candidate, and the
 * candidate replaces the pose only if more correspondences agree with it. The incoming pose is
 * counted first and so competes on equal terms. Each improvement also shortens the search, because
 * the number of trials is derived from the best inlier ratio so far.
 */
#include "pose/solvers/RansacThreePointPose.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Saturate.h"
#include "pose/robust/Sampling.h"
#include "pose/solvers/ThreePointPose.h"

namespace kelm {
namespace {

constexpr int kMaxTrials = 10000;

int countInliers(std::span<const PointCorrespondence> correspondences, const Matrix4x4& pose) {
    constexpr float kMaxError2 = 0.001f;
    // Compares in the plane z = 1, so rays must be scaled to z = 1. A point with z = 0 gives an
    // infinite or NaN error, which fails the comparison and is not counted.
    const auto isInlier = [&pose](const PointCorrespondence& c) {
        const Vector3D point = pose.transformPoint(c.model);
        return (point / point.z - c.ray).squaredLength() < kMaxError2;
    };
    return static_cast<int>(std::count_if(correspondences.begin(), correspondences.end(), isInlier));
}

/// How many trials draw three inliers with 99 % confidence.
int trialsNeeded(float inlierRatio) {
    constexpr double kLogOnePercent = -4.605170185988091;
    // A triple is all inliers with chance ratio³. For a ratio of 0.5 that is 0.125, so ln 0.875 ≈
    // -0.1335 and about 34 trials result. A ratio of 1 gives -∞ and hence 0 trials.
    const float logMissChance = std::log(1.0f - std::pow(inlierRatio, 3.0f));
    // With a ratio at or near 0 the logarithm is 0 or almost so, and the division below would be
    // by zero or explode.
    if (logMissChance > -1e-9f) return kMaxTrials;
    return std::min(saturateCast<int>(kLogOnePercent / logMissChance), kMaxTrials);
}

}  // namespace

bool solvePoseThreePointsBest(const PointCorrespondence& c0, const PointCorrespondence& c1,
                              const PointCorrespondence& c2, Matrix4x4& pose, float maxTranslation2) {
    PoseSolutions solutions;
    solutions[0] = pose;
    if (solvePoseThreePoints(c0, c1, c2, solutions, maxTranslation2) == 0) return false;
    pose = solutions[0];
    return true;
}

bool solvePoseRansacThreePoints(std::span<const PointCorrespondence> correspondences, Matrix4x4& pose,
                                float maxTranslation2) {
    const auto count = static_cast<int>(correspondences.size());
    if (count < 3) return false;

    // The copy keeps the prior the same for all trials, although `pose` changes during the loop.
    const Matrix4x4 start = pose;
    int mostInliers = countInliers(correspondences, start);
    int trialLimit = trialsNeeded(ratioOf(mostInliers, count));
    for (int trial = 1; trial < trialLimit; ++trial) {
        std::array<int, 3> sample{};
        drawDistinct(sample, count);
        Matrix4x4 hypothesis = start;
        if (!solvePoseThreePointsBest(correspondences[sample[0]], correspondences[sample[1]],
                                      correspondences[sample[2]], hypothesis, maxTranslation2)) {
            // A triple without a solution still uses up a trial, so the loop ends even if none can
            // be solved.
            continue;
        }
        // The strict comparison keeps the earlier pose on a tie, and means that the trial limit
        // can only fall.
        if (const int inliers = countInliers(correspondences, hypothesis); inliers > mostInliers) {
            pose = hypothesis;
            mostInliers = inliers;
            trialLimit = trialsNeeded(ratioOf(inliers, count));
        }
    }
    return true;
}

}  // namespace kelm
