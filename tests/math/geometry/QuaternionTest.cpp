/*
 * Checks Quaternion against rotation matrices and against results worked out by hand. AxisAngle
 * supplies the same turn both as a reference matrix and as a quaternion, and rotations() gathers
 * the turns that several tests loop over. Most comparisons go through toRotationMatrix(), because
 * q and -q stand for one rotation; the tests of pow and slerp compare the four components
 * directly, so there the sign counts too. Components are given in the order x, y, z, w. The later
 * tests cover degenerate input, changes in place, derivatives and fitting.
 */
#include "math/geometry/Quaternion.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "math/geometry/Angles.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::IsNear;
using test::referenceRotation;
using test::TestRandom;

// The axis must have unit length, since quaternion() scales it by the sine of the half angle
// without normalising. A half turn about x gives (1, 0, 0, cos(π/2)), so w is almost zero.
struct AxisAngle {
    Vector3D axis;
    float angle;

    Matrix3x3 matrix() const { return referenceRotation(axis, angle); }
    Quaternion quaternion() const { return {axis * std::sin(angle / 2), std::cos(angle / 2)}; }
};

/// No turn, half turns that reach each branch of the matrix conversion, and random turns.
std::vector<AxisAngle> rotations() {
    std::vector<AxisAngle> all = {
        {{1, 0, 0}, 0}, {{1, 0, 0}, kPi}, {{0, 1, 0}, kPi}, {{0, 0, 1}, kPi}, {{0.6f, -0.8f, 0}, kPi}};
    TestRandom random;
    for (int i = 0; i < 50; ++i) all.push_back({test::randomDirection(random), random.uniform(-kPi, kPi)});
    return all;
}

TEST(Quaternion, EveryFormGivesTheSameRotation) {
    const Vector3D v(0.3f, -0.5f, 0.8f);
    for (const AxisAngle& turn : rotations()) {
        const Matrix3x3 expected = turn.matrix();
        SCOPED_TRACE(testing::PrintToString(expected));
        // The axis is tripled because fromAxisAngle has to ignore its length, while exp reads the
        // length of its argument as the whole angle, not half of it.
        for (Quaternion q :
             {Quaternion::fromAxisAngle(3 * turn.axis, turn.angle), Quaternion::exp(turn.axis * turn.angle),
              Quaternion::fromRotationMatrix(expected), Quaternion::fromApproximateRotation(expected)}) {
            EXPECT_NEAR(q.squaredNorm(), 1, 1e-5);
            EXPECT_THAT(q.toRotationMatrix(), IsNear(expected, 1e-5));
            EXPECT_THAT(q.rotate(v), IsNear(expected * v, 1e-5));
            EXPECT_THAT(q.inverse().toRotationMatrix(), IsNear(expected.transpose(), 1e-5));
        }
    }
}

TEST(Quaternion, MultipliesLikeItsMatrix) {
    const AxisAngle a{{0.6f, 0, 0.8f}, 1};
    for (const AxisAngle& b : rotations()) {
        // The in-place product appends its argument on the right, giving A·B, and premultiply puts
        // it on the left, giving B·A. Rotations about different axes don't commute, so swapping
        // the two would show.
        EXPECT_THAT((a.quaternion() *= b.quaternion()).toRotationMatrix(), IsNear(a.matrix() * b.matrix(), 1e-5));
        EXPECT_THAT(a.quaternion().premultiply(b.quaternion()).toRotationMatrix(),
                    IsNear(b.matrix() * a.matrix(), 1e-5));
    }
}

TEST(Quaternion, LogGivesTheShortRotationVectorForEitherSign) {
    for (const float angle : {0.0f, 1e-7f, 1e-3f, 1.0f, -2.5f}) {
        const AxisAngle turn{{0, 0.6f, -0.8f}, angle};
        // The tolerance shrinks with the angle, so a tiny turn can't pass by returning zero, and
        // for angle 0 the result must be exactly zero.
        EXPECT_THAT(turn.quaternion().log(), IsNear(turn.axis * angle, 1e-5 * std::abs(angle)));
        // Negation makes w negative here, and twice the arc cosine of w would then give the long
        // way round, 2π - 2.5 instead of 2.5 for the last angle.
        EXPECT_THAT((-turn.quaternion()).log(), IsNear(turn.axis * angle, 1e-5 * std::abs(angle)));
    }
}

TEST(Quaternion, ArcSinesSurviveRoundingPastOne) {
    // Rounding can leave a sine just above 1, where asin returns NaN. In the second case
    // 2·0.707107² is about 1.0000006, and the pitch must still come out as π/2.
    EXPECT_THAT(Quaternion(1.000001f, 0, 0, 0).log(), IsNear({kPi, 0, 0}, 1e-5));
    EXPECT_FLOAT_EQ(Quaternion(0, 0.707107f, 0, 0.707107f).toEulerAngles().y, kPi / 2);
}

TEST(Quaternion, ReadsRollPitchAndYaw) {
    // The turn about x is applied first and the one about z last; the angles come back as x, y, z.
    const Matrix3x3 r =
        referenceRotation({0, 0, 1}, 2.5) * referenceRotation({0, 1, 0}, -0.7) * referenceRotation({1, 0, 0}, 0.4);
    EXPECT_THAT(Quaternion::fromRotationMatrix(r).toEulerAngles(), IsNear({0.4, -0.7, 2.5}, 1e-5));
}

TEST(Quaternion, TurnsOneDirectionOntoAnotherByTheShortestArc) {
    TestRandom random;
    for (int trial = 0; trial < 200; ++trial) {
        const Vector3D a = test::randomDirection(random);
        const Vector3D b = test::randomDirection(random);
        const Quaternion q = Quaternion::fromTwoVectors(3 * a, 0.2f * b);
        EXPECT_NEAR(q.squaredNorm(), 1, 1e-5);
        EXPECT_THAT(q.toRotationMatrix() * a, IsNear(b, 1e-5));
        // A half turn about a + b would also carry a onto b. Requiring the axis to be
        // perpendicular to a rules out such longer ways.
        EXPECT_NEAR(q.vector().dot(a), 0, 1e-5);
    }
}

TEST(Quaternion, TakesAHalfTurnBetweenOppositeDirections) {
    TestRandom random;
    // For opposite vectors the cross product vanishes and gives no axis, so one has to be chosen.
    // The coordinate directions catch a choice that happens to be parallel to the input.
    std::vector<Vector3D> directions = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int i = 0; i < 200; ++i) directions.push_back(test::randomDirection(random));
    for (const Vector3D& a : directions) {
        const Quaternion q = Quaternion::fromTwoVectors(a, -9.81f * a);
        EXPECT_NEAR(q.squaredNorm(), 1, 1e-5);
        EXPECT_THAT(q.toRotationMatrix() * a, IsNear(-a, 1e-5));
    }
}

TEST(Quaternion, InterpolatesAndExtrapolatesAlongTheShorterArc) {
    const AxisAngle start{{1, 0, 0}, 0.5f};
    const AxisAngle step{{0, 0.6f, 0.8f}, 2};
    const Quaternion end = start.quaternion() * step.quaternion();
    for (const float t : {0.0f, 0.25f, 1.0f, 1.4f, -0.5f}) {
        const Quaternion part = AxisAngle{step.axis, t * step.angle}.quaternion();
        EXPECT_THAT(step.quaternion().pow(t), IsNear(part, 1e-5));
        EXPECT_THAT(Quaternion::slerp(start.quaternion(), end, t), IsNear(start.quaternion() * part, 1e-4));
        // Neither the lengths 2 and 3 nor the opposite sign of the end may matter: slerp has to
        // normalise both and flip the end onto the shorter arc, keeping the sign of the start.
        EXPECT_THAT(Quaternion::slerp(2 * start.quaternion(), -3 * end, t), IsNear(start.quaternion() * part, 1e-4));
    }
    EXPECT_THAT(Quaternion::slerp(end, end, 0.5f), IsNear(end, 1e-4));
    // Unlike slerp, lerp keeps the lengths: 0.75·4 = 3 and 0.25·8 = 2.
    EXPECT_THAT(Quaternion::lerp({4, 0, 0, 0}, {0, 0, 0, 8}, 0.25f), IsNear({3, 0, 0, 2}, 0));
}

TEST(Quaternion, HandlesShortAxesAndOtherNorms) {
    EXPECT_EQ(Quaternion::fromAxisAngle({0, 0, 0.0005f}, 1), Quaternion::identity());
    EXPECT_EQ(Quaternion(0.0005f, 0, 0, 1).pow(3), Quaternion(0.0005f, 0, 0, 1));
    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalize(), Quaternion(0, 0, 0, 0));
    EXPECT_EQ(Quaternion(0.0005f, 0, 0, 0).toRotationMatrix(), Matrix3x3::identity());
    EXPECT_THAT(Quaternion().set(true, 0, 3, 0, 4), IsNear({0, 0.6, 0, 0.8}, 1e-6));

    Quaternion q;
    EXPECT_EQ(q.set(false, 0, 0, 2, 0), Quaternion(0, 0, 2, 0));
    EXPECT_THAT(q.inverse(), IsNear({0, 0, -0.25, 0}, 1e-6));
    EXPECT_THAT(q.rotate({1, 2, 3}), IsNear({-1, -2, 3}, 1e-5));
    // q was set with length 2 and not assigned since, so this expects the calls in between to have
    // normalised it in place.
    EXPECT_THAT(q, IsNear({0, 0, 1, 0}, 1e-6));
}

TEST(Quaternion, ChangesInPlace) {
    Quaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.scale(2) += Quaternion(0, 1, 0, -1), Quaternion(2, 5, 6, 7));
    EXPECT_THAT(q.setExp({0, kPi, 0}), IsNear({0, 1, 0, 0}, 1e-5));
    q.setIdentity();
    EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
}

TEST(Quaternion, MatrixDerivativesMatchFiniteDifferences) {
    constexpr float kStep = 0.01f;
    // Multiplying by the squared norm turns each matrix entry into a quadratic in the components.
    // A central difference is exact for quadratics apart from rounding, so the rather large step
    // costs no accuracy.
    const auto matrix = [](const Quaternion& q) { return q.toRotationMatrix() * q.squaredNorm(); };
    const Quaternion q(0.2f, -0.5f, 0.7f, 0.4f);
    const Quaternion steps[] = {{kStep, 0, 0, 0}, {0, kStep, 0, 0}, {0, 0, kStep, 0}, {0, 0, 0, kStep}};
    for (int i = 0; i < 4; ++i) {
        const Matrix3x3 difference = (matrix(q + steps[i]) - matrix(q - steps[i])) / (2 * kStep);
        EXPECT_THAT(q.rotationMatrixDerivatives()[i], IsNear(difference, 1e-3));
    }
}

TEST(Quaternion, FitsARotationToDirectionsOfAnyLength) {
    TestRandom random;
    for (const AxisAngle& turn : rotations()) {
        std::vector<PointCorrespondence> pairs;
        for (int i = 0; i < 5; ++i) {
            const Vector3D direction = test::randomDirection(random);
            pairs.push_back({direction * 4, turn.matrix() * direction * 0.1f});
        }
        Quaternion q;
        EXPECT_LT(Quaternion::fromDirectionPairs(q, pairs), 0.01f);
        EXPECT_THAT(q.toRotationMatrix(), IsNear(turn.matrix(), 1e-3));

        // With one of five rays reversed no rotation fits all pairs, so the returned error has to
        // rise.
        pairs[0].ray = -pairs[0].ray;
        EXPECT_GT(Quaternion::fromDirectionPairs(q, pairs), 0.1f);
    }

    Quaternion untouched(1, 2, 3, 4);
    EXPECT_EQ(Quaternion::fromDirectionPairs(untouched, {}), 0);
    EXPECT_EQ(untouched, Quaternion(1, 2, 3, 4));
}

TEST(Quaternion, FindsTheRotationNearestToAStretchedOne) {
    const Matrix3x3 r = referenceRotation({1, 2, -1}, 2);
    float meanStretch = 0;
    // Scaling the columns of r by positive factors leaves r as the nearest rotation, and the mean
    // stretch is (1.3 + 0.9 + 1.1) / 3 = 1.1.
    const Quaternion q = Quaternion::fromApproximateRotation(r * Matrix3x3::diagonal({1.3f, 0.9f, 1.1f}), &meanStretch);
    EXPECT_THAT(q.toRotationMatrix(), IsNear(r, 1e-3));
    EXPECT_NEAR(meanStretch, 1.1, 1e-3);
}

}  // namespace
}  // namespace kelm
