/*
 * Converts a pose's rotation between its three forms, and inverts, chains and compares poses. A
 * setter stores one form and marks it alone as current; the sync functions fill in the others on
 * demand and add their marks. Angles and quaternion are each derived from the matrix, so asking
 * for one when only the other is set leaves all three current. Because reading changes the marks,
 * `inverse` and `compose` test them before they read a rotation.
 */
#include "math/geometry/Pose.h"

#include <cmath>

#include "math/Scalar.h"

namespace kelm {
namespace {

Matrix3x3 matrixOfEulerAngles(const Vector3D& angles) {
    const float sa = std::sin(angles[0]);
    const float ca = std::cos(angles[0]);
    const float sb = std::sin(angles[1]);
    const float cb = std::cos(angles[1]);
    const float sc = std::sin(angles[2]);
    const float cc = std::cos(angles[2]);
    return Matrix3x3::fromRows({ca * cc - sa * cb * sc, sa * cc + ca * cb * sc, sb * sc},
                               {-sa * cb * cc - ca * sc, ca * cb * cc - sa * sc, sb * cc},  //
                               {sa * sb, -ca * sb, cb});
}

float preciseAtan2(double y, double x) {
    return static_cast<float>(std::atan2(y, x));
}

Vector3D eulerAnglesOfMatrix(const Matrix3x3& r) {
    constexpr float kNegligible = 1e-6f;
    // The last row is (sin a sin b, -cos a sin b, cos b), so this root is |sin b|, which puts b in
    // [0, π] whatever angles made the matrix.
    const float sinB = std::sqrt(r(2, 0) * r(2, 0) + r(2, 1) * r(2, 1));
    const float b = preciseAtan2(sinB, r(2, 2));
    if (sinB < kNegligible) {
        // Gimbal lock: a and c turn about the same axis, and a takes all of that turn.
        const bool noTurn = std::abs(r(0, 1)) <= kNegligible && std::abs(r(0, 0)) <= kNegligible;
        // At b = 0 the top row starts with cos(a + c), sin(a + c), so (0.3, 0, 0.2) comes back as
        // (0.5, 0, 0); at b = π it holds a - c instead.
        return {noTurn ? 0.0f : preciseAtan2(r(0, 1), r(0, 0)), b, 0.0f};
    }
    return {preciseAtan2(r(2, 0), -r(2, 1)), b, preciseAtan2(r(0, 2), r(1, 2))};
}

/// a = sin θ / θ, b = (1 - cos θ) / θ² and c = (1 - a) / θ².
struct ExponentialCoefficients {
    float a;
    float b;
    float c;
};

ExponentialCoefficients exponentialCoefficients(float thetaSquared) {
    constexpr float kFirstOrderBelow = 1e-8f;
    constexpr float kSeriesBelow = 1e-6f;
    // The true c is near 1/6, but the term it scales, w × (w × u), is at most θ² |u| long, so zero
    // drops less than 2e-9 |u|.
    if (thetaSquared < kFirstOrderBelow) return {1.0f - thetaSquared / 6.0f, 0.5f, 0.0f};
    if (thetaSquared < kSeriesBelow) {
        const float c = (1.0f - thetaSquared / 20.0f) / 6.0f;
        return {1.0f - c * thetaSquared, 0.5f - thetaSquared / 24.0f, c};
    }

    // Just above the series, both differences would cancel to a digit or two in float.
    const double theta = std::sqrt(double{thetaSquared});
    const double a = std::sin(theta) / theta;
    return {static_cast<float>(a), static_cast<float>((1.0 - std::cos(theta)) / thetaSquared),
            static_cast<float>((1.0 - a) / thetaSquared)};
}

Matrix3x3 fastRotationAboutZ(float angle) {
    const float s = core::fastSin(angle);
    const float c = core::fastCos(angle);
    return Matrix3x3::fromRows({c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
}

}  // namespace

void Pose::setIdentity() {
    *this = Pose();
    validity_ = kEulerAngles | kMatrix | kQuaternion;
}

void Pose::setEulerAngles(const Vector3D& angles, const Vector3D& translation) {
    eulerAngles_ = angles;
    translation_ = translation;
    // Assigned, not or-ed, so that forms computed from the previous rotation are dropped and
    // computed anew on the next read.
    validity_ = kEulerAngles;
}

void Pose::setRotationMatrix(const Matrix3x3& rotation, const Vector3D& translation) {
    matrix_ = rotation;
    translation_ = translation;
    validity_ = kMatrix;
}

void Pose::setQuaternion(const Quaternion& rotation, const Vector3D& translation) {
    quaternion_ = rotation;
    translation_ = translation;
    validity_ = kQuaternion;
}

void Pose::setMatrix4x4(const Matrix4x4& transform) {
    setRotationMatrix(transform.upper3x3(), transform.translation());
}

void Pose::setExponential(const Vector3D& u, const Vector3D& w) {
    const auto [a, b, c] = exponentialCoefficients(w.squaredLength());
    const Matrix3x3 wCross = Matrix3x3::skew(w);
    // R = I + a [w]× + b [w]×² and t = (I + b [w]× + c [w]×²) u. For w = (0, 0, π/2) and u = (1,
    // 0, 0), a = 0.637, b = 0.405 and c = 0.147, which gives a quarter turn about z and t =
    // (0.637, 0.637, 0).
    setRotationMatrix(Matrix3x3::identity() + a * wCross + b * (wCross * wCross),
                      u + b * w.cross(u) + c * w.cross(w.cross(u)));
}

Pose Pose::inverse() const {
    // After the next line this would be false even for a pose set as a quaternion, and the result
    // would be kept as a matrix.
    const bool asQuaternion = holds(kQuaternion) && !holds(kMatrix);
    const Matrix3x3 transposed = rotationMatrix().transpose();
    const Vector3D t = transposed * -translation_;
    return asQuaternion ? Pose(quaternion_.inverse(), t) : Pose(transposed, t);
}

// Products of two stored matrices pass through the quaternion, so that a long chain of them stays a rotation.

Pose Pose::compose(const Pose& other) const {
    const bool fromMatrices = holds(kMatrix) && other.holds(kMatrix);
    const Matrix3x3 r = rotationMatrix() * other.rotationMatrix();
    const Vector3D t = transformPoint(other.translation_);
    return fromMatrices ? Pose(Quaternion::fromRotationMatrix(r), t) : Pose(r, t);
}

Pose Pose::composeInverse(const Pose& other) const {
    if (!holds(kMatrix) || !other.holds(kMatrix)) return compose(other.inverse());
    const Matrix3x3 r = matrix_ * other.matrix_.transpose();
    return {Quaternion::fromRotationMatrix(r), translation_ - r * other.translation_};
}

Matrix3x3 Pose::rotationInDeviceAxes(DeviceAxes mode) const {
    constexpr Matrix3x3 kZ = Matrix3x3::fromColumns({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    constexpr Matrix3x3 kX = Matrix3x3::fromColumns({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    const Matrix3x3& r = rotationMatrix();
    switch (mode) {
        // Z on the right takes the columns (c0, c1, c2) of R to (-c1, c0, c2); on the left it
        // takes the rows (r0, r1, r2) to (r1, -r0, r2).
        case DeviceAxes::TurnedObject: return r * kZ;
        case DeviceAxes::TurnedCamera: return kZ * r;
        case DeviceAxes::Tipped: {
            // This may store new angles in the pose but leaves the matrix alone, so the reference
            // `r` stays good.
            const float a = eulerAngles()[0];
            return r * fastRotationAboutZ(a) * kX * fastRotationAboutZ(-a);
        }
    }
    return Matrix3x3::identity();
}

bool Pose::operator==(const Pose& other) const {
    constexpr float kSquaredTolerance = 1e-6f;
    return (quaternion() - other.quaternion()).squaredNorm() < kSquaredTolerance &&
           (translation_ - other.translation_).squaredLength() < kSquaredTolerance;
}

void Pose::syncRotationMatrix() const {
    if (validity_ == 0) return;
    // Exactly one of the two is current here, since neither is derived from the other without the
    // matrix being marked too.
    matrix_ = holds(kQuaternion) ? quaternion_.toRotationMatrix() : matrixOfEulerAngles(eulerAngles_);
    validity_ |= kMatrix;
}

void Pose::syncQuaternion() const {
    quaternion_ = Quaternion::fromRotationMatrix(rotationMatrix());
    validity_ |= kQuaternion;
}

void Pose::syncEulerAngles() const {
    eulerAngles_ = eulerAnglesOfMatrix(rotationMatrix());
    validity_ |= kEulerAngles;
}

}  // namespace kelm
