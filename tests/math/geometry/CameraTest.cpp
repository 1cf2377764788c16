/*
 * Checks a camera whose calibration matrix follows from its image size and focal factor, then the
 * free functions that work on projected points. The camera tests change size, focal factor or
 * matrix in a chosen order and compare the outcome with values worked out by hand, since what was
 * set first decides what a later resize does. Points then run through pose and matrix to pixels
 * and back. The perspective tests of the aspect ratio share one synthetic view of a rectangle with
 * known proportions, and the clipping tests share one lopsided window.
 */
#include "math/geometry/Camera.h"

#include <array>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include "math/geometry/Projective.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::IsNear;
using test::TestRandom;
using testing::ElementsAre;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Matrix3x3 calibration(float fx, float fy, float cx, float cy, float skew = 0) {
    return Matrix3x3::fromRows({fx, skew, cx}, {0, fy, cy}, {0, 0, 1});
}

// The inverse is checked as well because the camera hands it out separately: after a change, one
// of the two could be current and the other left from earlier settings.
void expectCalibration(const Camera& camera, const Matrix3x3& k) {
    EXPECT_THAT(camera.calibrationMatrix(), IsNear(k, 1e-4));
    EXPECT_THAT(camera.inverseCalibrationMatrix() * k, IsNear(Matrix3x3::identity(), 1e-6));
}

// The focal length is the width times the focal factor, 640 * 0.8 = 512, and the principal point
// is the middle of the image. Half the aspect is 480 / 640 / 2 = 0.375. Sides are cut to whole
// pixels and held to 32767.
TEST(Camera, BuildsItsIntrinsicsOnceSizeAndFocalFactorAreKnown) {
    expectCalibration(Camera(640, 480, 0.8f), calibration(512, 512, 320, 240));
    EXPECT_EQ(Camera(640, 480, 0.8f).halfAspect(), 0.375f);
    EXPECT_EQ(Camera().halfAspect(), 0);
    EXPECT_EQ(Camera(1e6f, 480.9f, 0.8f).imageSize(), Size(32767, 480));

    // A width of 0.001 counts as no width. The factor 0.8 is accepted all the same, 0.001 is
    // refused without replacing it, and the matrix stays zero until resize supplies a usable
    // width. The 512 afterwards shows that 0.8 was kept.
    Camera camera(0.001f, 480, 1);
    EXPECT_EQ(camera.width(), 0);
    EXPECT_EQ(camera.halfAspect(), 0.5f);
    EXPECT_FALSE(camera.updateIntrinsics());
    EXPECT_TRUE(camera.setFocalFactor(0.8f));
    EXPECT_FALSE(camera.setFocalFactor(0.001f));
    EXPECT_EQ(camera.calibrationMatrix(), Matrix3x3::zero());
    EXPECT_TRUE(camera.resize(640, 480));
    expectCalibration(camera, calibration(512, 512, 320, 240));
    EXPECT_TRUE(camera.setFocalFactor(0.5f));
    expectCalibration(camera, calibration(320, 320, 320, 240));
}

// The factor is 0.5 / tan(fov / 2): 90 degrees give 0.5 / 1, and 60 give 0.5 / 0.57735. Angles out
// of range and NaN give -1, which a caller has to test for.
TEST(Camera, DerivesTheFocalFactorFromAFieldOfView) {
    EXPECT_FLOAT_EQ(Camera::focalFactorFromFov(90), 0.5f);
    EXPECT_FLOAT_EQ(Camera::focalFactorFromFov(60), 0.8660254f);
    for (const float degrees : {0.05f, 180.0f, kNaN}) EXPECT_EQ(Camera::focalFactorFromFov(degrees), -1);
}

TEST(Camera, TakesOnlyACalibrationMatrix) {
    const Matrix3x3 k = calibration(400, 900, 300, 200, -50);
    Camera camera(640, 480, 0.8f);
    ASSERT_TRUE(camera.setCalibrationMatrix(k));
    // Unequal focal lengths count by their geometric mean, sqrt(400 * 900) = 600.
    EXPECT_FLOAT_EQ(camera.focalFactor(), 600.0f / 640);

    const struct {
        int row, column;
        float value;
    } faults[] = {{0, 0, 0},      {1, 1, -1},      {0, 2, 0},      {1, 2, kNaN},
                  {1, 0, 0.002f}, {2, 0, -0.002f}, {2, 1, 0.002f}, {2, 2, 1.002f}};
    // Each round spoils a single element of a good matrix, so a refusal can only come from the
    // check on that element.
    for (const auto& [row, column, value] : faults) {
        Matrix3x3 faulty = k;
        faulty(row, column) = value;
        EXPECT_FALSE(camera.setCalibrationMatrix(faulty)) << row << ", " << column;
    }
    // After eight refusals the camera still holds the matrix it accepted, so a refused one changes
    // nothing.
    expectCalibration(camera, k);
}

TEST(Camera, ResizesBothFocalLengthsWithTheWidth) {
    Camera camera(640, 480, 0.8f);
    for (const float side : {0.0005f, -1.0f, kNaN}) {
        EXPECT_FALSE(camera.resize(side, 480));
        EXPECT_FALSE(camera.resize(640, side));
    }
    EXPECT_TRUE(camera.resize(640.0005f, 480));
    EXPECT_EQ(camera.width(), 640);

    // Half the width halves both focal lengths, 512 to 256, although the height doubles. The
    // principal point follows each side on its own: 320 to 160, but 240 to 480.
    EXPECT_TRUE(camera.resize(320, 960));
    expectCalibration(camera, calibration(256, 256, 160, 480));
    EXPECT_EQ(camera.halfAspect(), 1.5f);
}

// A matrix set while the camera has no size is taken to belong to the first size that follows, so
// the resize to 1200 x 400 scales nothing. The next one halves both sides, and with them the focal
// lengths, the principal point and the skew.
TEST(Camera, KeepsACalibrationThatCameBeforeItsSize) {
    Camera camera;
    ASSERT_TRUE(camera.setCalibrationMatrix(calibration(400, 900, 300, 200, 10)));
    ASSERT_TRUE(camera.resize(1200, 400));
    expectCalibration(camera, calibration(400, 900, 300, 200, 10));
    EXPECT_FLOAT_EQ(camera.focalFactor(), 0.5f);

    ASSERT_TRUE(camera.resize(600, 200));
    expectCalibration(camera, calibration(200, 450, 150, 100, 5));
}

TEST(Camera, ProjectsARayBackToItsPixel) {
    Camera camera(640, 480, 0.8f);
    camera.setPose(Pose(test::referenceRotation({1, 2, 3}, 0.7), {1, -2, 3}));
    EXPECT_EQ(camera.pixelRay({320, 240}), Vector3D(0, 0, 1));
    // Three of the pixels lie outside the image: projecting has to return them too, and
    // containsPixel is what tells them apart. The factor 7 shows that the distance along the ray
    // drops out.
    for (const Point2D pixel : {Point2D(0, 0), Point2D(639, 479), Point2D(-1, 17), Point2D(640, 5), Point2D(5, 480)}) {
        const Vector3D point = camera.pixelRay(pixel) * 7;
        EXPECT_EQ(camera.projectToPixel(point), pixel);
        // The pose takes world points to camera coordinates, so its inverse first places the
        // camera's point in the world.
        EXPECT_EQ(camera.projectWorldPoint(camera.pose().inverse().transformPoint(point)), pixel);
        EXPECT_EQ(camera.containsPixel(pixel), Rect(0, 0, 640, 480).contains(pixel));
    }

    // The pairs are overwritten with rays whose third coordinate is not divided out. The second
    // entry gives (640 - 2 * 320) / 512 = 0 and (992 - 2 * 240) / 512 = 1 and keeps its 2.
    std::array<PointCorrespondence, 1> pairs = {{{{832, 240, 1}, {640, 992, 2}}}};
    camera.unprojectPairs(pairs);
    EXPECT_EQ(pairs[0].model, Vector3D(1, 0, 1));
    EXPECT_EQ(pairs[0].ray, Vector3D(0, 1, 2));
}

TEST(Camera, KeepsFarAndUndefinedProjectionsOutOfTheImage) {
    const Camera camera(640, 480, 0.8f);
    // 128 * 512 + 320 = 65856 is held to the largest 16-bit value, and the negative y to the
    // smallest.
    EXPECT_EQ(camera.projectToPixel({128, -128, 1}), Point2D(32767, -32768));
    // At depth 0 the x quotient is infinite and goes to the upper limit, while y is 0 / 0, whose
    // NaN goes to the lower one.
    EXPECT_EQ(camera.projectToPixel({1, 0, 0}), Point2D(32767, -32768));
    EXPECT_EQ(Camera().projectToPixel({0, 0, 1}), Point2D(-32768, -32768));
}

TEST(Camera, DistortsRadiallyAndTangentially) {
    Camera camera(200, 100, 0.5f);
    // The order is two radial coefficients, two tangential ones, then the third radial one. In x
    // the tangential part is 2 * 0.02 * 1 * 2 + 0.03 * (5 + 2 * 1) = 0.08 + 0.21, which the focal
    // length of 100 turns into the 8 and 21 below.
    camera.setDistortion({0.1f, 0.01f, 0.02f, 0.03f, 0.001f});
    // The pixel is the normalised point (1, 2): r² = 5, and the radial factor is 1.875.
    EXPECT_THAT(camera.distortPoint({400, 500, 2}), IsNear({100 + 187.5 + 8 + 21, 50 + 375 + 26 + 12, 1}, 1e-3));
}

// The plane lies at depth 1 before the pose is applied: a pixel is unprojected onto it, moved and
// projected again, and the homography has to do the same in one product. Both sides are compared
// as homogeneous vectors, without dividing by depth.
TEST(Camera, CarriesHomographiesBetweenPixelsAndRays) {
    Camera camera(640, 480, 0.8f);
    camera.setPose(Pose(test::referenceRotation({1, 2, 3}, 0.2), {0.1f, -0.2f, 0.3f}));
    const Vector3D pixel(100, 400, 1);
    const Vector3D moved = camera.pose().transformPoint(camera.unproject(pixel));
    const Matrix3x3 h = camera.planeHomography();
    EXPECT_THAT(h * pixel, IsNear(camera.calibrationMatrix() * moved, 1e-3));
    EXPECT_THAT(camera.normalizedHomography(h) * camera.unproject(pixel), IsNear(moved, 1e-5));

    // Halving pixel coordinates turns the first calibration into the second, 512 to 256 and 320 to
    // 160, so between rays nothing is left but the identity.
    const Matrix3x3 halving = Matrix3x3::diagonal({0.5f, 0.5f, 1});
    EXPECT_THAT(Camera::normalizedHomographyBetween(camera, Camera(320, 240, 0.8f), halving),
                IsNear(Matrix3x3(), 1e-6));
}

TEST(Camera, ACopyKeepsThePoseAsItWasSet) {
    Camera camera;
    // With the middle angle at 0 a rotation matrix shows only the sum of the other two, so these
    // values can come back only if the copy carries the angles themselves.
    camera.pose().setEulerAngles({0.1f, 0, 7}, {1, 2, 3});
    EXPECT_EQ(Camera(camera).pose().eulerAngles(), Vector3D(0.1f, 0, 7));
}

/// Lets the corners determine the focal length themselves.
constexpr float kUnknownFocalLength = 0;

/// The corners of a 2 × 1 rectangle at a distance of 5, as a focal length of 600 pixels shows them.
std::array<Vector2D, 4> viewOfRectangle(const Matrix3x3& rotation) {
    const Pose pose(rotation, {0.3f, -0.2f, 5});
    // The division by depth in toVector2D gives the perspective. The corners are measured from the
    // principal point, which is the origin here.
    const auto see = [&](float x, float y) { return pose.transformPoint({x, y, 0}).toVector2D() * 600; };
    return {see(-1, -0.5f), see(1, -0.5f), see(1, 0.5f), see(-1, 0.5f)};
}

// Starting at p1 makes the short side the first one, so the ratio turns from 2 to 0.5 and the
// tolerance shrinks with it.
TEST(QuadAspectRatio, UndoesThePerspectiveOfATiltedRectangle) {
    for (const float tiltX : {-0.7f, 0.3f}) {
        for (const float tiltY : {-0.4f, 0.8f}) {
            const auto [p0, p1, p2, p3] =
                viewOfRectangle(test::referenceRotation({1, 0, 0}, tiltX) * test::referenceRotation({0, 1, 0}, tiltY));
            EXPECT_NEAR(core::quadAspectRatio(p0, p1, p2, p3), 2, 0.01);
            EXPECT_NEAR(core::quadAspectRatio(p1, p2, p3, p0), 0.5, 0.0025);
            EXPECT_NEAR(core::quadAspectRatio(p0, p1, p2, p3, kUnknownFocalLength, 1.0f), 2, 0.01);
        }
    }
}

TEST(QuadAspectRatio, TakesTheGivenFocalLengthOverTheOneThatTheCornersShow) {
    // Turned about its vertical axis, the rectangle keeps its vertical sides parallel in the picture; tilted about an
    // axis near its horizontal one, its horizontal sides stay so nearly parallel that rounding the corners to whole
    // pixels moves the focal length that they show far from the camera's.
    struct View {
        Vector3D axis;
        float angle;
    };
    for (const auto& [axis, angle] : {View{{0, 1, 0}, -0.7f}, View{{0, 1, 0}, 0.4f}, View{{1, 0.02f, 0}, -0.6f},
                                      View{{1, -0.02f, 0}, -0.5f}, View{{1, -0.06f, 0}, 0.6f}}) {
        SCOPED_TRACE(testing::PrintToString(axis));
        std::array<Vector2D, 4> p = viewOfRectangle(test::referenceRotation(axis, angle));
        for (Vector2D& corner : p) corner = Point2D::rounded(corner).toVector2D();
        EXPECT_NEAR(core::quadAspectRatio(p[0], p[1], p[2], p[3], 600), 2, 0.03);
        EXPECT_NEAR(core::quadAspectRatio(p[1], p[2], p[3], p[0], 600), 0.5, 0.0075);
        // Guards the choice of views: if the corners alone came close to 2, the checks above would
        // not show that the given focal length was used.
        EXPECT_GT(std::abs(core::quadAspectRatio(p[0], p[1], p[2], p[3], kUnknownFocalLength, 1.0f) - 2), 0.08)
            << "the corners show it";
    }
}

TEST(QuadAspectRatio, FallsBackToTheSidesAsSeen) {
    EXPECT_FLOAT_EQ(core::quadAspectRatio({0, 0}, {6, 0}, {6, 2}, {0, 2}), 3);
    // The fallback is the ratio of the two sides that meet at the second corner, not a mean of
    // opposite sides: sqrt(3² + 111²) = 111.04 over 280.
    EXPECT_NEAR(core::quadAspectRatio({-104, 4}, {-107, -107}, {173, -108}, {172, 3}), 111.04 / 280, 1e-4);

    TestRandom random;
    for (int trial = 0; trial < 1000; ++trial) {
        std::array<Vector2D, 4> p = viewOfRectangle(test::randomRotation(random, 0.5));
        for (Vector2D& corner : p) corner = Point2D::rounded(corner).toVector2D();
        // Rounding can hide the perspective of a random view to any degree, so only a finite,
        // positive ratio is asked for.
        const float ratio = core::quadAspectRatio(p[0], p[1], p[2], p[3]);
        ASSERT_TRUE(std::isfinite(ratio) && ratio > 0) << testing::PrintToString(p);
    }
}

TEST(QuadAspectRatio, FindsNoPerspectiveInAPixelOfError) {
    // A frontal view of a 240 x 120 rectangle, with each corner up to a pixel off. The sides alone are then up to 1 %
    // off. Taken for perspective, the slight convergence gave a focal length of chance and ratios down to 0.3.
    const std::array<Vector2D, 4> frontal = {{{-84, -84}, {156, -84}, {156, 36}, {-84, 36}}};
    const std::array<Vector2D, 5> errors = {{{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    float worst = 0;
    // The digits of choice in base 5 pick an error for each corner. Choice 7 is 2 + 1 * 5, so p[0]
    // moves by (0, 1), p[1] by (1, 0) and the others stay.
    for (int choice = 0; choice < 5 * 5 * 5 * 5; ++choice) {
        std::array<Vector2D, 4> p = frontal;
        for (int k = 0, rest = choice; k < 4; ++k, rest /= 5) p[k] += errors[rest % 5];
        // The tolerance just covers the sides as seen, at worst about 122 / 239 = 0.5105.
        ASSERT_NEAR(core::quadAspectRatio(p[1], p[2], p[3], p[0], kUnknownFocalLength, 1.0f), 0.5, 0.011)
            << testing::PrintToString(p);
        worst = std::max(worst, std::abs(core::quadAspectRatio(p[1], p[2], p[3], p[0]) - 0.5f));
    }
    // Without the last argument the same corners must still go wrong somewhere, or the loop would
    // pass without showing what that argument does.
    EXPECT_GT(worst, 0.1f) << "the fixture no longer shows the cause";
}

TEST(WarpedRectBounds, ScalesBothExtentsByTheWidth) {
    // The quarter turn swaps the sides, so 100 x 200 comes out as 200 x 100.
    const Matrix3x3 quarterTurn = Matrix3x3::fromRows({0, -2, 0.25f}, {2, 0, -1}, {0, 0, 1});
    const WarpedBounds bounds = core::warpedRectBounds(quarterTurn, {100, 200});
    EXPECT_EQ(bounds.minimum, Vector2D(-1.75f, -1));
    EXPECT_EQ(bounds.size, Size(200, 100));
    // An extent too large for an int is held to its maximum and NaN becomes 0; converting either
    // one directly would be undefined behaviour.
    EXPECT_EQ(core::warpedRectBounds(Matrix3x3::diagonal({1e20f, kNaN, 1}), {100, 200}).size,
              Size(std::numeric_limits<int>::max(), 0));
}

// Bounds x / z to -1 ... 2 and y / z to -0.5 ... 1, so the window is 3 wide and 1.5 high. It is
// off centre, which makes exchanged sides show in the results.
constexpr ViewWindow kWindow{-1, 2, -0.5f, 1};

// The first segment meets the side y = z at depth 1 and x = 2z at depth 0.5, and the latter is
// returned as the last before depth 0. The third segment meets no side, so its start comes back.
TEST(FrustumSideCrossing, IsTheLastOneBeforeTheCameraPlane) {
    EXPECT_THAT(core::frustumSideCrossing({1, 1, 2}, {1, 1, -2}, kWindow), IsNear({1, 1, 0.5}, 1e-6));
    EXPECT_THAT(core::frustumSideCrossing({-4, -1, 8}, {-4, -1, -2}, kWindow), IsNear({-4, -1, 2}, 1e-6));
    EXPECT_EQ(core::frustumSideCrossing({1, 1, 4}, {1, 1, 3}, kWindow), Vector3D(1, 1, 4));
}

TEST(ProjectClipSegment, ClipsEitherEndOrMarksItAsOutside) {
    // A segment wholly beyond a side has that coordinate put one window size past it: x = 2 + 3 =
    // 5, or y = -0.5 - 1.5 = -2. A segment that runs behind the camera is cut at its last side
    // crossing: (1, 0.25) at depth 0.25 projects to (4, 1), which may still lie beyond another
    // side.
    const struct {
        Vector3D p0, p1;
        Vector2D q0, q1;
    } cases[] = {
        {{0, 0, 2}, {2, 1, 2}, {0, 0}, {1, 0.5f}},
        {{-4, -1, 1}, {4, 1, 1}, {-1, -0.25f}, {2, 0.5f}},
        {{-1, -4, 1}, {1, 4, 1}, {-0.125f, -0.5f}, {0.25f, 1}},
        {{3, 0, 1}, {4, 0.5f, 1}, {5, 0}, {5, 0.5f}},
        {{0, -1, 1}, {1, -3, 1}, {0, -2}, {1, -2}},
        {{1, 0.25f, 2}, {1, 0.25f, -2}, {0.5f, 0.125f}, {4, 1}},
        {{0, 0, 0}, {1, 1, -1}, {5, 2.5f}, {5, 2.5f}},
    };
    for (const auto& [p0, p1, q0, q1] : cases) {
        EXPECT_THAT(core::projectClipSegment(p0, p1, kWindow), ElementsAre(IsNear(q0, 1e-6), IsNear(q1, 1e-6)));
        EXPECT_THAT(core::projectClipSegment(p1, p0, kWindow), ElementsAre(IsNear(q1, 1e-6), IsNear(q0, 1e-6)));
    }
}

// The point at y = 0.05 is within the tolerance of 0.1 and is dropped. The end of the last run is
// not kept either, so (0, 4, 1) is missing. A single straight run gives its start twice, and a
// lone point gives nothing.
TEST(PolylineCorners, KeepsTheStartOfEachStraightRun) {
    const auto corners = [](std::vector<Vector3D> points) {
        core::polylineCorners(points, 0.1f);
        return points;
    };
    EXPECT_THAT(corners({{0, 0, 1}, {1, 0.05f, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1}, {1, 3, 1}, {0, 4, 1}}),
                ElementsAre(Vector3D(0, 0, 1), Vector3D(2, 0, 1), Vector3D(2, 2, 1)));
    EXPECT_THAT(corners({{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}), ElementsAre(Vector3D(0, 0, 1), Vector3D(0, 0, 1)));
    EXPECT_THAT(corners({{0, 0, 1}}), testing::IsEmpty());
}

}  // namespace
}  // namespace kelm
