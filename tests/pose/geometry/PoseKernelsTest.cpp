/*
 * Checks the geometry that relates one point seen in two views, against answers worked out by hand
 * or from a known pose. A point becomes a correspondence through seenTwice, and the depth
 * functions must get it back from there. The pose maps coordinates of the first view into the
 * second, and the depth and front tests rest on that direction. Where a function here reports
 * failure, the tests want its output argument as it was.
 */
#include "pose/geometry/PoseKernels.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pose/geometry/RayDepths.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

const Matrix4x4 kSideways(referenceRotation({0, 1, 0}, 0.2), {-1, 0.1f, 0.2f});
const Matrix4x4 kUpwards(Matrix3x3(), {0, -1, 0});

// Dividing by z gives the first ray the form (x, y, 1) even for a point behind the view: (0.2,
// 0.5, -3) becomes about (-0.07, -0.17, 1), so only the recovered depth shows the sign.
PointCorrespondence seenTwice(const Matrix4x4& pose, const Vector3D& point) {
    return {point / point.z, projectedRay(pose, point)};
}

TEST(RayDepths, RecoverAPointAndTellWhetherItIsInFront) {
    for (const auto locate : {depthAlongDirection, depthAlongDirectionLeastSquares, pointOnDirectionAndRay}) {
        for (const Matrix4x4& pose : {kSideways, kUpwards}) {
            for (const Vector3D& truth : {Vector3D(0.3f, -0.4f, 2), Vector3D(0.2f, 0.5f, -3)}) {
                Vector3D point;
                EXPECT_EQ(locate(seenTwice(pose, truth), pose, point), truth.z > 0);
                EXPECT_THAT(point, IsNear(truth, 1e-4));
            }
        }

        Vector3D untouched(7, 8, 9);
        // At depth 5000 with a baseline of 1 the rays are parallel to within 0.0002 rad, which is
        // too little to fix a point.
        EXPECT_FALSE(locate(seenTwice(kUpwards, {0, 0, 5000}), kUpwards, untouched));
        EXPECT_EQ(untouched, Vector3D(7, 8, 9));
    }
}

TEST(RayDepths, RequireAPointInFrontOfBothViews) {
    // Depth z in the first view is z - 2 in the second: 3 becomes 1, and 1 becomes -1. The
    // undecided point lies on the axis of motion, where both rays coincide and leave its depth
    // open.
    const Matrix4x4 advanced(Matrix3x3(), {0, 0, -2});
    const PointCorrespondence ahead = seenTwice(advanced, {1, 0, 3});
    const PointCorrespondence passed = seenTwice(advanced, {0, 1, 1});
    const PointCorrespondence undecided = seenTwice(advanced, {0, 0, 1});
    EXPECT_TRUE(isInFrontOfBothViews(ahead, advanced));
    EXPECT_FALSE(isInFrontOfBothViews(passed, advanced));
    EXPECT_FALSE(isInFrontOfBothViews({passed.ray, passed.model}, advanced.inverse()));

    EXPECT_TRUE(allInFrontOfBothViews({}, advanced));
    EXPECT_TRUE(allInFrontOfBothViews(std::vector{ahead, undecided}, advanced));
    EXPECT_FALSE(allInFrontOfBothViews(std::vector{ahead, passed}, advanced));
}

TEST(RayDepths, FindTheClosestApproachOfTwoLines) {
    // The first direction turns onto -x: the lines (4 - 2 s, 3, 5) and (u, 0, u).
    const Matrix4x4 pose(referenceRotation({0, 0, 1}, std::numbers::pi / 2), {4, 3, 5});
    const auto [s, u, squaredDistance] = rayClosestApproach({0, 2, 0}, {1, 0, 1}, pose);
    EXPECT_THAT((Vector3D(s, u, squaredDistance)), IsNear({-0.5, 5, 9}, 1e-5));

    // Parallel lines have no single closest pair, so both parameters are 0 and the distance is
    // that of the origins: 16 + 9 + 25 = 50.
    const ClosestApproach parallel = rayClosestApproach({0, 0, 1}, {0, 0, 2}, pose);
    EXPECT_EQ(Vector3D(parallel.s, parallel.u, parallel.squaredDistance), Vector3D(0, 0, 50));
}

TEST(PoseKernels, AppendTheCorrespondencesThatAgree) {
    const Vector3D point(0.3f, -0.4f, 2);
    const Vector3D image = projectedRay(kSideways, point);
    const std::vector<PointCorrespondence> all = {
        {image + Vector3D(0, 0.0011f, 0), point}, {image + Vector3D(0.0009f, 0, 0), point}, {point, image}};
    // Not empty at the start, so a final size of 2 shows that results are appended and that just
    // one of the three was taken: 0.0009 off passes, 0.0011 does not.
    std::vector<PointCorrespondence> agreeing(1);
    filterByPose(all, kSideways, agreeing);
    ASSERT_EQ(agreeing.size(), 2u);
    EXPECT_EQ(agreeing[1].model, all[1].model);
}

TEST(PoseKernels, HoldATriangleToItsSmallestLimit) {
    // An area of 6 and a circumradius of 2.5.
    const Vector3D a(0, 0, 1), b(3, 0, 1), c(0, 4, 1);
    // The squared circumradius times the area is 6.25 × 6 = 37.5, equal to the smallest limit here
    // and just above the 37.4 below.
    EXPECT_TRUE(isWellShapedTriangle(a, c, b, 37.5f, 40, 50));
    EXPECT_FALSE(isWellShapedTriangle(a, b, c, 40, 37.4f, 50));
    EXPECT_FALSE(isWellShapedTriangle(a, b, {6, 0, 1}, 1e30f, 1e30f, 1e30f));
}

TEST(PoseKernels, OrthonormalizeAPoseMatrix) {
    const Matrix3x3 rotation = kSideways.upper3x3();
    const Vector3D t = kSideways.translation();
    const Matrix3x3 shear = Matrix3x3::fromRows({2, 0, 0}, {0.3f, 1.5f, 0}, {-0.2f, 0.4f, 3});
    const Matrix3x3 flip = Matrix3x3::diagonal({1, -1, 1});
    Matrix4x4 homogeneous(rotation, t * 4);
    homogeneous(3, 3) = 4;

    for (Matrix4x4 pose :
         {kSideways, homogeneous, Matrix4x4(rotation * shear, shear * t), {rotation * flip, flip * t}}) {
        ASSERT_TRUE(orthonormalizePoseMatrix(pose));
        EXPECT_THAT(pose, IsNear(kSideways, 1e-5));
    }

    // A zero in the corner cannot be divided out, and a vanished axis cannot be rebuilt by
    // scaling.
    homogeneous(3, 3) = 0;
    for (const Matrix4x4& degenerate : {homogeneous, Matrix4x4(rotation * Matrix3x3::diagonal({1, 0, 1}), t)}) {
        Matrix4x4 pose = degenerate;
        EXPECT_FALSE(orthonormalizePoseMatrix(pose));
        EXPECT_THAT(pose, HasElementsOf(degenerate));
    }
}

}  // namespace
}  // namespace kelm
