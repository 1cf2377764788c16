/*
 * Checks the search for a camera translation when the rotation is already known, from the way
 * points move between two views. The rotation is handed over with setPose, then the
 * correspondences are set and computePose estimates the translation alone. The flows of a pure
 * translation all run towards or away from one point, the focus, or run parallel when the camera
 * moves sideways. Direction2D yields only the direction, while Translation3D also recovers the
 * length and can therefore reject points that moved too far.
 */
#include "pose/calculators/PureTranslation.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;
using Mode = PureTranslation::Mode;

const Matrix3x3 kRotation = referenceRotation({1, -1, 2}, 0.3);

PointCorrespondence flow(const Vector2D& from, const Vector2D& to) {
    return {{from, 1}, {to, 1}};
}

TEST(PureTranslation, RecoversAPlantedTranslationAmongOutliers) {
    // One translation goes forward, one backward and one has z = 0, where the flows have no finite
    // focus.
    for (const Vector3D& t : {Vector3D(0.3f, -0.1f, 0.2f), Vector3D(0.2f, 0.3f, -0.2f), Vector3D(-0.2f, 0.1f, 0)}) {
        const PoseScene scene = makePoseScene({kRotation, t}, {.count = 30, .outliers = 8, .relief = 0.3f});
        for (const Mode mode : {Mode::Translation3D, Mode::Direction2D}) {
            SCOPED_TRACE(testing::PrintToString(t));
            std::srand(1);
            PureTranslation calculator(mode);
            // The translation is left at zero, so the calculator gets no hint of the answer. The
            // rotation must come back unchanged, which is why it is compared exactly below.
            calculator.setPose({kRotation, {}});
            calculator.setCorrespondences(&scene.correspondences);
            std::vector<bool> inliers;
            // An outlier that happens to lie along its flow agrees with the direction.
            ASSERT_GE(calculator.computePose(inliers), scene.inlierCount);

            const Vector3D found = calculator.getPose().translation();
            EXPECT_EQ(calculator.getPose().upper3x3(), kRotation);
            // The cross product vanishes for parallel vectors, so this check serves both modes.
            // The length is tested separately, as 1 for the direction mode and as the planted
            // length otherwise.
            EXPECT_THAT(found.normalized().cross(t.normalized()), IsNear({0, 0, 0}, 1e-3));
            if (mode == Mode::Direction2D) {
                EXPECT_NEAR(found.length(), 1, 1e-5);
            } else {
                EXPECT_THAT(found, IsNear(t, 1e-3));
                EXPECT_EQ(inliers, scene.inliers);
            }
        }
    }
}

TEST(PureTranslation, CountsButUnflagsAPointThatMovedTooFar) {
    const Vector3D t(0.2f, 0, 0);
    PoseScene scene = makePoseScene({Matrix3x3::identity(), t}, {.count = 9});
    // The extra 0.2 runs along the translation, so the flow keeps its direction and agrees with
    // the focus, but it is too long for the common translation. The point is thus counted among
    // the 9 yet loses its flag, and must not disturb the result.
    scene.correspondences[4].ray.x += 0.2f;
    scene.inliers[4] = false;
    PureTranslation calculator(Mode::Translation3D);
    calculator.setCorrespondences(&scene.correspondences);
    std::vector<bool> inliers;
    EXPECT_EQ(calculator.computePose(inliers), 9);
    EXPECT_EQ(inliers, scene.inliers);
    EXPECT_THAT(calculator.translation(), IsNear(t, 1e-5));
}

TEST(PureTranslation, KeepsARefittedFocusThatGainsInliers) {
    // The first two flows meet at (0.05, 0), which the third passes at 0.0098 and the last at 0.05.
    const std::vector correspondences = {flow({0.2f, 0}, {0.8f, 0}), flow({0.25f, 0.02f}, {0.85f, 0.08f}),
                                         flow({0.2f, 0.04f}, {0.8f, 0.16f}), flow({0, 0.2f}, {0, 0.8f})};
    PureTranslation calculator(Mode::Direction2D);
    // As a limit on squared distances, 0.001 allows about 0.032. The focus of the first two flows
    // thus takes in the third at 0.0098 but not the last at 0.05. Refitting moves the focus
    // towards the origin, where the third and last flows cross, and gains the fourth inlier.
    calculator.setThreshold(0.001f);
    calculator.setCorrespondences(&correspondences);
    std::vector<bool> inliers;
    EXPECT_EQ(calculator.computePose(inliers, {}, PoseSearchMethod::FitAll), 4);
    EXPECT_THAT(calculator.translation(), IsNear({0, 0, 1}, 0.02));
    EXPECT_EQ(calculator.translation().z, 1);
}

TEST(PureTranslation, FitsOnlyTwoFlowsOfOneMotion) {
    // Two flows must agree on one focus and on one sense, both leaving it or both approaching it.
    // Parallel flows may differ in length, as 0.1 and 0.2 do, but not in sense. A flow that passes
    // through the focus, shares the other's line or does not move settles nothing.
    const struct {
        const char* name;
        std::vector<PointCorrespondence> flows;
        bool fits;
    } cases[] = {
        {"sideways", {flow({0, 0}, {0.1f, 0}), flow({0, 1}, {0.2f, 1})}, true},
        {"opposed", {flow({0, 0}, {0.1f, 0}), flow({0, 1}, {-0.2f, 1})}, false},
        {"expanding", {flow({1, 0}, {2, 0}), flow({0, 1}, {0, 2})}, true},
        {"in and out", {flow({1, 0}, {2, 0}), flow({0, 2}, {0, 1})}, false},
        {"through the focus", {flow({1, 0}, {2, 0}), flow({0, 1}, {0, -2})}, false},
        {"on one line", {flow({1, 0}, {2, 0}), flow({3, 0}, {4, 0})}, false},
        {"still", {flow({1, 0}, {2, 0}), flow({0, 1}, {0, 1})}, false},
    };
    for (const auto& [name, flows, fits] : cases) {
        PureTranslation calculator(Mode::Direction2D);
        calculator.setCorrespondences(&flows);
        std::vector<bool> inliers;
        EXPECT_EQ(calculator.computePose(inliers), fits ? 2 : 0) << name;
        // A single flow gives a line on which the focus lies, but no point on it, so a sample of
        // one is refused even when the pair fits.
        EXPECT_FALSE(calculator.fit(std::array{0}));
    }
}

TEST(PureTranslation, TakesStillPointsAsInliersOnlyWithoutATranslation) {
    const std::vector correspondences = {flow({0.1f, 0}, {0.102f, 0})};
    PureTranslation calculator(Mode::Translation3D);
    calculator.setCorrespondences(&correspondences);
    // Without a translation, staying still is what is expected, so a move of 0.002 costs only 4
    // percent of the threshold.
    EXPECT_NEAR(calculator.residual(0), 0.04 * calculator.threshold(), 1e-9);

    // The translation is stored at unit length: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    // A nearly still point now contradicts it and gets the full threshold as its residual.
    calculator.setPose({Matrix3x3::identity(), {3, 0, 4}});
    EXPECT_THAT(calculator.translation(), IsNear({0.6, 0, 0.8}, 1e-6));
    EXPECT_EQ(calculator.residual(0), calculator.threshold());
}

TEST(PureTranslation, DescribesItsMode) {
    EXPECT_THAT(PureTranslation(Mode::Translation3D).describe(), testing::EndsWith("0, PureTranslation, mode 3D"));
    EXPECT_THAT(PureTranslation(Mode::Direction2D).describe(), testing::EndsWith("0, PureTranslation, mode 2D"));
}

}  // namespace
}  // namespace kelm
