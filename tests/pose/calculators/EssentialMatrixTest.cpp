/*
 * Checks the two-view geometry helpers and the EssentialMatrix calculator on motions known
 * beforehand. Scene points are observed after the motion and both sides are reduced to rays, so
 * depth is lost and has to come back through triangulation. The geometry tests build, decompose
 * and correct single matrices; the calculator tests then go from ray pairs to an essential matrix
 * and on to the one pose that has the scene in front. Results are compared with a translation of
 * length 1, as ray pairs do not reveal its length.
 */
#include "pose/calculators/EssentialMatrix.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pose/geometry/EpipolarGeometry.h"
#include "pose/views/PlanarPose.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

// The translation has length 1, since 0.64 + 0.2304 + 0.1296 = 1, so a recovered unit translation
// can be compared with it directly.
const Matrix4x4 kMotion(referenceRotation({1, 2, 0.5f}, 0.2), {0.8f, -0.48f, 0.36f});

/// At depths from 2 to 6.
std::vector<Vector3D> scenePoints(int count) {
    TestRandom random;
    std::vector<Vector3D> points = targetPoints(random, count);
    for (Vector3D& point : points) point *= random.uniform(2, 6);
    return points;
}

std::vector<PointCorrespondence> rayPairs(const Matrix4x4& motion, const std::vector<Vector3D>& points) {
    std::vector<PointCorrespondence> pairs = observe(motion, points);
    // Dividing by z discards the depth and leaves the ray of the first view; a z of 0 must not
    // occur here.
    for (PointCorrespondence& pair : pairs) pair.model /= pair.model.z;
    return pairs;
}

Matrix3x3 essentialOf(const Matrix4x4& motion) {
    return Matrix3x3::skew(motion.translation()) * motion.upper3x3();
}

TEST(EpipolarGeometry, TriangulatesTheScenePoint) {
    for (const Vector3D& point : scenePoints(10)) {
        EXPECT_THAT(triangulateCorrespondence(rayPairs(kMotion, {point})[0], kMotion).toVector3D(),
                    IsNear(point, 1e-4));
    }
}

TEST(EpipolarGeometry, BuildsTheEssentialMatrixOfADirection) {
    EXPECT_THAT(essentialFromPose({kMotion.upper3x3(), kMotion.translation() * 5.0f}).value(),
                IsNear(essentialOf(kMotion), 1e-6));
    // A translation this short counts as having no direction, so no matrix is returned.
    EXPECT_FALSE(essentialFromPose({kMotion.upper3x3(), {0, 0.0009f, 0}}));
}

TEST(EpipolarGeometry, DecomposesIntoRotationsWhicheverRowsAreDependent) {
    TestRandom random;
    // A translation along one axis makes the corresponding row of the essential matrix zero, while
    // (1, 1, 1) leaves no zero row. The direction is brought to length 1 below so that the
    // singular values are 1, 1 and 0.
    for (const Vector3D& direction : {Vector3D(1, 0, 0), Vector3D(0, 1, 0), Vector3D(0, 0, 1), Vector3D(1, 1, 1)}) {
        for (int i = 0; i < 100; ++i) {
            const Matrix3x3 essential = essentialOf({randomRotation(random), direction / direction.length()});
            const auto [u, v] = decomposeEssential(essential);
            ASSERT_THAT(u * Matrix3x3::diagonal({1, 1, 0}) * v.transpose(), IsNear(essential, 1e-5));
            for (const Matrix3x3& factor : {u, v}) {
                ASSERT_THAT(factor * factor.transpose(), IsNear(Matrix3x3::identity(), 1e-5));
                ASSERT_GT(factor.determinant(), 0);
            }
        }
    }
}

TEST(EpipolarGeometry, DropsTheSmallestSingularValue) {
    const Matrix3x3 u = referenceRotation({1, 0, 2}, 1);
    const Matrix3x3 v = referenceRotation({0, 3, 1}, 2);
    Matrix3x3 m = u * Matrix3x3::diagonal({3, 2, 0.5f}) * v.transpose();
    // The call changes `m` in place, which the next check relies on, and returns the direction it
    // removed. The sign of that direction is arbitrary, hence the absolute value.
    EXPECT_NEAR(std::abs(enforceRankTwo(m).dot(v.column(2))), 1, 1e-5);
    EXPECT_THAT(m, IsNear(u * Matrix3x3::diagonal({3, 2, 0}) * v.transpose(), 1e-5));
}

TEST(EssentialMatrix, PicksThePoseThatHasTheSceneInFront) {
    TestRandom random;
    for (int i = 0; i < 20; ++i) {
        const Matrix3x3 rotation = randomRotation(random, 0.3);
        const Matrix4x4 motion(rotation, randomDirection(random));
        const auto pairs = rayPairs(motion, scenePoints(50));
        Matrix3x3 essential;
        Matrix4x4 pose;
        ASSERT_TRUE(essentialFromCorrespondences(pairs, essential, pose)) << i;
        EXPECT_THAT(pose, IsNear(motion, 1e-2));
        EXPECT_THAT(essential, testing::AnyOf(IsNear(essentialOf(motion), 1e-2), IsNear(-essentialOf(motion), 1e-2)));

        // The reversed translation has the same essential matrix, but for its sign.
        EssentialMatrix calculator;
        calculator.setPose({rotation, -motion.translation()});
        // A single pair settles the sign of the translation, because its point must lie in front
        // of both views.
        ASSERT_TRUE(calculator.poseFromEssential(pairs[0]));
        EXPECT_THAT(calculator.getPose(), IsNear(motion, 1e-5));
    }
}

TEST(EssentialMatrix, FitsARotationToNoisyRays) {
    // About a pixel of noise at a focal length of 1000 pixels.
    constexpr float kNoise = 0.001f;
    TestRandom random(5);
    int fitted = 0;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const Matrix4x4 motion(randomRotation(random, 0.3), randomDirection(random));
        auto pairs = rayPairs(motion, scenePoints(50));
        for (PointCorrespondence& pair : pairs) {
            pair.model += Vector3D(random.normal(0, kNoise), random.normal(0, kNoise), 0);
            pair.ray += Vector3D(random.normal(0, kNoise), random.normal(0, kNoise), 0);
        }
        Matrix3x3 essential;
        Matrix4x4 pose;
        // The linear estimate may be refused as too far from an essential matrix, but never give a false rotation.
        if (essentialFromCorrespondences(pairs, essential, pose)) {
            ++fitted;
            EXPECT_NEAR(pose.upper3x3().determinant(), 1, 1e-5);
        }

        std::srand(1);
        EssentialMatrix calculator;
        calculator.setPose(Matrix4x4::identity());
        calculator.setCorrespondences(&pairs);
        std::vector<bool> inliers;
        EXPECT_GT(calculator.computePose(inliers), 25);
        EXPECT_LT(angleBetween(calculator.getPose().upper3x3(), motion.upper3x3()), 0.02);
    }
    EXPECT_GT(fitted, 90);
}

TEST(EssentialMatrix, RecoversAPlantedMotionAmongOutliersFromAnyPrior) {
    auto pairs = rayPairs(kMotion, scenePoints(50));
    std::vector<bool> planted(pairs.size(), true);
    // Spoiling each fifth of the 50 pairs leaves 40. The index alternates between even and odd, so
    // the shifts go to both sides of the epipolar line.
    for (size_t i = 0; i < pairs.size(); i += 5) {
        // Across the epipolar line: a shift along it only changes the depth.
        pairs[i].ray += Vector3D((essentialOf(kMotion) * pairs[i].model).xy(), 0) * (i % 2 == 0 ? 0.4f : -0.6f);
        planted[i] = false;
    }
    // Neither prior defines an essential matrix: the identity has no translation, and the zero
    // matrix has no rotation either.
    for (const Matrix4x4& prior : {Matrix4x4::identity(), Matrix4x4::zero()}) {
        std::srand(1);
        EssentialMatrix calculator;
        calculator.setPose(prior);
        calculator.setCorrespondences(&pairs);
        std::vector<bool> inliers;
        EXPECT_EQ(calculator.computePose(inliers), 40);
        EXPECT_EQ(inliers, planted);
        EXPECT_THAT(calculator.getPose(), IsNear(kMotion, 1e-2));
    }
}

TEST(EssentialMatrix, RefusesSamplesThatDetermineNoPose) {
    std::vector<Vector3D> halfBehind = scenePoints(8);
    // With four of eight points behind the camera the fit is refused; turning one back further
    // down makes it five to three, which is enough.
    for (int i = 0; i < 4; ++i) halfBehind[i] = -halfBehind[i];
    const std::vector<Vector3D> coincident(8, {0, 0, 2});
    EssentialMatrix calculator;
    for (const auto& points : {scenePoints(7), coincident, halfBehind}) {
        EXPECT_FALSE(calculator.fitAll(rayPairs(kMotion, points)));
    }
    // `halfBehind` must stay last in the list above, because this reads the matrix it left: one of
    // rank two, stored before the refusal.
    EXPECT_NEAR(calculator.essential().determinant(), 0, 1e-5) << "only the vote refuses the last sample";
    // `fitAll` was given temporaries, so the calculator must not go on pointing at them.
    EXPECT_EQ(calculator.correspondences(), nullptr);

    halfBehind[0] = -halfBehind[0];
    ASSERT_TRUE(calculator.fitAll(rayPairs(kMotion, halfBehind)));
    EXPECT_THAT(calculator.getPose(), IsNear(kMotion, 1e-2));
}

TEST(EssentialMatrix, MeasuresTheSampsonDistanceOfPointsInFront) {
    const std::vector<PointCorrespondence> pairs = {{{0, 0, 1}, {0.5f, 0.02f, 1}}, {{0, 0, 1}, {-0.5f, 0, 1}}};
    EssentialMatrix calculator;
    calculator.setPose({Matrix3x3::identity(), {1, 0, 0}});
    calculator.setCorrespondences(&pairs);
    // The ray misses the epipolar line y = 0 by 0.02. The Sampson distance divides the square of
    // that by the summed squares of both line normals, 1 + 1.
    EXPECT_NEAR(calculator.residual(0), 0.02 * 0.02 / 2, 1e-9);
    // This ray is on the line, but x = -0.5 puts the point at depth -2, behind the view, so it
    // gets a fixed residual.
    EXPECT_EQ(calculator.residual(1), 0.002f);
}

TEST(EssentialMatrix, ScalesTheTranslationToTheAverageDepth) {
    const auto pairs = rayPairs(kMotion, {{1, 0, 3}, {0, 1, 5}, {0, 0, 9}, {0, 0, -2}, {0, 0, 2000}});
    EssentialMatrix calculator;
    calculator.setPose(kMotion);
    calculator.setCorrespondences(&pairs);
    calculator.setAverageDepth(2);
    EXPECT_EQ(calculator.meanInlierDepth({}), 2);
    // The flagged depths are 3, 5, -2 and 2000. The negative and the very far one are left out, so
    // the mean is 4 and the translation is scaled by 2 / 4.
    ASSERT_TRUE(calculator.refine({true, true, false, true, true}));
    EXPECT_THAT(calculator.getPose().translation(), IsNear(kMotion.translation() / 2.0f, 1e-5));
}

TEST(EssentialMatrix, ReplacesAPriorWithoutTranslationAndSavesIt) {
    EssentialMatrix calculator;
    calculator.setPose(Matrix4x4::identity());
    // Restoring at once shows that `setPose` also saves the prior, after giving it the translation
    // (0, 0, 1).
    calculator.restoreBest();
    EXPECT_EQ(calculator.getPose(), Matrix4x4(Matrix3x3::identity(), {0, 0, 1}));
    EXPECT_EQ(calculator.essential(), Matrix3x3::skew({0, 0, 1}));

    calculator.setPose(Matrix4x4::zero());
    // The pose is kept as given, while the essential matrix is built from the direction (1, 1, 1)
    // / √3.
    EXPECT_EQ(calculator.getPose(), Matrix4x4::zero());
    EXPECT_THAT(calculator.essential(), IsNear(Matrix3x3::skew({0.57735f, 0.57735f, 0.57735f}), 1e-5));
}

TEST(EssentialMatrix, DescribesItself) {
    EXPECT_THAT(EssentialMatrix().describe(), testing::EndsWith("10000000, EssentialMatrix"));
}

}  // namespace
}  // namespace kelm
