/*
 * Plants a camera pose, observes target points under it and checks that the calculator finds the
 * pose again, or reports 0 inliers where it must refuse. `estimate` lends the points to the
 * calculator for a single run: the count is returned, the flags stay in `inliers` and the pose in
 * `calculator`. Settings such as the prior and the limits persist between runs within a test, so
 * the order of calls matters. `estimateCode` therefore sets its own error limit and prior each
 * time.
 */
#include "pose/calculators/CameraPoseCalculator.h"

#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

#include <gmock/gmock.h>

#include "support/PoseScenes.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;
using test::makePoseScene;
using test::maxReprojectionError;
using test::observe;
using test::plantedPose;
using test::targetCorners;
using test::targetDepth;
using Correspondences = std::vector<PointCorrespondence>;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kFocalLength = 640;

const Matrix4x4 kPose = plantedPose({.depth = 2.5f, .roll = 0.4f, .tilt = 0.5f, .tiltDirection = 1});

class CameraPoseCalculatorTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so with the seed set here the random sequence
    // does not depend on the tests run before.
    void SetUp() override { std::srand(1); }

    int estimate(const Correspondences& correspondences, std::span<const int32_t> quality = {},
                 PoseSearchMethod method = PoseSearchMethod::Automatic) {
        calculator.setCorrespondences(&correspondences);
        const int count = calculator.computePose(inliers, quality, method);
        // Callers pass temporaries, so the pointer must not outlast this call.
        calculator.setCorrespondences(nullptr);
        return count;
    }

    /// As for the corners of a decoded barcode.
    int estimateCode(const Correspondences& corners) {
        // The limit is squared: 0.1 in ray units, or 64 pixels at a focal length of 640.
        calculator.setMaxReprojectionError2(0.01f);
        calculator.setPose(Matrix4x4::identity());
        return estimate(corners);
    }

    /// How many pixels the pose of a code, found from its corners rounded to pixels, is off at the worst corner.
    float pixelErrorOfCode(const test::TargetView& view, float height = 1) {
        Correspondences corners = observe(plantedPose(view), targetCorners(height));
        test::roundToPixels(corners, kFocalLength);
        EXPECT_EQ(estimateCode(corners), 4);
        return kFocalLength * maxReprojectionError(calculator.getPose(), corners);
    }

    CameraPoseCalculator calculator;
    std::vector<bool> inliers;
};

TEST_F(CameraPoseCalculatorTest, RecoversThePoseAndItsInliersByEveryMethod) {
    using enum PoseSearchMethod;
    const struct {
        PoseSearchMethod method;
        int count;
        int outliers;
    } kCases[] = {{Exhaustive, 9, 3},  {FitAll, 12, 0}, {Msac, 40, 12}, {Prosac, 40, 12}, {ProsacWithStopping, 150, 45},
                  {Automatic, 200, 80}};
    for (const auto& [method, count, outliers] : kCases) {
        for (const float relief : {0.0f, 0.3f}) {
            SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << ", relief " << relief);
            const test::PoseScene scene =
                makePoseScene(kPose, {.count = count, .outliers = outliers, .relief = relief});
            EXPECT_EQ(estimate(scene.correspondences, scene.quality, method), scene.inlierCount);
            EXPECT_EQ(inliers, scene.inliers);
            EXPECT_THAT(calculator.getPose(), IsNear(kPose, 1e-3));
        }
    }
}

TEST_F(CameraPoseCalculatorTest, AveragesOutNoise) {
    const test::PoseScene scene = makePoseScene(kPose, {.count = 60, .outliers = 10, .relief = 0.3f, .noise = 0.002f});
    EXPECT_EQ(estimate(scene.correspondences), 50);
    EXPECT_LT(test::angleBetween(calculator.getPose().upper3x3(), kPose.upper3x3()), 0.01);
}

TEST_F(CameraPoseCalculatorTest, SamplesPairsWhenADirectionIsKnown) {
    // The model's z axis appears in the camera as the third column of the rotation, so these two
    // directions fit the planted pose. With them two points determine the pose, which otherwise
    // takes at least three.
    calculator.setReferenceDirections({0, 0, 1}, kPose.upper3x3().column(2));
    calculator.setUseReferenceDirections(true);
    for (const auto& [count, outliers] : {std::pair{2, 0}, {30, 12}}) {
        const test::PoseScene scene = makePoseScene(kPose, {.count = count, .outliers = outliers});
        EXPECT_EQ(estimate(scene.correspondences), scene.inlierCount);
        EXPECT_THAT(calculator.getPose(), IsNear(kPose, 1e-3));
    }
}

TEST_F(CameraPoseCalculatorTest, LocatesUprightCodes) {
    test::TestRandom random;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const test::TargetView view{random.uniform(1.8f, 6), random.uniform(-0.5f, 0.5f), random.uniform(0, 0.6f),
                                    random.uniform(0, 2 * kPi)};
        const Matrix4x4 truth = plantedPose(view);
        ASSERT_EQ(estimateCode(observe(truth, targetCorners())), 4);
        EXPECT_THAT(calculator.getPose().upper3x3(), IsNear(truth.upper3x3(), 1e-4));
        EXPECT_NEAR(targetDepth(calculator.getPose()) / view.depth, 1, 1e-4);

        // This runs a new estimate from rounded corners and replaces the pose, so the depth
        // checked next is the less exact one and gets a wider tolerance, 1% instead of 0.01%.
        EXPECT_LT(pixelErrorOfCode(view), 1);
        EXPECT_NEAR(targetDepth(calculator.getPose()) / view.depth, 1, 0.01);
    }
}

TEST_F(CameraPoseCalculatorTest, LocatesHeadOnCodesAtEveryQuarterTurn) {
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int pixels = 42; pixels <= 460; pixels += 22) {
            SCOPED_TRACE(testing::Message() << pixels << " pixels, " << quarter << " quarter turns");
            // A code one unit wide seen head-on spans focal length / depth pixels, so 42 pixels
            // put it at depth 15.2 and 460 pixels at 1.39.
            const float depth = kFocalLength / static_cast<float>(pixels);
            const float roll = static_cast<float>(quarter) * kPi / 2;
            EXPECT_LT(pixelErrorOfCode({.depth = depth, .roll = roll}), 1);
            EXPECT_LT(pixelErrorOfCode({.depth = depth, .roll = roll, .offset = {0.07f, -0.03f}}), 1);
        }
    }
}

TEST_F(CameraPoseCalculatorTest, LocatesSmallAndNarrowCodesAtAnyRollAndTilt) {
    // Rounding moves a corner by up to 0.71 pixels, so the true pose is that far from the rounded corners. Upside down
    // and tilted, the search stops at the mirror image of that pose, which costs hundreds of times more; half of the
    // views are within 17 degrees of upside down.
    test::TestRandom random;
    for (int i = 0; i < 200; ++i) {
        // The remainder by 4 picks the roll and the remainder by 2 the height, so both heights
        // occur with both kinds of roll.
        const float roll = i % 4 < 2 ? random.uniform(kPi - 0.3f, kPi + 0.3f) : random.uniform(-kPi, kPi);
        const test::TargetView view{random.uniform(1.5f, 25), roll, random.uniform(0.2f, 0.7f),
                                    random.uniform(0, 2 * kPi)};
        EXPECT_LT(pixelErrorOfCode(view, i % 2 == 0 ? 1 : 0.3f), 1) << i;
    }
}

TEST_F(CameraPoseCalculatorTest, KeepsItsPriorAcrossEstimates) {
    const Matrix4x4 prior = plantedPose({.depth = 2});
    calculator.setPose(prior);
    ASSERT_EQ(estimate(observe(plantedPose({.depth = 3, .roll = kPi}), targetCorners())), 4);
    // A run without points finds nothing, and the pose is then the prior again rather than the
    // result of the run before.
    EXPECT_EQ(estimate({}), 0);
    EXPECT_THAT(calculator.getPose(), HasElementsOf(prior));
}

TEST_F(CameraPoseCalculatorTest, BoundsTheMoveFromThePrior) {
    const Correspondences corners = observe(plantedPose({.depth = 3}), targetCorners());
    calculator.setMaxTranslation(1.9f);
    EXPECT_EQ(estimate(corners), 0);
    calculator.setMaxTranslation(2.1f);
    EXPECT_EQ(estimate(corners), 4);
}

TEST_F(CameraPoseCalculatorTest, FindsNoPoseForDegenerateCorners) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Each case spoils exact corners in one way. Swapping two opposite rays reverses the order
    // around the code, as a mirror would; a shift by 3 is far beyond the limit of 0.1; infinity
    // and NaN must end in a count of 0 as well.
    const struct {
        const char* name;
        void (*spoil)(Correspondences&);
    } kCases[] = {
        {"too few", [](Correspondences& c) { c.resize(2); }},
        {"mirrored", [](Correspondences& c) { std::swap(c[0].ray, c[2].ray); }},
        {"collapsed", [](Correspondences& c) { c[1].ray = c[2].ray = c[3].ray = c[0].ray; }},
        {"one astray", [](Correspondences& c) { c[2].ray.x += 3; }},
        {"infinite", [](Correspondences& c) { c[1].ray.x = kInfinity; }},
        {"NaN", [](Correspondences& c) { c[3].model.y = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& [name, spoil] : kCases) {
        Correspondences corners = observe(kPose, targetCorners());
        spoil(corners);
        EXPECT_EQ(estimateCode(corners), 0) << name;
    }
    // `estimate` has cleared the pointer, so this runs with no correspondences set.
    EXPECT_EQ(calculator.computePose(inliers), 0);
}

// Negating the model's x axis makes the determinant -1. As prior this pose matches the points
// exactly, so the flags are all true, yet the count is 0: a perfect fit does not excuse a pose
// that no camera can have.
TEST_F(CameraPoseCalculatorTest, RefusesAReflectionThatFitsEveryPoint) {
    const Matrix4x4 reflection = kPose * Matrix4x4::diagonal({-1, 1, 1, 1});
    calculator.setPose(reflection);
    EXPECT_EQ(estimate(observe(reflection, targetCorners())), 0);
    EXPECT_THAT(inliers, testing::ElementsAre(true, true, true, true));
}

TEST_F(CameraPoseCalculatorTest, MeasuresNearPointsInTheModel) {
    calculator.setPose({test::referenceRotation({0, 0, 1}, 1), {0, 0, -0.5f}});
    const Vector3D ray(0.3f, 0.4f, 1);
    // The point is at depth 4 and projects to the centre, so the squared error is 0.3² + 0.4² =
    // 0.25.
    EXPECT_FLOAT_EQ(calculator.reprojectionError2({{0, 0, 4.5f}, ray}), 0.25f);
    // At depth 0.5 the same offset is scaled by the depth: 0.25 * 0.5² = 0.0625.
    EXPECT_FLOAT_EQ(calculator.reprojectionError2({{0, 0, 1}, ray}), 0.0625f);
    // Depth -0.5 is behind the camera, which costs the largest float instead of a distance.
    EXPECT_EQ(calculator.reprojectionError2({{0, 0, 0}, ray}), std::numeric_limits<float>::max());
}

TEST_F(CameraPoseCalculatorTest, ForgetsAuxiliaryRecordsOfAnotherLength) {
    const Correspondences corners = observe(kPose, targetCorners());
    for (const size_t length : {4u, 3u}) {
        const std::vector<FeatureScaleAngle> records(length);
        calculator.setAuxiliaryRecords(&records);
        EXPECT_EQ(estimate(corners), 4);
        EXPECT_EQ(calculator.auxiliaryRecords(), length == 4 ? &records : nullptr);
    }
}

TEST_F(CameraPoseCalculatorTest, DescribesItsSettings) {
    // A `maxTranslation2` of 0 sets no bound: other tests find moved targets with this default.
    EXPECT_EQ(calculator.describe(),
              "CameraPoseCalculator, maxReprojectionError2 = 0.0002, maxTranslation2 = 0, maxTrials = 10000000");
}

}  // namespace
}  // namespace kelm
