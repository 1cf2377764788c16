/*
 * Checks the affine and similarity calculators against maps chosen beforehand. A typical test
 * pushes model points through a 3x3 map to get exact correspondences, spoils some if needed, and
 * compares the recovered matrix, pose or residual with what the map implies. Calculators are given
 * pointers to correspondences and feature records, so those vectors must live as long as they are
 * in use. SimilarityTransformation is also driven through an AffineHomography pointer, which lets
 * two tests run the same steps on both and compare where the results differ.
 */
#include "pose/calculators/AffineHomography.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "math/geometry/Angles.h"
#include "pose/calculators/SimilarityTransformation.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;
using Algorithm = SimilarityTransformation::Algorithm;

Matrix3x3 affine(const Vector3D& firstRow, const Vector3D& secondRow) {
    return Matrix3x3::fromRows(firstRow, secondRow, {0, 0, 1});
}

// Turns by `angle` radians and enlarges by `scale`, then shifts. The upper 2x2 determinant is a² +
// b² = scale², so the map is never a mirror image.
Matrix3x3 similarity(float scale, float angle, const Vector2D& shift = {}) {
    const float a = scale * std::cos(angle);
    const float b = scale * std::sin(angle);
    return affine({a, -b, shift.x}, {b, a, shift.y});
}

// The ray is the plain product, without a division by z. That is enough because the maps used here
// have (0, 0, 1) as last row, which keeps z = 1 for points that start with it.
std::vector<PointCorrespondence> mappedBy(const Matrix3x3& map, const std::vector<Vector3D>& points = targetCorners()) {
    std::vector<PointCorrespondence> correspondences;
    for (const Vector3D& point : points) correspondences.push_back({point, map * point});
    return correspondences;
}

/// Runs `computePose` on 30 points under `map`, 9 of them outliers, and expects exactly the others as inliers.
void expectPlantedInliers(AffineHomography& calculator, const Matrix3x3& map) {
    TestRandom random;
    std::vector<PointCorrespondence> correspondences = mappedBy(map, targetPoints(random, 30));
    const std::vector<bool> planted = plantOutliers(random, correspondences, 9);
    std::srand(1);
    calculator.setCorrespondences(&correspondences);
    std::vector<bool> inliers;
    EXPECT_EQ(calculator.computePose(inliers), 21);
    EXPECT_EQ(inliers, planted);
    // The calculator belongs to the caller and outlives the local vector, so it must not keep the
    // pointer.
    calculator.setCorrespondences(nullptr);
}

TEST(AffineHomography, RecoversAPlantedMapAmongOutliers) {
    for (const Matrix3x3& map :
         {affine({1.2f, 0.3f, 0.1f}, {-0.2f, 1.1f, -0.2f}), affine({0.5f, 0, 0}, {0.1f, 0.7f, 0})}) {
        AffineHomography calculator(0);
        expectPlantedInliers(calculator, map);
        EXPECT_THAT(calculator.homography(), IsNear(map, 1e-4));
        EXPECT_NEAR(calculator.getPose().upper3x3().determinant(), 1, 1e-4);
    }
}

TEST(AffineHomography, EndsWithItsFitToEveryInlierOfAFewNoisyPoints) {
    const Matrix3x3 map = affine({1.2f, 0.3f, 0.1f}, {-0.2f, 1.1f, -0.2f});
    TestRandom random;
    std::vector<PointCorrespondence> correspondences = mappedBy(map, targetPoints(random, 7));
    for (PointCorrespondence& c : correspondences)
        c.ray += Vector3D(random.normal(0, 0.01f), random.normal(0, 0.01f), 0);

    AffineHomography reference(0);
    reference.setCorrespondences(&correspondences);
    // A direct fit to all seven points gives the matrix the search has to end with. As the points
    // are noisy, stopping at the fit to a smaller sample would leave a different one.
    ASSERT_TRUE(reference.fit(std::array{0, 1, 2, 3, 4, 5, 6}));

    AffineHomography calculator(0);
    calculator.setCorrespondences(&correspondences);
    std::vector<bool> inliers;
    ASSERT_EQ(calculator.computePose(inliers), 7);
    EXPECT_THAT(calculator.homography(), IsNear(reference.homography(), 1e-6));
}

TEST(AffineHomography, RefusesMirroredAndCollinearSamplesAndKeepsItsModel) {
    const auto mirrored = mappedBy(affine({-1, 0, 0}, {0, 1, 0}));
    const auto collinear = mappedBy(similarity(2, 1), {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}});
    for (const auto* correspondences : {&mirrored, &collinear}) {
        AffineHomography calculator(0);
        calculator.setCorrespondences(correspondences);
        EXPECT_FALSE(calculator.fit(std::array{0, 1, 2}));
        EXPECT_FALSE(calculator.fit(std::array{0, 1, 2, 3}));
        EXPECT_EQ(calculator.homography(), Matrix3x3::identity());
    }
}

// On a unit square a shift by 0.6 leaves 0.4 of the area shared, and doubling the size leaves 1 of
// 4, hence 0.25. The limit is set 0.01 below and above the expected overlap; at 1.01 even the
// identity is refused.
TEST(AffineHomography, RefusesAMapThatOverlapsTooLittle) {
    const struct {
        Matrix3x3 map;
        float overlap;
    } cases[] = {{similarity(1, 0), 1}, {similarity(1, 0, {0.6f, 0}), 0.4f}, {similarity(2, 0), 0.25f}};
    for (const auto& [map, overlap] : cases) {
        const auto correspondences = mappedBy(map);
        for (const float margin : {-0.01f, 0.01f}) {
            AffineHomography calculator(overlap + margin);
            calculator.setCorrespondences(&correspondences);
            EXPECT_EQ(calculator.fit(std::array{0, 1, 2}), margin < 0) << overlap;
        }
    }
}

TEST(AffineHomography, StartsFromTheViewOfAPriorThatFacesThePlane) {
    const Matrix4x4 prior = plantedPose({.depth = 2, .roll = 0.3f, .offset = {0.1f, 0.2f}});
    AffineHomography calculator(0);
    calculator.setPose(prior);
    EXPECT_EQ(calculator.getPose(), prior);
    EXPECT_NEAR(calculator.scale(), 0.5, 1e-6);
    EXPECT_NEAR(calculator.angle(), 0.3, 1e-6);
    const auto corners = observe(prior, targetCorners());
    calculator.setCorrespondences(&corners);
    EXPECT_LT(calculator.residual(0), 1e-10);

    // A tilt of 2 radians is past a quarter turn, so the plane is seen from behind. The pose falls
    // back to the identity, while the homography stays that of the previous prior.
    calculator.setPose(plantedPose({.depth = 3, .tilt = 2}));
    EXPECT_EQ(calculator.getPose(), Matrix4x4::identity());
    EXPECT_THAT(calculator.homography(), IsNear(similarity(0.5f, 0.3f, {0.1f, 0.2f}), 1e-6));
}

TEST(AffineHomography, RestoresScaleAndAngleWithTheBestModel) {
    // Below scale 1 the residual is taken through the inverse, which must be that of the model just set.
    const auto exact = mappedBy(similarity(0.5f, 1));
    const auto other = mappedBy(similarity(2, -1));
    AffineHomography calculator(0);
    calculator.setFromHomography(similarity(0.5f, 1) * 3.0f);
    calculator.setFromHomography(affine({-1, 0, 0}, {0, 1, 0}));
    calculator.setCorrespondences(&exact);
    EXPECT_LT(calculator.residual(2), 1e-10);

    calculator.setCorrespondences(&other);
    ASSERT_TRUE(calculator.fit(std::array{0, 1, 2}));
    // No `saveBest` is called in this test, so the model restored is the one recorded by
    // `setFromHomography`, not the later fit with scale 2 and angle -1.
    calculator.restoreBest();
    EXPECT_NEAR(calculator.scale(), 0.5, 1e-6);
    EXPECT_NEAR(calculator.angle(), 1, 1e-6);
    calculator.setCorrespondences(&exact);
    EXPECT_LT(calculator.residual(2), 1e-10);
}

// The model point maps to (0, 0) while its ray is at (1, 0), a squared error of 1 in the image and
// 1 / scale² in the model. At scale 0.5 these are 1 and 4, at scale 2 they are 1 and 0.25. The
// affine calculator reports the larger, the similarity the smaller.
TEST(AffineCalculators, MeasureOnOppositeSidesOfTheMap) {
    const std::vector<PointCorrespondence> offByOne = {{{0, 0, 1}, {1, 0, 1}}};
    const struct {
        float scale;
        float affineResidual;
        float similarityResidual;
    } cases[] = {{0.5f, 4, 1}, {2, 1, 0.25f}};
    for (const auto& [scale, affineResidual, similarityResidual] : cases) {
        AffineHomography first(0);
        SimilarityTransformation second(Algorithm::TwoPoints);
        for (AffineHomography* calculator : std::array<AffineHomography*, 2>{&first, &second}) {
            calculator->setPose(plantedPose({.depth = 1 / scale}));
            calculator->setCorrespondences(&offByOne);
        }
        EXPECT_FLOAT_EQ(first.residual(0), affineResidual);
        EXPECT_FLOAT_EQ(second.residual(0), similarityResidual);
    }
}

// A record holds scale and angle in the model, then in the image; the current map is the identity,
// so the two should match. The angle limit lies between 29 and 31 degrees and works around the
// circle: -3 and 3 are 2π - 6 = 0.28 radians apart. A scale ratio of 2 / 1.1 = 1.82 passes, a
// ratio of 2 either way does not.
TEST(AffineCalculators, RejectFeaturesThatDisagreeInAngleOrScale) {
    const struct {
        FeatureScaleAngle features;
        bool agrees;
    } cases[] = {
        {{1, 0, 1, toRadians(29)}, true},
        {{1, 0, 1, toRadians(31)}, false},
        {{1, -3, 1, 3}, true},
        {{2, 0, 1.1f, 0}, true},
        {{2, 0, 1, 0}, false},
        {{1, 0, 2, 0}, false},
    };
    const std::vector<PointCorrespondence> exact(1, {{0, 0, 1}, {0, 0, 1}});
    for (const auto& [features, agrees] : cases) {
        const std::vector records = {features};
        AffineHomography first(0);
        SimilarityTransformation second(Algorithm::TwoPoints);
        for (AffineHomography* calculator : std::array<AffineHomography*, 2>{&first, &second}) {
            calculator->setCorrespondences(&exact);
            calculator->setAuxiliaryRecords(&records);
        }
        EXPECT_EQ(first.residual(0), agrees ? 0 : 0.002f);
        EXPECT_EQ(second.residual(0), agrees ? 0 : 0.02f);
    }
}

TEST(AffineCalculators, DescribeThemselves) {
    EXPECT_THAT(AffineHomography(0).describe(), testing::EndsWith("maxTrials = 10000000, AffineHomography"));
    EXPECT_THAT(SimilarityTransformation(Algorithm::OnePoint).describe(),
                testing::EndsWith("10000000SimilarityTransformation, algo OnePointAlgorithm"));
    EXPECT_THAT(SimilarityTransformation(Algorithm{5}).describe(), testing::EndsWith("algo TwoPointsAlgorithm"));
}

TEST(SimilarityTransformation, RecoversAPlantedMapAndItsPoseAmongOutliers) {
    for (const float scale : {0.4f, 1.5f}) {
        const Matrix3x3 map = similarity(scale, 2.5f, {0.1f, -0.2f});
        // The records repeat the planted map: the scale ratio is `scale`, and the angle difference
        // 4 - 2π - 1.5 is 2.5 less a full turn, which must count as the same angle.
        const std::vector<FeatureScaleAngle> records(30, {2, 1.5f, 2 * scale, 4 - 2 * kPi});
        for (const Algorithm algorithm : {Algorithm::OnePoint, Algorithm::TwoPoints}) {
            for (const bool hasRecords : {false, true}) {
                SimilarityTransformation calculator(algorithm);
                calculator.setAuxiliaryRecords(hasRecords ? &records : nullptr);
                // One point is enough when its record supplies scale and angle; without records
                // the one-point algorithm samples pairs too.
                EXPECT_EQ(calculator.sampleSize(), hasRecords && algorithm == Algorithm::OnePoint ? 1 : 2);
                expectPlantedInliers(calculator, map);
                EXPECT_THAT(calculator.similarity(), IsNear(map, 1e-5));
                EXPECT_THAT(calculator.getPose(),
                            IsNear(plantedPose({.depth = 1 / scale, .roll = 2.5f, .offset = {0.1f, -0.2f}}), 1e-5));
            }
        }
    }
}

// The step from c1 to c2 is (1, 0) in the model and (0, 2) in the image, hence scale 2 and a
// quarter turn; c1 itself gives the shift (10, 20).
TEST(SimilarityTransformation, MapsTwoPointsExactlyAndRestoresTheBestAngle) {
    const PointCorrespondence c1{{0, 0, 1}, {10, 20, 1}};
    const PointCorrespondence c2{{1, 0, 1}, {10, 22, 1}};
    const FeatureScaleAngle fitting{1, 0, 2, kPi / 2};
    SimilarityTransformation calculator(Algorithm::TwoPoints);
    EXPECT_FALSE(calculator.fitTwoPointsChecked(c1, fitting, c2, {1, 0, 2, 0}));
    EXPECT_EQ(calculator.similarity(), Matrix3x3::identity());

    ASSERT_TRUE(calculator.fitTwoPointsChecked(c1, fitting, c2, fitting));
    EXPECT_EQ(calculator.similarity(), affine({0, -2, 10}, {2, 0, 20}));
    calculator.saveBest();
    // The record gives scale 1 / 2 and angle -0.5 - 0.5 = -1, and the point then fixes the shift.
    // This overwrites the current model but not the saved one.
    ASSERT_TRUE(calculator.fitOnePoint(c2, {2, 0.5f, 1, -0.5f}));
    EXPECT_THAT(calculator.similarity() * c2.model, IsNear(c2.ray, 1e-5));
    EXPECT_EQ(calculator.similarityAngle(), -1);

    calculator.restoreBest();
    EXPECT_FLOAT_EQ(calculator.similarityScale(), 2);
    EXPECT_FLOAT_EQ(calculator.similarityAngle(), kPi / 2);
}

TEST(SimilarityTransformation, RefusesCoincidentPointsAndUnusableScales) {
    TestRandom random;
    SimilarityTransformation calculator(Algorithm::OnePoint);
    for (int i = 0; i < 20; ++i) {
        const Vector3D common = randomVector(random, 3);
        auto correspondences = mappedBy(Matrix3x3::identity(), targetPoints(random, 10));
        // Even rounds collapse the model points, odd rounds the rays, so neither two points nor
        // all ten define a scale. A lone index fails because no records are set.
        for (PointCorrespondence& c : correspondences) (i % 2 == 0 ? c.model : c.ray) = common;
        calculator.setCorrespondences(&correspondences);
        EXPECT_FALSE(calculator.fit(std::array{0}));
        EXPECT_FALSE(calculator.fit(std::array{0, 1}));
        EXPECT_FALSE(fitToAll(calculator, 10));
    }
    for (const float imageScale : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(calculator.fitOnePoint({}, {1, 0, imageScale, 0}));
    }
    EXPECT_EQ(calculator.similarity(), Matrix3x3::identity());
}

TEST(SimilarityTransformation, TakesTheTiltOutOfItsPrior) {
    const Vector3D translation(0.2f, -0.4f, 1);
    const Matrix3x3 roll = referenceRotation({0, 0, 1}, 0.7);
    for (const Vector3D& axis : {Vector3D(1, 0, 0), Vector3D(0, 1, 0), Vector3D(1, -2, 0)}) {
        SimilarityTransformation calculator(Algorithm::TwoPoints);
        calculator.setPose({referenceRotation(axis, 0.5) * roll, translation});
        EXPECT_THAT(calculator.getPose(), IsNear(Matrix4x4(roll, translation), 1e-6));
        // The plane z = 1 moved by a further 1 lies at depth 2, hence scale 1 / 2 and shift (0.2,
        // -0.4) / 2.
        EXPECT_THAT(calculator.similarity(), IsNear(similarity(0.5f, 0.7f, {0.1f, -0.2f}), 1e-6));
        ASSERT_TRUE(calculator.refine({}));
        EXPECT_THAT(calculator.getPose(), IsNear(Matrix4x4(roll, translation), 1e-6));

        // This brings the plane to depth 1 - 1 = 0, where no scale exists, so the similarity is
        // reset to the identity.
        calculator.setPose({roll, {0, 0, -1}});
        EXPECT_EQ(calculator.similarity(), Matrix3x3::identity());
    }
}

}  // namespace
}  // namespace kelm
