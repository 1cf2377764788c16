/*
 * Checks an iterative pose refinement that sorts observations into inliers and outliers while it
 * works. Scenes with a planted truth are turned into observations, the refinement updates the pose
 * and the inlier flags in place, and its summary of count and rms is compared with what the scene
 * dictates.
 */
#include "pose/solvers/RobustPoseRefinement.h"

#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

const Matrix4x4 kTruth = plantedPose({.depth = 2, .roll = 0.4f, .tilt = 0.3f});
const Matrix4x4 kStart = plantedPose({.depth = 2.1f, .roll = 0.45f, .tilt = 0.35f, .offset = {0.01f, 0}});
// A squared distance in the image plane, which corresponds to a residual of about 0.055.
constexpr float kMinThreshold2 = 0.003f;

std::vector<PoseObservation> observationsOf(const PoseScene& scene) {
    std::vector<PoseObservation> observations;
    // Only the first two components are kept, so the rays must have third component 1 for these to
    // be image positions.
    for (const PointCorrespondence& c : scene.correspondences) observations.push_back({c.model, c.ray.xy()});
    return observations;
}

TEST(RobustPoseRefinement, FlagsTheOutliersAndConvergesOnTheRest) {
    const PoseScene scene = makePoseScene(kTruth, {.count = 60, .outliers = 15, .relief = 0.4f, .noise = 5e-4f});
    std::vector<PoseObservation> observations = observationsOf(scene);
    Matrix4x4 pose = kStart;
    const RobustRefinement result = refinePoseRobust(observations, pose, 30, kMinThreshold2);

    EXPECT_EQ(result.inlierCount, 45);
    EXPECT_THAT(pose, IsNear(kTruth, 3e-3));
    float sum = 0;
    for (size_t i = 0; i < observations.size(); ++i) {
        const auto& [model, ray] = scene.correspondences[i];
        EXPECT_EQ(observations[i].isInlier, scene.inliers[i]);
        if (scene.inliers[i]) sum += (projectedRay(pose, model) - ray).squaredLength();
    }
    // The mean runs over points, not over coordinates: the divisor is 45, not 90, and outliers
    // contribute nothing.
    EXPECT_NEAR(result.rms, std::sqrt(sum / 45), 1e-6);
}

TEST(RobustPoseRefinement, TakesAResidualThatIsNotFiniteForAnOutlier) {
    // With 25 of 45 spoiled, bad values are in the majority, so a median over the whole list would
    // land on one of them. The remaining 20 must still carry the pose to the truth.
    for (const int spoiled : {1, 25}) {
        std::vector<PoseObservation> observations =
            observationsOf(makePoseScene(kTruth, {.count = 45, .relief = 0.4f}));
        for (int i = 0; i < spoiled; ++i) observations[i].image.x = std::numeric_limits<float>::quiet_NaN();
        Matrix4x4 pose = kStart;
        EXPECT_EQ(refinePoseRobust(observations, pose, 60, kMinThreshold2).inlierCount, 45 - spoiled);
        EXPECT_THAT(pose, IsNear(kTruth, 1e-3));
    }
}

// The residual is 0.25, so its square is 0.0625. Scaled by 2, the first one becomes 0.25, exactly
// the threshold, and is already out, leaving eight.
TEST(RobustPoseRefinement, ScalesTheResidualsAndCutsOffAtTheThreshold) {
    std::vector<PoseObservation> observations(9, {{0, 0, 1}, {0.25f, 0}});
    observations[0].scale = 2;
    Matrix4x4 pose;
    const RobustRefinement result = refinePoseRobust(observations, pose, 1, 0.25f);
    EXPECT_EQ(result.inlierCount, 8);
    // The single step moves the pose, yet the rms is still the full 0.25, so it describes the
    // residuals measured before that step.
    EXPECT_EQ(result.rms, 0.25f);

    // With weights (1 - 1/4)², x and the turn about y share b = 1.125 against H = 25 + 2 · 4.5.
    EXPECT_NEAR(pose(0, 2), std::sin(1.125 / 34), 1e-5);
}

// Seven observations are too few to refine, while the eight inliers of the test above suffice.
// With 0 iterations all seven are still reported as inliers; with 5 the count is 0.
TEST(RobustPoseRefinement, KeepsThePoseWithoutIterationsOrSupport) {
    const std::vector<PoseObservation> seven = observationsOf(makePoseScene(kTruth, {.count = 7}));
    std::vector<PoseObservation> onePoint(12, {{0, 0, 1}, {0, 0}});
    for (int i = 0; i < 12; ++i) onePoint[i].image.y = 0.01f * static_cast<float>(i);

    struct Case {
        std::vector<PoseObservation> observations;
        int iterations;
        float minThreshold2;
        int inlierCount;
    };
    // Each case is copied because the refinement writes its flags into the observations and the
    // elements of the list are const.
    for (Case c : {Case{seven, 0, 1, 7}, Case{seven, 5, 1, 0}, Case{{}, 5, 1, 0}, Case{onePoint, 5, 0, 0}}) {
        Matrix4x4 pose;
        const RobustRefinement result = refinePoseRobust(c.observations, pose, c.iterations, c.minThreshold2);
        EXPECT_EQ(result.inlierCount, c.inlierCount);
        EXPECT_EQ(result.rms, 0);
        EXPECT_THAT(pose, HasElementsOf(Matrix4x4()));
    }
}

}  // namespace
}  // namespace kelm
