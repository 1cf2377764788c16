/*
 * Checks homography fitting and pose recovery for views of a plane, on scenes whose pose is
 * planted and so known beforehand. A point X with normal.dot(X) = 1 is seen along R X + t, which
 * equals (R + t normal^T) X, so the planted pose also gives the homography to expect. The tests
 * climb from the four-point solver to the calculator, which takes correspondences, fits a
 * homography and splits it into pose and plane, and then to the free decomposition functions and
 * the planar pose calls that report through in-out arguments. The random searches are preceded by
 * std::srand, so that their std::rand draws repeat.
 */
#include "pose/calculators/Homography.h"

#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pose/calculators/FourPointHomography.h"
#include "pose/calculators/HomographyDecomposition.h"
#include "pose/geometry/PlaneHomography.h"
#include "pose/views/PlanarPose.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

constexpr Vector3D kUnitZ{0, 0, 1};
const Matrix4x4 kPose =
    plantedPose({.depth = 1.6f, .roll = 0.4f, .tilt = 0.5f, .tiltDirection = 1, .offset = {0.1f, -0.05f}});

// A homography is fixed only up to a factor, so two of them can be compared entry by entry only
// after both get h(2, 2) = 1. The corner entry must not be zero.
Matrix3x3 scaledToOne(const Matrix3x3& h) {
    return h / h(2, 2);
}

// The normal carries the plane's distance in its length: the relation holds for points with
// normal.dot(X) = 1, so kUnitZ stands for the plane z = 1.
Matrix3x3 inducedBy(const Matrix4x4& pose, const Vector3D& normal) {
    return pose.upper3x3() + Matrix3x3::outerProduct(pose.translation(), normal);
}

TEST(FourPointHomography, MapsItsFourPointsAtAnyScale) {
    using Sample = std::array<PointCorrespondence, 4>;
    const Sample unitSized = {{{{0, 0, 1}, {0.1f, 0.2f, 1}},
                               {{1, 0, 1}, {0.9f, 0.1f, 1}},
                               {{1, 1, 1}, {0.7f, 0.8f, 1}},
                               {{0, 1, 1}, {0.2f, 0.6f, 1}}}};
    // Here the third components are 640 and 25 rather than 1, so (102, 390, 640) stands for the
    // point (0.159, 0.609). A solver that ignored them would pass the first sample and fail this
    // one.
    const Sample pixelsToModules = {{{{102, 390, 640}, {3.5f, 21.5f, 25}},
                                     {{120, 80, 640}, {3.5f, 3.5f, 25}},
                                     {{450, 110, 640}, {21.5f, 3.5f, 25}},
                                     {{380, 350, 640}, {18.5f, 18.5f, 25}}}};
    for (const Sample& c : {unitSized, pixelsToModules}) {
        // The normalisation takes x and y as they are, which suits points with z = 1 only.
        Sample n = c;
        for (auto& [model, ray] : n) {
            model /= model.z;
            ray /= ray.z;
        }
        // The general solver gets the raw sample and the normalised one its divided copy, yet both
        // must satisfy the same raw points, since dividing a vector by its z leaves the point it
        // stands for unchanged.
        for (const Matrix3x3& h : {homographyFromFourCorrespondences(c[0], c[1], c[2], c[3]),
                                   normalisedHomographyFromFourCorrespondences(n[0], n[1], n[2], n[3])}) {
            for (const auto& [model, ray] : c) EXPECT_THAT((h * model).toVector2D(), IsNear(ray.toVector2D(), 1e-4));
        }
    }
}

TEST(FourPointHomography, KeepsTheScaleAndSignOfItsConstruction) {
    // Model and ray are the same point with weights 2 and 3, so the mapping is the identity up to
    // a factor. Comparing mapped points would hide that factor, which is why the whole matrix is
    // compared with 12 times the identity.
    const auto corner = [](float x, float y) { return PointCorrespondence{{2 * x, 2 * y, 2}, {3 * x, 3 * y, 3}}; };
    EXPECT_THAT(homographyFromFourCorrespondences(corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)),
                IsNear(Matrix3x3::identity() * 12.0f, 1e-6));
}

TEST(FourPointHomography, NormalisesOntoTheCentredBox) {
    Vector3D p[] = {{10, 2, 1}, {30, 4, 1}, {25, 10, 1}, {15, 6, 1}};
    // The points span x from 10 to 30 and y from 2 to 10, so the centre is (20, 6) and the half
    // sizes are 10 and 4. Hence x becomes 0.1 x - 2 and y becomes 0.25 y - 1.5. The points are
    // overwritten in place: (25, 10) turns into (0.5, 1).
    const Matrix3x3 map = normaliseFourPoints(p[0], p[1], p[2], p[3]);
    EXPECT_THAT(map, IsNear(Matrix3x3::fromRows({0.1f, 0, -2}, {0, 0.25f, -1.5f}, {0, 0, 1}), 1e-6));
    EXPECT_THAT(p[2], IsNear({0.5, 1, 1}, 1e-6));
}

TEST(Homography, RecoversAPlantedPoseAmongOutliers) {
    const PoseScene scene = makePoseScene(kPose, {.count = 28, .outliers = 8});
    for (const bool normalise : {false, true}) {
        for (const auto method :
             {PoseSearchMethod::Msac, PoseSearchMethod::Prosac, PoseSearchMethod::ProsacWithStopping}) {
            SCOPED_TRACE(testing::Message() << normalise << ' ' << static_cast<int>(method));
            // Seeding inside the loops gives each of the six combinations the same start, so a
            // failure does not depend on which ones ran before it.
            std::srand(1);
            Homography calculator(normalise);
            calculator.setCorrespondences(&scene.correspondences);
            std::vector<bool> inliers;
            ASSERT_EQ(calculator.computePose(inliers, scene.quality, method), scene.inlierCount);

            EXPECT_EQ(inliers, scene.inliers);
            EXPECT_EQ(calculator.correspondences(), &scene.correspondences);
            EXPECT_THAT(scaledToOne(calculator.homography()), IsNear(scaledToOne(inducedBy(kPose, kUnitZ)), 1e-4));
            EXPECT_THAT(calculator.getPose(), IsNear(kPose, 1e-3));
            EXPECT_THAT(calculator.planeNormal(), IsNear(kUnitZ, 1e-3));
            // The homography is the induced one times this distance, here 0.625. The pose keeps
            // the full translation for a plane at distance 1, while scaledTranslation() is that
            // translation times 0.625.
            EXPECT_NEAR(calculator.planeDistance(), 1 / 1.6, 1e-3);
            EXPECT_THAT(calculator.scaledTranslation(), IsNear(kPose.translation() / 1.6f, 1e-3));
            EXPECT_THAT(calculator.plane().origin(), IsNear(kUnitZ / 1.6f, 1e-3));
        }
    }
}

TEST(Homography, NormalisesCoordinatesOfAnySize) {
    PoseScene scene = makePoseScene(kPose, {.count = 12});
    // The rays now have the size of large pixel coordinates. The tolerance of 1 further down is
    // therefore tight: it equals 1 / 20000 = 0.00005 in the units of the planted scene.
    for (auto& [model, ray] : scene.correspondences) ray = {ray.xy() * 20000.0f, 1};
    Homography calculator(true);
    calculator.setCorrespondences(&scene.correspondences);
    std::vector<bool> inliers;
    std::srand(1);
    ASSERT_EQ(calculator.robustFit(inliers), 12);
    for (const auto& [model, ray] : scene.correspondences) {
        EXPECT_THAT((calculator.homography() * model).toVector2D(), IsNear(ray.xy(), 1));
    }
}

TEST(Homography, NeedsMoreThanFourSpreadOutCorrespondences) {
    const auto four = observe(kPose, targetCorners());
    const auto collinear = observe(kPose, {{0, 0, 1}, {0.1f, 0, 1}, {0.2f, 0, 1}, {0.3f, 0, 1}, {0.4f, 0, 1}});
    // Four points fit a homography exactly and leave none to confirm it, and five points on the
    // line y = 0 do not determine one. No correspondences at all must end in the same 0 instead of
    // a crash.
    const std::vector<PointCorrespondence>* const cases[] = {nullptr, &four, &collinear};
    for (const auto* correspondences : cases) {
        Homography calculator(true);
        calculator.setCorrespondences(correspondences);
        std::vector<bool> inliers;
        EXPECT_EQ(calculator.computePose(inliers), 0);
        // A failed computation must leave the caller's pointer in place, null included.
        EXPECT_EQ(calculator.correspondences(), correspondences);
    }
}

TEST(Homography, RefusesTwistedSamplesAndMirroredViews) {
    auto bowTie = observe(kPose, targetCorners());
    // Exchanging two neighbouring rays makes the seen outline cross itself, which no view of the
    // plane from its front can do, so the sample is turned down before it yields a homography.
    std::swap(bowTie[0].ray, bowTie[1].ray);
    Homography calculator(false);
    calculator.setCorrespondences(&bowTie);
    EXPECT_FALSE(calculator.fit(std::array{0, 1, 2, 3}));

    PoseScene mirrored = makePoseScene(kPose, {.count = 10});
    for (PointCorrespondence& c : mirrored.correspondences) c.ray.x = -c.ray.x;
    calculator.setCorrespondences(&mirrored.correspondences);
    std::vector<bool> inliers;
    // A mirrored plane is still related to its image by an exact homography, so the fit accepts
    // all ten points. Only the step from homography to pose can notice the mirroring, and
    // computePose then reports 0.
    EXPECT_EQ(calculator.robustFit(inliers, {}, PoseSearchMethod::FitAll), 10);
    EXPECT_EQ(calculator.computePose(inliers, {}, PoseSearchMethod::FitAll), 0);
}

TEST(Homography, AFailedSearchLeavesTheHomographyItStartedFrom) {
    const PoseScene scene = makePoseScene(kPose);
    const Matrix3x3 start = Matrix3x3::fromRows({1, 0, 5}, {0, 1, 5}, {0, 0, 1});
    Homography calculator(true);
    calculator.setCorrespondences(&scene.correspondences);
    std::vector<bool> inliers;
    std::srand(1);
    // This fit succeeds first so that the calculator already holds the results of an earlier
    // search when the start is set. Those must not leak into what the failed search leaves behind.
    ASSERT_GT(calculator.robustFit(inliers), 0);

    calculator.setHomography(start);
    // The start shifts points by 5 in x and y, far from the planted view, and a single trial is
    // too few for this search to replace it.
    calculator.setMaxTrials(1);
    EXPECT_EQ(calculator.robustFit(inliers, scene.quality, PoseSearchMethod::Prosac), 0);
    EXPECT_THAT(calculator.homography(), IsNear(start, 1e-5));
}

TEST(Homography, TakesOnlyAPriorThatFacesThePlane) {
    Homography calculator(false);
    // A tilt of 2 radians is past the quarter turn of about 1.57, so the plane is seen from
    // behind, and a depth of -1 puts it behind the camera.
    for (const Matrix4x4& refused : {plantedPose({.depth = 2, .tilt = 2}), plantedPose({.depth = -1})}) {
        // The good pose is set anew before each refusal. Otherwise the identity found afterwards
        // could be the initial state instead of the result of a reset.
        calculator.setPose(kPose);
        EXPECT_THAT(calculator.homography(), IsNear(inducedBy(kPose, kUnitZ), 1e-6));
        calculator.setPose(refused);
        EXPECT_EQ(calculator.homography(), Matrix3x3::identity());
        EXPECT_EQ(calculator.getPose(), Matrix4x4::identity());
    }
}

TEST(Homography, DecomposesByItsHintUntilThatIsDropped) {
    const Vector3D normal(0.6f, 0, 0.8f);
    Homography calculator(false);
    calculator.setHomography(inducedBy(kPose, normal));
    // The hint is three times too long on purpose: only its direction may count.
    calculator.setPlaneNormal(normal * 3.0f);
    ASSERT_TRUE(calculator.decomposeAll());
    EXPECT_THAT(calculator.getPose(), IsNear(kPose, 1e-4));
    // The plane's origin is where the z axis meets it. With normal (0.6, 0, 0.8), a point (0, 0,
    // z) lies on the plane when 0.8 z equals the distance.
    EXPECT_THAT(calculator.plane().origin(), IsNear(kUnitZ * (calculator.planeDistance() / 0.8f), 1e-4));

    // A vector this short has no usable direction and drops the hint. The normal found earlier
    // stays readable, but without a hint or correspondences nothing is left to choose between the
    // possible decompositions.
    calculator.setPlaneNormal({0.0005f, 0, 0});
    EXPECT_THAT(calculator.planeNormal(), IsNear(normal, 1e-4));
    EXPECT_FALSE(calculator.decomposeAll());

    const auto corners = observe(kPose, targetCorners());
    calculator.setCorrespondences(&corners);
    EXPECT_FALSE(calculator.refine({true, true, true}));
    // Decomposing works again because the observed corners now take the place of the hint, even
    // though refine() has just returned false.
    EXPECT_TRUE(calculator.decomposeAll());
}

TEST(Homography, DescribesItself) {
    EXPECT_EQ(Homography(false).describe(),
              "CameraPoseCalculator, maxReprojectionError2 = 0.008, maxTranslation2 = 0, maxTrials = 10000000, "
              "Homography");
}

TEST(HomographyDecomposition, RecoversMotionAndPlaneEitherWay) {
    TestRandom random;
    for (int i = 0; i < 50; ++i) {
        const Matrix4x4 pose = randomPose(random, 0.5, 0.4f).toMatrix4x4();
        const Vector3D normal = randomRotation(random, 0.6) * kUnitZ;
        // The factor -2.5 changes both size and sign without changing the mapping, so each
        // decomposition has to undo it before the pose can match.
        const Matrix3x3 h = inducedBy(pose, normal) * -2.5f;
        for (const auto& result :
             {decomposeHomographyByVisibility(h, targetCorners(), normal), decomposeHomographyByHint(h, normal)}) {
            ASSERT_TRUE(result) << i;
            EXPECT_THAT(result->pose, IsNear(pose, 1e-3)) << i;
            EXPECT_THAT(result->normal, IsNear(normal, 1e-3)) << i;
        }
    }
}

TEST(HomographyDecomposition, VisiblePointsOutweighThePreviousNormal) {
    const Matrix3x3 h = inducedBy(kPose, kUnitZ);
    // Flipping both translation and normal leaves their product unchanged, so the homography
    // cannot tell the two apart. Without points the previous normal decides, even when it points
    // away from the plane.
    EXPECT_THAT(decomposeHomographyByVisibility(h, {}, -kUnitZ).value().normal, IsNear(-kUnitZ, 1e-4));
    const Vector3D normal = decomposeHomographyByVisibility(h, targetCorners(), -kUnitZ).value().normal;
    // For a point at z = 1 the previous normal -kUnitZ gives a product of -1. The points must
    // overrule it, since a visible point needs a product of at least 0.
    for (const Vector3D& corner : targetCorners()) EXPECT_GE(normal.dot(corner), 0);
}

TEST(HomographyDecomposition, GivesARotationThatRebuildsTheHomography) {
    // Half of these have a negative determinant: -4 and -0.25 for the two mirroring diagonals and
    // -0.68 for the last matrix. The sign must end up in the translation part, not in the
    // rotation.
    const Matrix3x3 cases[] = {
        Matrix3x3::identity(),
        Matrix3x3::diagonal({2, 2, 1}),
        Matrix3x3::diagonal({0.5f, 0.5f, 1}),
        Matrix3x3::diagonal({-2, 2, 1}),
        Matrix3x3::diagonal({-0.5f, 0.5f, 1}),
        Matrix3x3::fromRows({-0.9f, 0.2f, 0.1f}, {0.1f, 0.7f, 0.3f}, {0.2f, -0.1f, 1}),
    };
    for (const Matrix3x3& h : cases) {
        SCOPED_TRACE(testing::PrintToString(h));
        const auto result = decomposeHomographyByVisibility(h, {}, kUnitZ);
        ASSERT_TRUE(result);
        const Matrix3x3 r = result->pose.upper3x3();
        EXPECT_THAT(r * r.transpose(), IsNear(Matrix3x3::identity(), 1e-4));
        // A reflection would pass the orthogonality check as well; only the determinant tells it
        // from a rotation.
        EXPECT_NEAR(r.determinant(), 1, 1e-4);
        // For diag(2, 2, 1), one such split is distance 2, no rotation, normal z and translation
        // (0, 0, -0.5): 2 (1, 1, 1 - 0.5) gives the diagonal back.
        EXPECT_THAT(inducedBy(result->pose, result->normal) * result->distance, IsNear(h, 1e-4));
    }
}

TEST(HomographyDecomposition, RefusesWhatHasNoFinitePose) {
    // This is a proper quarter turn about y, so it is refused for its zero at (2, 2) and not for
    // being singular.
    const Matrix3x3 zeroCorner = Matrix3x3::fromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    // A mirror, and one all but a mirror, leave the normal open.
    const Matrix3x3 cases[] = {zeroCorner, Matrix3x3::diagonal({0, 0, 1}), Matrix3x3::diagonal({-1, 1, 1}),
                               Matrix3x3::diagonal({-1, 1.0003f, 1})};
    for (const Matrix3x3& h : cases) {
        EXPECT_FALSE(decomposeHomographyByVisibility(h, {}, kUnitZ));
        EXPECT_FALSE(decomposeHomographyByHint(h, kUnitZ));
    }
    // The identity does decompose with a normal along z. Here the hint is at right angles to z,
    // which is reason enough to refuse.
    EXPECT_FALSE(decomposeHomographyByHint(Matrix3x3::identity(), {1, 0, 0}));
}

TEST(PlanarPose, FindsThePoseAndScalesItByTheOffset) {
    const PoseScene scene = makePoseScene(kPose, {.outliers = 6});
    std::srand(1);
    Matrix3x3 h;
    Matrix4x4 pose;
    double offset = 1;
    ASSERT_TRUE(planarPoseFromHomographyKeepNormal(scene.correspondences, h, offset, pose));
    EXPECT_THAT(pose, IsNear(kPose, 1e-3));
    EXPECT_THAT(scaledToOne(h), IsNear(scaledToOne(inducedBy(kPose, kUnitZ)), 1e-4));

    Vector3D normal(0.1f, 0, 1);
    // The offset sets the scale of the scene: doubling it doubles the translation and leaves the
    // rotation alone. The normal starts slightly off and must be corrected to kUnitZ.
    offset = 2;
    ASSERT_TRUE(planarPoseFromHomography(scene.correspondences, h, offset, normal, pose));
    EXPECT_THAT(normal, IsNear(kUnitZ, 1e-3));
    EXPECT_THAT(pose, IsNear(Matrix4x4(kPose.upper3x3(), kPose.translation() * 2.0f), 1e-3));
    EXPECT_NEAR(offset, 2 - 2 * kPose.translation().dot(kPose.upper3x3().row(2)), 1e-3);
}

TEST(PlanarPose, WritesNothingOnFailure) {
    // The prior fits the mirrored view, which a hint then refuses.
    PoseScene mirrored = makePoseScene(Matrix4x4::identity());
    for (PointCorrespondence& c : mirrored.correspondences) c.ray.x *= -2;
    const Matrix3x3 prior = Matrix3x3::diagonal({-2, 1, 1});
    // The second set is empty, so failure is tried both after a fit and before one. The arguments
    // are given values that are not defaults, and compared exactly, so any write to them shows.
    for (const auto& correspondences : {mirrored.correspondences, {}}) {
        Matrix3x3 h = prior;
        Matrix4x4 pose = kPose;
        Vector3D normal(0, 0, 2);
        double offset = 3;
        EXPECT_FALSE(planarPoseFromHomography(correspondences, h, offset, normal, pose));
        EXPECT_EQ(h, prior);
        EXPECT_EQ(pose, kPose);
        EXPECT_EQ(normal, Vector3D(0, 0, 2));
        EXPECT_EQ(offset, 3);
    }
}

}  // namespace
}  // namespace kelm
