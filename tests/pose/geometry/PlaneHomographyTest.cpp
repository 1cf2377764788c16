/*
 * Checks the geometry that links a plane, the cameras looking at it and their pixels. Points are
 * sent through the function under test and compared with direct projection, finite differences or
 * values that can be worked out by hand. The camera helpers turn a pose into a camera and a point
 * into its pixel, so that mappings between views and back onto the plane can be checked against
 * the same known points.
 */
#include "pose/geometry/PlaneHomography.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/FeaturePoint.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

const Matrix3x3 kProjective = Matrix3x3::fromRows({1.1f, 0.2f, 0.3f}, {-0.3f, 0.9f, -0.1f}, {0.2f, -0.4f, 1.2f});
const Matrix4x4 kPose = plantedPose({.depth = 2, .roll = 0.3f, .tilt = 0.5f, .offset = {0.1f, 0}});

Vector2D mapped(const Matrix3x3& h, const Vector2D& p) {
    return (h * Vector3D(p, 1)).toVector2D();
}

Camera cameraAt(const Matrix4x4& pose) {
    Camera camera(640, 480, 0.8f);
    camera.setPose(Pose(pose));
    return camera;
}

Vector3D pixelOf(const Camera& camera, const Vector3D& point) {
    // The point is projected to a ray first and the calibration applied afterwards, which keeps
    // the expected pixel independent of the homography functions being tested.
    return camera.calibrationMatrix() * projectedRay(camera.pose().toMatrix4x4(), point);
}

TEST(PlaneHomography, LinearisesLikeCentralDifferences) {
    constexpr float kStep = 0.01f;
    const Vector2D p(0.3f, -0.2f);
    const auto slope = [&](const Vector2D& axis) {
        // Stepping to both sides cancels the second-order term, leaving an error of the order of
        // the step squared, 0.0001.
        return (mapped(kProjective, p + axis * kStep) - mapped(kProjective, p - axis * kStep)) / (2 * kStep);
    };
    const Matrix2x2 expected = Matrix2x2::fromColumns(slope({1, 0}), slope({0, 1}));
    EXPECT_THAT(homographyJacobian2D(kProjective, p), IsNear(expected, 1e-4));
    EXPECT_NEAR(homographyJacobianDeterminant(kProjective, {p, 1}), expected.determinant(), 1e-4);

    const Matrix3x3 affine = affineApproximation(kProjective, {p, 1});
    // Removing the last row and column leaves the 2x2 linear part, which must match the slope at
    // p. The check below it adds that the affine map meets the projective one at p itself, with
    // weight 1 and no division.
    EXPECT_THAT(affine.minor(2, 2), IsNear(expected, 1e-4));
    EXPECT_THAT(affine * Vector3D(p, 1), IsNear(Vector3D(mapped(kProjective, p), 1), 1e-6));
}

TEST(PlaneHomography, MeasuresLocalScaleAndAngle) {
    // A plane seen squarely from depth 4 appears at 1/4 of its size, and the roll of 0.3 shows up
    // with its sign reversed.
    const auto [scale, angle] =
        affineScaleAngle(modelPlaneHomography(plantedPose({.depth = 4, .roll = 0.3f})), {0, 0, 1});
    EXPECT_NEAR(scale, 0.25, 1e-6);
    EXPECT_NEAR(angle, -0.3, 1e-6);
    // A mirror has a negative determinant and thus no valid scale, so a fixed small one is
    // returned.
    EXPECT_EQ(affineScaleAngle(Matrix3x3::diagonal({-1, 1, 1}), {0, 0, 1}).scale, 0.001f);
}

TEST(PlaneHomography, BoundsAMappedRectangle) {
    // The map gives x' = (x - y) / 2 and y' = (x + y) / 2. The smallest x' is (2 - 8) / 2 = -3 and
    // the largest (10 - 4) / 2 = 3, both at mixed corners, so mapping just the two given corners
    // would not be enough.
    const auto [minimum, maximum] =
        mappedRectBounds(Matrix3x3::fromRows({1, -1, 0}, {1, 1, 0}, {0, 0, 2}), {2, 4}, {10, 8});
    EXPECT_EQ(minimum, Vector2D(-3, 3));
    EXPECT_EQ(maximum, Vector2D(3, 9));
}

TEST(PlaneHomography, TransfersPointsOfAPlaneBetweenViews) {
    const Matrix4x4 other = plantedPose({.depth = 3, .roll = -1, .tilt = 0.3f, .tiltDirection = 2});
    // The target view comes first and the source second: the result takes points seen from kPose
    // to where the other camera sees them.
    const Matrix3x3 relative = relativePlaneHomography(cameraAt(other), cameraAt(kPose));
    for (const Vector3D& corner : targetCorners()) {
        EXPECT_THAT(mapped(relative, projectedRay(kPose, corner).xy()), IsNear(projectedRay(other, corner).xy(), 1e-5));
    }

    // The point lies on the given plane, as 0.6 * 0.5 + 0.8 * 2.125 = 2. Off that plane the
    // homography would not predict its second pixel.
    const Vector3D point(0.5f, 0.3f, 2.125f);
    const Matrix3x3 induced = planeInducedPixelHomography(cameraAt(kPose), {0.6f, 0, 0.8f}, 2);
    EXPECT_THAT(mapped(induced, pixelOf(cameraAt({}), point).xy()), IsNear(pixelOf(cameraAt(kPose), point).xy(), 1e-2));
    // A distance of 0 is a special case that yields the camera's own plane homography.
    EXPECT_THAT(planeInducedPixelHomography(cameraAt(kPose), {0, 0, 1}, 0),
                IsNear(cameraAt(kPose).planeHomography(), 1e-3));
}

TEST(PlaneHomography, BackprojectsPixelsOntoAPlaneAhead) {
    const Camera camera = cameraAt(kPose);
    const Vector3D onModel(0.3f, -0.2f, 1);
    const Vector3D onSlope(0.5f, 0.3f, 2.125f);
    EXPECT_THAT(backprojectToModelPlane(camera, pixelOf(camera, onModel)), IsNear(onModel, 1e-5));
    EXPECT_THAT(backprojectToPlane(camera, {0.6f, 0, 0.8f}, pixelOf(camera, onSlope), 2), IsNear(onSlope, 1e-5));

    // The central pixel looks along z. A plane at z = -1 lies behind the camera and one with
    // normal x runs parallel to the ray, so neither is met ahead and the zero vector is returned.
    EXPECT_EQ(backprojectToPlane(cameraAt({}), {0, 0, 1}, {320, 240, 1}, -1), Vector3D());
    EXPECT_EQ(backprojectToPlane(cameraAt({}), {1, 0, 0}, {320, 240, 1}, 1), Vector3D());
}

TEST(PlaneHomography, TurnsAFeatureAngleBackOntoThePlane) {
    FeaturePoint feature(300, 200);
    feature.orientation = 10000;
    // An orientation of 10000 counts as one radian; taking off the roll of 0.3 leaves 0.7. With
    // the plane behind the camera, as below, the angle is 0.
    EXPECT_NEAR(featureAngleOnModelPlane(cameraAt(plantedPose({.depth = 2, .roll = 0.3f})), feature), 0.7, 1e-3);
    EXPECT_EQ(featureAngleOnModelPlane(cameraAt(plantedPose({.depth = -2})), feature), 0);
}

TEST(PlaneHomography, InvertsAPose) {
    EXPECT_THAT(inversePoseMatrix(Pose(kPose)) * kPose, IsNear(Matrix4x4::identity(), 1e-6));
}

TEST(PlaneHomography, AimsAVirtualCameraAtItsTarget) {
    // The target lies straight ahead of the centre, so no tilt is needed and only the roll
    // remains. The translation is the centre itself, which means that the pose leads from camera
    // to world.
    EXPECT_THAT(lookAtPoseMatrix({1, 2, -1}, {1, 2}, 0.4f),
                IsNear(Matrix4x4(referenceRotation({0, 0, 1}, 0.4), {1, 2, -1}), 1e-6));

    const Vector3D centre(1, -0.5f, -1);
    const Vector2D target(0.25f, 0.125f);
    const Vector3D view = Vector3D(target, 1) - centre;
    const Matrix4x4 upright = lookAtPoseMatrix(centre, target, 0);
    EXPECT_THAT(upright.transformPoint({0, 0, view.length()}), IsNear(Vector3D(target, 1), 1e-6));
    // The roll is multiplied on the right, so it turns the camera about its own viewing axis and
    // leaves the aim unchanged.
    EXPECT_THAT(lookAtPoseMatrix(centre, target, 0.4f).upper3x3(),
                IsNear(upright.upper3x3() * referenceRotation({0, 0, 1}, 0.4), 1e-6));

    // The target (0.25, 0.125) corresponds to pixel (320 + 0.25 * 640, 240 + 0.125 * 640) = (480,
    // 320), and aiming at it brings that pixel to the image centre. With unit width and a height
    // of 0.75, the same target is (0.75, 0.5) and the centre (0.5, 0.375).
    EXPECT_THAT(mapped(virtualViewHomography(centre, target, {640, 480}, 0.4f), {480, 320}), IsNear({320, 240}, 1e-2));
    EXPECT_THAT(mapped(virtualViewHomographyUnitWidth(centre, target, 0.4f, 0.75f), {0.75f, 0.5f}),
                IsNear({0.5, 0.375}, 1e-5));
}

}  // namespace
}  // namespace kelm
