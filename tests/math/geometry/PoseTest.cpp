/*
 * Checks a pose that can be set and read as a matrix, a quaternion or Euler angles. One helper
 * sets the same rotation in a chosen form, and the tests compare what comes out in the other
 * forms, after composing and after inverting, with plain matrix products. Which form was set last
 * matters to callers: it decides whether angles come back as given and whether a scale in the
 * matrix survives. Further tests cover twists, equality and the exchange of axes.
 */
#include "math/geometry/Pose.h"

#include <utility>

#include <gmock/gmock.h>

#include "math/geometry/Angles.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;
using test::referenceRotation;
using test::TestRandom;

constexpr Vector3D kX(1, 0, 0);
constexpr Vector3D kZ(0, 0, 1);

// The angles turn about z, x and z again, each with its sign reversed, and the first one acts
// first on a vector.
Matrix3x3 matrixOfAngles(const Vector3D& angles) {
    return referenceRotation(kZ, -angles[2]) * referenceRotation(kX, -angles[1]) * referenceRotation(kZ, -angles[0]);
}

enum class Form { Matrix, Quaternion, EulerAngles };
constexpr Form kForms[] = {Form::Matrix, Form::Quaternion, Form::EulerAngles};

/// Sets a pose that held another rotation in all three forms.
Pose poseSetAs(Form form, const Vector3D& angles, const Vector3D& t) {
    Pose pose;
    pose.setIdentity();
    switch (form) {
        case Form::Matrix: pose.setMatrix4x4({matrixOfAngles(angles), t}); break;
        case Form::Quaternion: pose.setQuaternion(Quaternion::fromRotationMatrix(matrixOfAngles(angles)), t); break;
        case Form::EulerAngles: pose.setEulerAngles(angles, t); break;
    }
    return pose;
}

/// The matrix exponential by its power series.
Matrix4x4 seriesExponential(const Matrix4x4& m) {
    Matrix4x4 sum;
    Matrix4x4 term;
    // The inner assignment runs first: term becomes m^k / k!, then it is added to the sum. Both
    // start as the identity, the term for k = 0. Even at a half turn the first rotation term left
    // out, pi^25 / 25!, is only about 2e-13.
    for (int k = 1; k < 25; ++k) sum += term *= m / static_cast<float>(k);
    return sum;
}

TEST(Pose, StartsAsTheIdentityInEveryForm) {
    EXPECT_THAT(Pose(), HasElementsOf(Matrix4x4()));
    EXPECT_THAT(Pose().quaternion(), IsNear({0, 0, 0, 1}, 2e-7));
    EXPECT_EQ(Pose().eulerAngles(), Vector3D());
}

TEST(Pose, ReadsEveryFormFromEveryOther) {
    TestRandom random;
    for (int trial = 0; trial < 20; ++trial) {
        // The middle angle keeps clear of 0 and pi, where the other two cannot be told apart, and
        // those stay within pi, so there is just one triple to read back.
        const Vector3D angles{random.uniform(-3, 3), random.uniform(0.1f, 3), random.uniform(-3, 3)};
        const Vector3D t = test::randomVector(random);
        const Matrix3x3 r = matrixOfAngles(angles);
        for (const Form form : kForms) {
            EXPECT_THAT(poseSetAs(form, angles, t), IsNear(Matrix4x4(r, t), 1e-5));
            // Each reading starts from a freshly set pose, so no earlier reading can have supplied
            // the form that is asked for.
            EXPECT_THAT(poseSetAs(form, angles, t).quaternion().toRotationMatrix(), IsNear(r, 1e-5));
            EXPECT_THAT(poseSetAs(form, angles, t).eulerAngles(), IsNear(angles, 1e-5));
        }
    }
}

// At a middle angle of 0 both other turns share one axis and add up, 0.1 + 0.2. At pi the second
// is reversed, 0.5 - 0.2. The third angle is then reported as 0.
TEST(Pose, GivesTheWholeTurnToTheFirstAngleInGimbalLock) {
    for (const Form form : {Form::Matrix, Form::Quaternion}) {
        EXPECT_THAT(poseSetAs(form, {0.1f, 0, 0.2f}, {}).eulerAngles(), IsNear({0.3, 0, 0}, 1e-5));
        EXPECT_THAT(poseSetAs(form, {0.5f, kPi, 0.2f}, {}).eulerAngles(), IsNear({0.3, kPi, 0}, 1e-5));
    }
    EXPECT_THAT(Pose(Matrix3x3::diagonal({1, -1, -1}), {}).eulerAngles(), IsNear({0, kPi, 0}, 1e-6));
    // Angles that were set as such come back untouched, even in gimbal lock and beyond a full
    // turn.
    EXPECT_EQ(poseSetAs(Form::EulerAngles, {0.1f, 0, 7}, {}).eulerAngles(), Vector3D(0.1f, 0, 7));
}

TEST(Pose, ComposesAndInvertsLikeItsMatrixWhateverItWasSetAs) {
    const auto a = [](Form form) { return poseSetAs(form, {0.3f, 1.2f, -2}, {1, 2, 3}); };
    const auto b = [](Form form) { return poseSetAs(form, {-1, 2.5f, 0.4f}, {-2, 0.5f, 1}); };
    const Matrix4x4 ma = a(Form::Matrix).toMatrix4x4();
    const Matrix4x4 mb = b(Form::Matrix).toMatrix4x4();
    for (const Form first : kForms) {
        EXPECT_THAT(a(first).inverse(), IsNear(ma.inverse(), 1e-5));
        for (const Form second : kForms) {
            EXPECT_THAT(a(first).compose(b(second)), IsNear(ma * mb, 1e-5));
            EXPECT_THAT(a(first).composeInverse(b(second)), IsNear(ma * mb.inverse(), 1e-5));
        }
    }
}

TEST(Pose, LosesAScaleOnlyThroughACopyOrAProductOfStoredMatrices) {
    const Matrix3x3 scaled = Matrix3x3::identity() * 2;
    const Pose original(scaled, {1, 2, 3});
    // Copy construction drops the factor 2 from the rotation, while the assignment and the move
    // below keep it. Passing a pose by value can therefore change it.
    EXPECT_THAT(Pose(original), IsNear(Matrix4x4({}, {1, 2, 3}), 1e-6));

    Pose assigned;
    assigned = original;
    EXPECT_EQ(assigned.rotationMatrix(), scaled);
    EXPECT_EQ(Pose(std::move(assigned)).rotationMatrix(), scaled);

    // With a pose set from a quaternion the product keeps the scale; with one set from a matrix it
    // loses it.
    EXPECT_EQ(original.compose(Pose(Quaternion(), {})).rotationMatrix(), scaled);
    EXPECT_EQ(original.compose(Pose(Matrix4x4())).rotationMatrix(), Matrix3x3());
    EXPECT_EQ(original.composeInverse(Pose(Matrix4x4())).rotationMatrix(), Matrix3x3());
}

TEST(Pose, FollowsATwistOfAnySize) {
    const Vector3D u(1, 2, 3);
    for (const float angle : {0.0f, 5e-5f, 5e-4f, 1.1e-3f, 0.5f, kPi}) {
        SCOPED_TRACE(angle);
        // The axis has length 1, so the length of w is the angle. The small angles matter because
        // quotients by the angle are undefined at 0 and lose digits near it.
        const Vector3D w = Vector3D(0.6f, 0, -0.8f) * angle;
        Matrix4x4 twist(Matrix3x3::skew(w), u);
        // The constructor leaves a 1 in the corner, but the bottom row of a twist is zero
        // throughout.
        twist(3, 3) = 0;
        Pose pose;
        pose.setExponential(u, w);
        EXPECT_THAT(pose, IsNear(seriesExponential(twist), 1e-5));
    }
}

TEST(Pose, IsEqualWithinAThousandthButNotAcrossTheQuaternionSign) {
    const Quaternion q(0.6f, 0, 0, 0.8f);
    const Pose pose(q, {1, 2, 3});
    EXPECT_TRUE(pose == Pose(Quaternion(0.6f, 0.0009f, 0, 0.8f), {1.0009f, 2, 3}));
    EXPECT_FALSE(pose == Pose(Quaternion(0.6f, 0.0011f, 0, 0.8f), {1, 2, 3}));
    EXPECT_FALSE(pose == Pose(q, {1.0011f, 2, 3}));
    // q and -q describe the same rotation, yet the components are compared one by one, so a caller
    // has to bring the signs into line first.
    EXPECT_FALSE(pose == Pose(-q, {1, 2, 3}));
}

TEST(Pose, ExchangesAxesForTheDevice) {
    const Vector3D angles(0.7f, 1, -0.4f);
    const Matrix3x3 r = matrixOfAngles(angles);
    const Matrix3x3 z = referenceRotation(kZ, -kPi / 2);
    // The axis is x turned by the first angle, so r * tip equals the rotation with the middle
    // angle raised by pi / 2. In the same way r * z raises the first angle, and z * r the third.
    const Matrix3x3 tip = referenceRotation(referenceRotation(kZ, angles[0]) * kX, -kPi / 2);
    const Pose pose = poseSetAs(Form::Matrix, angles, {});
    EXPECT_THAT(pose.rotationInDeviceAxes(Pose::DeviceAxes::Tipped), IsNear(r * tip, 1e-5));
    EXPECT_THAT(pose.rotationInDeviceAxes(Pose::DeviceAxes::TurnedObject), IsNear(r * z, 1e-6));
    EXPECT_THAT(pose.rotationInDeviceAxes(Pose::DeviceAxes::TurnedCamera), IsNear(z * r, 1e-6));
    // A value outside the enumeration yields the identity, not the pose's own rotation.
    EXPECT_EQ(pose.rotationInDeviceAxes(Pose::DeviceAxes{3}), Matrix3x3::identity());
}

}  // namespace
}  // namespace kelm
