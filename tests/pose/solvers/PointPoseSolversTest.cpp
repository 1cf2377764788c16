/*
 * Checks camera pose solvers against planted truth: a known pose projects model points into rays,
 * a solver gets those correspondences, and its answer is compared with the pose that made them.
 * The two-point solver fills one pose, while the three- and four-point solvers return a count of
 * candidates, which small wrappers copy into vectors. The iterative, RANSAC and null-space solvers
 * take a start pose in the argument that also receives the result, so those tests begin from a
 * disturbed truth. Several tests pin what a refused or unsolved input leaves in that argument.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include <gmock/gmock.h>

#include "pose/solvers/FourPointPlanarPose.h"
#include "pose/solvers/IterativePose.h"
#include "pose/solvers/NullSpaceCombination.h"
#include "pose/solvers/NullSpacePose.h"
#include "pose/solvers/PoseCosts.h"
#include "pose/solvers/RansacThreePointPose.h"
#include "pose/solvers/ThreePointPose.h"
#include "pose/solvers/TwoPointPose.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;
using test::makePoseScene;
using test::maxReprojectionError;
using test::observe;
using test::plantedPose;
using testing::Contains;
using Correspondences = std::vector<PointCorrespondence>;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The views differ in depth from 1.5 to 5, in roll on both sides of zero up to 2.8 rad, and in
// tilt up to 0.9 rad, so a solver that works only near the frontal view fails in at least one of
// them.
const Matrix4x4 kPoses[] = {
    plantedPose({.depth = 1.5f, .roll = 0.2f, .tilt = 0.1f}),
    plantedPose({.depth = 2.5f, .roll = -1.3f, .tilt = 0.5f, .tiltDirection = 1, .offset = {0.2f, -0.1f}}),
    plantedPose({.depth = 3.5f, .roll = 2.8f, .tilt = 0.9f, .tiltDirection = 4, .offset = {-0.1f, 0.1f}}),
    plantedPose({.depth = 5, .roll = 0.7f, .tilt = 0.3f, .tiltDirection = 2.5f}),
};
const Matrix4x4& kPose = kPoses[1];

/// Turned by 5 degrees and shifted.
Matrix4x4 disturbed(const Matrix4x4& pose) {
    // Multiplying on the right applies the disturbance in model coordinates, before the pose. The
    // shift has length √(0.05² + 0.03² + 0.04²) ≈ 0.07, small against the depths used here, so the
    // result is still a usable start for a local solver.
    return pose * Matrix4x4(test::referenceRotation({1, 2, -1}, 5 * kPi / 180), {0.05f, -0.03f, 0.04f});
}

const std::vector<Vector3D> kPair = {{-0.4f, 0.1f, 1}, {0.3f, -0.3f, 1}};

// Both points lie in the plane z = 1, whose normal is the known direction, and this fixes the
// whole pose, so the result can be compared with the truth itself. The added views have roll 0 and
// π, where an angle taken from the wrong quadrant or a sign slip would show.
TEST(TwoPointPose, RecoversAPlanarTargetFromItsNormal) {
    std::vector<Matrix4x4> poses(std::begin(kPoses), std::end(kPoses));
    poses.push_back(plantedPose({.depth = 2, .tilt = 0.4f}));
    poses.push_back(plantedPose({.depth = 2, .roll = kPi, .tilt = 0.4f}));
    // diag(-1, -1, 1) is an exact half turn about z with trace -1, a corner case for formulas that
    // divide by a term which vanishes at 180 degrees.
    poses.emplace_back(Matrix3x3::diagonal({-1, -1, 1}), Vector3D(0, 0, 1));
    for (const Matrix4x4& truth : poses) {
        const Correspondences c = observe(truth, kPair);
        Matrix4x4 pose;
        // The last argument pairs a direction in the model with the same direction seen by the
        // camera. Rotating (0, 0, 1) picks out the third column of the rotation, hence column(2).
        ASSERT_TRUE(solvePoseTwoPoints(c[0], c[1], {{0, 0, 1}, truth.upper3x3().column(2)}, pose));
        EXPECT_THAT(pose, IsNear(truth, 1e-4));
    }
}

// Here the direction is not the normal of a plane through both points, and a second pose can then
// fit the same data. The test therefore checks what the inputs demand, the turned direction and
// both projections, and not equality with the truth.
TEST(TwoPointPose, AlignsAnyDirectionsAndProjectsBothPoints) {
    // This rotation sends (0, 1, 0) to (0, -1, 0), its exact opposite. The cross product of the
    // two is zero, so it gives no axis for the turn that aligns them.
    const Matrix4x4 upsideDown(Matrix3x3::diagonal({-1, -1, 1}), {0.1f, 0.2f, 2});
    const struct {
        Matrix4x4 truth;
        Vector3D direction;
    } kCases[] = {{kPoses[0], {0.6f, 0, 0.8f}}, {kPoses[1], {0, 1, 0}}, {upsideDown, {0, 1, 0}}};
    for (const auto& [truth, direction] : kCases) {
        const Correspondences c = observe(truth, {{-0.4f, 0.1f, 1.2f}, {0.3f, -0.3f, 0.9f}});
        Matrix4x4 pose;
        ASSERT_TRUE(solvePoseTwoPoints(c[0], c[1], {direction, truth.upper3x3() * direction}, pose));
        EXPECT_THAT(pose.upper3x3() * direction, IsNear(truth.upper3x3() * direction, 1e-4));
        EXPECT_LT(maxReprojectionError(pose, c), 1e-4);
    }
}

// Two different model points on one ray, and a ray with a NaN, must both be refused. The output
// argument then still holds what the caller put there, so a failed call does not cost the caller
// its old pose.
TEST(TwoPointPose, LeavesThePoseAloneWithoutASolution) {
    const PointCorrespondence first{kPair[0], {0.1f, 0.1f, 1}};
    for (const Vector3D& ray : {first.ray, Vector3D(kNan, 0, 1)}) {
        Matrix4x4 pose = kPose;
        EXPECT_FALSE(solvePoseTwoPoints(first, {kPair[1], ray}, {}, pose));
        EXPECT_THAT(pose, HasElementsOf(kPose));
    }
}

const std::vector<Vector3D> kTriangle = {{-0.5f, -0.4f, 1}, {0.5f, -0.2f, 1}, {0.1f, 0.5f, 1}};

std::vector<Matrix4x4> threePointPoses(const Correspondences& c, const Matrix4x4& prior = {}, float bound = 0) {
    // The prior travels in through the list that also receives the solutions, so it is overwritten
    // by the call. The list can be longer than the result, and the returned count says how many
    // entries from the front are valid. The tests use bound 0 for the full list without regard to
    // the prior. The correspondences must number at least three.
    PoseSolutions poses{prior};
    const int count = solvePoseThreePoints(c[0], c[1], c[2], poses, bound);
    return {poses.begin(), poses.begin() + count};
}

// Three points leave several separate poses that fit equally well, so the truth is looked for
// anywhere in the list and the others are held only to their reprojection error.
TEST(ThreePointPose, ListsTheTruePoseAmongOthersThatFit) {
    for (const Matrix4x4& truth : kPoses) {
        const Correspondences c = observe(truth, kTriangle);
        const std::vector<Matrix4x4> poses = threePointPoses(c);
        EXPECT_THAT(poses, Contains(IsNear(truth, 1e-3)));
        for (const Matrix4x4& pose : poses) EXPECT_LT(maxReprojectionError(pose, c), 1e-4);
    }
}

// Each solution serves in turn as the prior. A bound of 1000 drops none of them, so the size must
// match and the prior itself must come first; a bound of 0.01 must leave just that one.
TEST(ThreePointPose, KeepsThePosesNearThePriorNearestFirst) {
    const Correspondences c = observe(kPose, kTriangle);
    const std::vector<Matrix4x4> all = threePointPoses(c);
    // With a single solution the checks on order and filtering would pass without testing
    // anything.
    ASSERT_GE(all.size(), 2u);
    for (const Matrix4x4& prior : all) {
        const std::vector<Matrix4x4> sorted = threePointPoses(c, prior, 1000);
        ASSERT_EQ(sorted.size(), all.size());
        EXPECT_THAT(sorted[0], IsNear(prior, 1e-5));
        EXPECT_THAT(threePointPoses(c, prior, 0.01f), testing::ElementsAre(IsNear(prior, 1e-5)));
    }
}

TEST(ThreePointPose, PutsTheCameraOnTheSideOfThePrior) {
    // In the plane z = 0 the model origin cannot tell the sides apart.
    const Matrix4x4 truth(kPose.upper3x3(), {0, 0, 3});
    const Correspondences c = observe(truth, {{-0.5f, -0.4f, 0}, {0.5f, -0.2f, 0}, {0.1f, 0.5f, 0}});
    EXPECT_THAT(threePointPoses(c, disturbed(truth), 1), Contains(IsNear(truth, 1e-3)));
    const std::vector<Matrix4x4> unguided = threePointPoses(c);
    ASSERT_FALSE(unguided.empty());
    // For points with z = 0 the third column of the rotation is multiplied by zero, so negating it
    // changes no projection. Without a prior the first answer is such a reflection, with
    // determinant -1, and a caller that needs a proper rotation here has to supply a prior and a
    // bound.
    EXPECT_NEAR(unguided[0].upper3x3().determinant(), -1, 1e-3);
}

// Swapping two rays reverses the sense in which the triangle is seen. The collinear case moves the
// third model point to the midpoint (0, -0.3, 1) of the other two but keeps its ray. A negated ray
// points behind the camera. Each of these must give a count of 0, not a pose that fits badly.
TEST(ThreePointPose, FindsNothingForDegenerateInput) {
    const struct {
        const char* name;
        void (*spoil)(Correspondences&);
    } kCases[] = {
        {"mirrored", [](Correspondences& c) { std::swap(c[0].ray, c[1].ray); }},
        {"collinear", [](Correspondences& c) { c[2].model = (c[0].model + c[1].model) / 2; }},
        {"coincident", [](Correspondences& c) { c[1].ray = c[0].ray; }},
        {"backwards", [](Correspondences& c) { c[1].ray = -c[1].ray; }},
        {"NaN", [](Correspondences& c) { c[2].ray.x = kNan; }},
    };
    for (const auto& [name, spoil] : kCases) {
        // The correspondences are made afresh for each case, so one fault does not carry over into
        // the next.
        Correspondences c = observe(kPose, kTriangle);
        spoil(c);
        EXPECT_THAT(threePointPoses(c), testing::IsEmpty()) << name;
    }
}

// No three of these corners are on one line, which a homography from four points needs, and the
// shape is not a parallelogram.
const std::vector<Vector3D> kQuadrilateral = {{-0.5f, -0.4f, 1}, {0.5f, -0.3f, 1}, {0.4f, 0.5f, 1}, {-0.4f, 0.4f, 1}};

std::vector<Matrix4x4> planarPoses(const Correspondences& c) {
    PoseSolutions poses;
    // A span of fixed extent does not check the vector's length, so a list with fewer than four
    // entries would be read past its end.
    const int count = solvePlanarPoseFourPoints(std::span<const PointCorrespondence, 4>(c.data(), 4), poses);
    return {poses.begin(), poses.begin() + count};
}

// A plane seen through four points has two poses that explain it nearly equally well, and the
// solver must list both. Both must be proper rotations, so the mirror image is a second tilt and
// not a matrix with determinant -1.
TEST(FourPointPlanarPose, ListsTheTruePoseAndItsMirrorImageOnAnyPlane) {
    // The same views with the quadrilateral moved off the plane z = 1, and the pose moved to match.
    const Matrix4x4 moved(test::referenceRotation({1, -2, 0.5f}, 0.8), {0.3f, -0.2f, 0.5f});
    std::vector<Matrix4x4> views(std::begin(kPoses), std::end(kPoses));
    // At depth 12 the target looks small and its perspective is faint, which makes the two tilts
    // hard to tell apart.
    views.push_back(plantedPose({.depth = 12, .roll = kPi, .tilt = 0.6f, .tiltDirection = 2}));
    for (const bool isMoved : {false, true}) {
        for (const Matrix4x4& view : views) {
            SCOPED_TRACE(testing::Message() << "moved " << isMoved << ", view " << &view - views.data());
            std::vector<Vector3D> points = kQuadrilateral;
            if (isMoved) {
                for (Vector3D& point : points) point = moved.transformPoint(point);
            }
            // The inverse cancels the motion of the points: view · moved⁻¹ · (moved · p) = view ·
            // p. The rays are thus the same as in the unmoved case and only the model plane
            // differs.
            const Matrix4x4 truth = isMoved ? view * moved.inverse() : view;
            const std::vector<Matrix4x4> poses = planarPoses(observe(truth, points));
            ASSERT_EQ(poses.size(), 2u);
            EXPECT_THAT(poses, Contains(IsNear(truth, 1e-3)));
            for (const Matrix4x4& pose : poses) EXPECT_NEAR(pose.upper3x3().determinant(), 1, 1e-4);
        }
    }
}

// Lifting one corner by 0.05 is enough to count as not coplanar. In the collinear case three of
// the four corners share a line while the fourth stays off it, so a test for all four on a line
// would miss it.
TEST(FourPointPlanarPose, FindsNothingForDegenerateInput) {
    const struct {
        const char* name;
        void (*spoil)(Correspondences&);
    } kCases[] = {
        {"not coplanar", [](Correspondences& c) { c[3].model.z += 0.05f; }},
        {"collinear", [](Correspondences& c) { c[2].model = (c[0].model + c[1].model) / 2; }},
        {"backwards", [](Correspondences& c) { c[1].ray = -c[1].ray; }},
        {"NaN", [](Correspondences& c) { c[2].ray.x = kNan; }},
    };
    for (const auto& [name, spoil] : kCases) {
        Correspondences c = observe(kPose, kQuadrilateral);
        spoil(c);
        EXPECT_THAT(planarPoses(c), testing::IsEmpty()) << name;
    }
}

TEST(PoseCosts, JacobiansMatchCentralDifferences) {
    // At the true pose the residuals are zero, and the comparison of cost and squared values below
    // would hold trivially. The disturbed pose keeps them away from zero.
    const Matrix4x4 start = disturbed(kPose);
    const PoseParameters pose{start.upper3x3(), start.translation()};
    for (const auto& objective :
         {std::pair{&imagePlaneCost, &imagePlaneJacobian}, {modelPlaneCost, modelPlaneJacobian}}) {
        const auto jacobian = objective.second;
        for (const PointCorrespondence& c : observe(kPose, kTriangle)) {
            const PointJacobian rows = jacobian(c, pose);
            // For a single point the cost must equal the sum of the squares of its two residuals,
            // which ties each cost to the Jacobian paired with it in the list above.
            EXPECT_NEAR(objective.first({&c, 1}, pose), Vector2D(rows[0].value, rows[1].value).squaredLength(), 1e-7);

            // The step balances two errors: a larger one adds curvature, a smaller one drowns in
            // float rounding. An error of about 1e-7 in the values becomes roughly 1e-4 after
            // division by 2e-3, well inside the tolerance of 2e-3.
            constexpr float kStep = 1e-3f;
            for (int axis = 0; axis < 3; ++axis) {
                Vector3D d;
                d[axis] = kStep;
                for (int i = 0; i < 2; ++i) {
                    // Evaluates one residual at a nearby pose. The turn goes through
                    // applyRotationIncrement and the shift is added to the translation, so this is
                    // the parametrisation the derivatives must refer to; an optimiser has to apply
                    // its steps in the same way.
                    const auto at = [&](const Vector3D& turn, const Vector3D& shift) {
                        return jacobian(c, {applyRotationIncrement(turn, pose.rotation), pose.translation + shift})[i]
                            .value;
                    };
                    EXPECT_NEAR(rows[i].byRotation[axis], (at(d, {}) - at(-d, {})) / (2 * kStep), 2e-3);
                    EXPECT_NEAR(rows[i].byTranslation[axis], (at({}, d) - at({}, -d)) / (2 * kStep), 2e-3);
                }
            }
        }
    }
}

TEST(IterativePose, DescendsToTheTruthNearAndFar) {
    const Matrix4x4 near = plantedPose({.depth = 0.6f, .roll = 0.3f, .tilt = 0.2f});
    for (const auto& [truth, relief] : {std::pair{kPose, 0.3f}, {near, 0.0f}}) {
        for (const int count : {4, 20, 40}) {
            SCOPED_TRACE(count);
            const Correspondences c = makePoseScene(truth, {.count = count, .relief = relief}).correspondences;
            Matrix4x4 pose = disturbed(truth);
            // Relief 0 doubles as the mark of the near scene at depth 0.6, so giving that scene
            // some relief would break this expectation even though the solver still worked.
            EXPECT_EQ(mostPointsNearCamera(c, pose), relief == 0);
            EXPECT_TRUE(solvePoseIterative(c, pose));
            EXPECT_THAT(pose, IsNear(truth, 1e-4));
        }
    }
}

// Under the default pose depth equals z. One near point of two is a tie and counts as far, while
// two of three is a majority. A depth of exactly 1 is itself not near, or the first list would
// have two near points of two.
TEST(IterativePose, TakesATieOfNearAndFarPointsAsFar) {
    EXPECT_FALSE(mostPointsNearCamera(observe({}, {{0, 0, 0.9f}, {0, 0, 1}}), {}));
    EXPECT_TRUE(mostPointsNearCamera(observe({}, {{0, 0, 0.9f}, {0, 0, 1}, {0, 0, 0.5f}}), {}));
}

TEST(IterativePose, FailsOnTooFewOrContradictoryPoints) {
    Matrix4x4 pose = disturbed(kPose);
    // Two points give four equations for the six unknowns of a pose. The refusal must leave the
    // start as it was.
    EXPECT_FALSE(solvePoseIterative(observe(kPose, kPair), pose));
    EXPECT_THAT(pose, HasElementsOf(disturbed(kPose)));

    Correspondences c = makePoseScene(kPose, {.outliers = 10}).correspondences;
    EXPECT_FALSE(solvePoseIterative(c, pose));
    c[0].ray.x = kNan;
    // The start of this call is whatever the call before left in the pose. Only the return value
    // matters in these last two calls.
    EXPECT_FALSE(solvePoseIterative(c, pose));
}

TEST(RansacThreePointPose, RecoversThePoseAmongOutliers) {
    // Fixes the sequence of std::rand, so that random draws repeat from run to run.
    std::srand(1);
    // The count includes the outliers, which leaves 24 good points of 40. A random triple is free
    // of outliers with probability (24 · 23 · 22) / (40 · 39 · 38) ≈ 0.2, so several draws are
    // usually needed.
    const test::PoseScene scene = makePoseScene(kPose, {.count = 40, .outliers = 16, .relief = 0.4f});
    Matrix4x4 pose = disturbed(kPose);
    pose.translate(0.4f, 0, 0);
    ASSERT_TRUE(solvePoseRansacThreePoints(scene.correspondences, pose, 4));
    EXPECT_THAT(pose, IsNear(kPose, 1e-2));
}

TEST(RansacThreePointPose, KeepsSearchingPastAChanceInlier) {
    std::srand(1);
    const Matrix4x4 start = Matrix4x4(kPose).translate(0.5f, 0, 0);
    Correspondences c = makePoseScene(kPose, {.count = 400, .relief = 0.4f}).correspondences;
    // Makes the wrong start agree exactly with one point of 400. The solver must not settle for
    // that single supporter when the true pose has 399.
    c[0].ray = test::projectedRay(start, c[0].model);
    Matrix4x4 pose = start;
    ASSERT_TRUE(solvePoseRansacThreePoints(c, pose, 1));
    EXPECT_THAT(pose, IsNear(kPose, 1e-2));
}

// The return value and the pose are separate answers. Two points are too few and give false,
// whereas three points give true although the pose stays at the start, so true does not tell a
// caller that a better pose was found.
TEST(RansacThreePointPose, KeepsTheStartWhenNothingIsWithinTheBound) {
    const Matrix4x4 start = Matrix4x4(kPose).translate(5, 0, 0);
    Matrix4x4 pose = start;
    EXPECT_FALSE(solvePoseRansacThreePoints(observe(kPose, kPair), pose, 0));
    EXPECT_TRUE(solvePoseRansacThreePoints(observe(kPose, kTriangle), pose, 0.01f));
    EXPECT_THAT(pose, HasElementsOf(start));
}

// Both sides must end up centred at the origin with a mean square of 1 per axis, which puts image
// and model coordinates on a like scale for the linear system. An empty list has no centroid and
// yields no transforms.
TEST(NullSpacePose, NormalisesBothSides) {
    const Correspondences c = makePoseScene(kPose, {.relief = 0.3f}).correspondences;
    const std::optional<NormalizingTransforms> transforms = normalizePointCorrespondences(c);
    ASSERT_TRUE(transforms);

    Vector4D imageMoments;
    Vector4D modelMoments;
    for (const auto& [model, ray] : c) {
        const Vector3D image = transforms->image * ray;
        const Vector3D point = transforms->model.transformPoint(model);
        imageMoments += Vector4D(image, image.xy().squaredLength()) / static_cast<float>(c.size());
        modelMoments += Vector4D(point, point.squaredLength()) / static_cast<float>(c.size());
    }
    // The four entries are the mean x, y and z and the mean squared length. The 1 in third place
    // shows that the image transform keeps the homogeneous coordinate, and the 2 and 3 are the
    // numbers of axes.
    EXPECT_THAT(imageMoments, IsNear({0, 0, 1, 2}, 1e-5));
    EXPECT_THAT(modelMoments, IsNear({0, 0, 0, 3}, 1e-5));
    EXPECT_FALSE(normalizePointCorrespondences({}));
}

// Six points give twelve equations, just enough for the eleven degrees of freedom of a general
// projection. With relief 0 all points share a plane, which leaves the plain linear system with
// extra null vectors, so this case needs more than the last singular vector.
TEST(NullSpacePose, RecoversSolidAndPlanarTargets) {
    for (const Matrix4x4& truth : kPoses) {
        for (const auto& [count, relief] : {std::pair{6, 0.5f}, {30, 0.5f}, {30, 0.0f}}) {
            SCOPED_TRACE(testing::Message() << count << " points of relief " << relief);
            Matrix4x4 pose = disturbed(truth);
            EXPECT_TRUE(
                solvePoseNullSpace(makePoseScene(truth, {.count = count, .relief = relief}).correspondences, pose));
            EXPECT_THAT(pose, IsNear(truth, 1e-2));
        }
    }
}

TEST(NullSpacePose, LeavesThePoseAloneWhenItCannotSolve) {
    const auto scene = [](int count) { return makePoseScene(kPose, {.count = count, .relief = 0.3f}).correspondences; };
    Correspondences oneRay = scene(7);
    for (PointCorrespondence& c : oneRay) c.ray = {0.1f, 0.7f, 1};
    Correspondences onePoint = scene(7);
    for (PointCorrespondence& c : onePoint) c.model = {0.1f, 0.7f, 1};
    const Correspondences noise = makePoseScene(kPose, {.count = 60, .outliers = 60, .relief = 0.3f}).correspondences;

    // Three and five points return true, yet like all rows here they leave the pose as it was;
    // only the scene of two is refused for its size. With one ray or one model point for all, the
    // spread is zero and no scale can normalise it.
    for (const auto& [c, result] : {std::pair{scene(2), false},
                                    {scene(3), true},
                                    {scene(5), true},
                                    {oneRay, false},
                                    {onePoint, false},
                                    {noise, false}}) {
        Matrix4x4 pose = disturbed(kPose);
        EXPECT_EQ(solvePoseNullSpace(c, pose), result);
        EXPECT_THAT(pose, HasElementsOf(disturbed(kPose)));
    }
}

TEST(NullSpaceCombination, ScalesToAProperRotationOrRefuses) {
    const auto combine = [](const Matrix4x4& candidate) {
        float weight = 1;
        return refineNullSpaceCombination({&candidate, 1}, {&weight, 1}, {});
    };
    // The determinant is -8, so the common scale is -1/2: it turns the diagonal into (-1, -1, 1)
    // and the translation into (-1, -2, -3). A null vector has no sign of its own, so the
    // determinant has to decide it.
    const auto flipped = combine(Matrix4x4(Matrix3x3::diagonal({2, 2, -2}), {2, 4, 6}));
    ASSERT_TRUE(flipped);
    EXPECT_TRUE(flipped->isRigid);
    EXPECT_THAT(flipped->pose, IsNear(Matrix4x4(Matrix3x3::diagonal({-1, -1, 1}), {-1, -2, -3}), 1e-5));

    // No single factor makes the axes 1, 1, 2 equally long, so a result comes back but is marked
    // as not rigid. With a zero axis the determinant vanishes, there is no scale to take from it,
    // and no result is returned at all.
    const auto stretched = combine(Matrix4x4::diagonal({1, 1, 2, 1}));
    ASSERT_TRUE(stretched);
    EXPECT_FALSE(stretched->isRigid);
    EXPECT_FALSE(combine(Matrix4x4::diagonal({1, 1, 0, 1})));
}

}  // namespace
}  // namespace kelm
