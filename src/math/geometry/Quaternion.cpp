/*
 * Builds rotations from an axis and angle, two directions, a matrix or a rotation vector, and
 * converts them back. The vector part is the axis times the sine of half the angle and w is the
 * cosine, so angles are halved on the way in and doubled on the way out. Divisors that could
 * approach zero are met with a limit value or another branch. As q and -q are the same rotation,
 * slerp and log choose the sign that gives the shorter turn.
 */
#include "math/geometry/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "math/Scalar.h"

namespace kelm {
namespace {

/// Below this length a rotation vector or vector part takes the limit of sin x / x in place of the quotient.
constexpr float kTinyAngle = 1e-6f;

Vector3D anyPerpendicular(const Vector3D& v) {
    // Dropping the smaller of x and z keeps the result from vanishing for any nonzero `v`, even
    // one along an axis.
    const Vector3D perpendicular =
        std::abs(v.x) > std::abs(v.z) ? Vector3D(-v.y, v.x, 0.0f) : Vector3D(0.0f, -v.z, v.y);
    return perpendicular / perpendicular.length();
}

/// The quaternion of a rotation matrix, solved for the component along `axis`, which must be a large one.
Quaternion fromDominantAxis(const Matrix3x3& m, int axis) {
    const int j = (axis + 1) % 3;
    const int k = (axis + 2) % 3;
    // For a rotation matrix the root is twice the component's size, so s is four times it, and the
    // sums and differences below are s times the other components. A half turn about x, diag(1,
    // -1, -1), gives s = 4 and x = 1.
    const float s = 2.0f * std::sqrt(1.0f + m(axis, axis) - m(j, j) - m(k, k));
    Vector3D v;
    v[axis] = 0.25f * s;
    v[j] = (m(axis, j) + m(j, axis)) / s;
    v[k] = (m(axis, k) + m(k, axis)) / s;
    return {v, (m(k, j) - m(j, k)) / s};
}

}  // namespace

Quaternion Quaternion::fromAxisAngle(const Vector3D& axis, float angle) {
    constexpr float kShortestAxis = 0.001f;
    const float length = axis.length();
    // Written as a negation so that a NaN length also yields the identity.
    if (!(length > kShortestAxis)) return identity();
    return {axis * (core::fastSin(angle / 2.0f) / length), core::fastCos(angle / 2.0f)};
}

Quaternion Quaternion::fromTwoVectors(const Vector3D& a, const Vector3D& b) {
    // In float, the rounding error of w² alone would carry opposite vectors past this bound.
    constexpr double kOpposite = 1e-7;
    const double lengths = std::sqrt(a.preciseDot(a) * b.preciseDot(b));
    const double k = lengths > 0.0 ? 0.5 / lengths : 0.0;
    // This is (1 + cos θ) / 2, the squared cosine of half the angle. Perpendicular unit vectors
    // give 0.5, hence w = 0.707 and a vector part of the same length.
    const double wSquared = 0.5 + a.preciseDot(b) * k;
    if (wSquared <= kOpposite) return {anyPerpendicular(a), 0.0f};

    const double halfAngleCosine = std::sqrt(wSquared);
    return {a.cross(b) * static_cast<float>(k / halfAngleCosine), static_cast<float>(halfAngleCosine)};
}

Quaternion Quaternion::fromRotationMatrix(const Matrix3x3& m) {
    // The trace is 4w² - 1, so here w exceeds 0.5 and s is above 2. Otherwise the largest of x²,
    // y² and z² is at least 1/4, which makes its component a sound divisor.
    if (const float trace = m.trace(); trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        const Vector3D antisymmetric(m(2, 1) - m(1, 2), m(0, 2) - m(2, 0), m(1, 0) - m(0, 1));
        return Quaternion(antisymmetric / s, 0.25f * s).normalized();
    }
    const int largestDiagonal = m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2) ? 0 : m(1, 1) > m(2, 2) ? 1 : 2;
    return fromDominantAxis(m, largestDiagonal).normalized();
}

Quaternion Quaternion::exp(const Vector3D& v) {
    const float angle = v.length();
    // Divides by the whole angle because `v` already carries it as its length.
    const float k = angle < kTinyAngle ? 0.5f : core::fastSin(angle / 2.0f) / angle;
    return {k * v, core::fastCos(angle / 2.0f)};
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
    // Keeps the sine that the weights are divided by away from zero.
    constexpr float kLargestCosine = 0.9999f;
    const Quaternion from = a.normalized();
    Quaternion to = b.normalized();
    if (from.dot(to) < 0.0f) to = -to;

    const float arc = std::acos(std::min(from.dot(to), kLargestCosine));
    const float sine = core::fastSin(arc);
    return from * (core::fastSin((1.0f - t) * arc) / sine) + to * (core::fastSin(t * arc) / sine);
}

Quaternion& Quaternion::set(bool toUnitNorm, float xValue, float yValue, float zValue, float wValue) {
    *this = {xValue, yValue, zValue, wValue};
    return toUnitNorm ? normalize() : *this;
}

Quaternion Quaternion::normalized() const {
    return *this * core::invSqrt(squaredNorm());
}

Vector3D Quaternion::log() const {
    const float sine = vector().length();
    // Rounding can lift the sine just above 1, where asin would return NaN.
    const float k = sine < kTinyAngle ? 2.0f : 2.0f * std::asin(std::min(sine, 1.0f)) / sine;
    return vector() * (w < 0.0f ? -k : k);
}

Quaternion Quaternion::pow(float t) const {
    constexpr float kNoAxis = 1e-6f;
    constexpr float kSmallestSine = 0.001f;
    if (vector().squaredLength() < kNoAxis) return *this;

    // atan2 covers half angles up to π, so the sine is also small near w = -1.
    const float halfAngle = std::atan2(vector().length(), w);
    const float sine = core::fastSin(halfAngle);
    const float k = sine < kSmallestSine ? t : core::fastSin(t * halfAngle) / sine;
    return Quaternion(k * vector(), core::fastCos(t * halfAngle)).normalized();
}

Vector3D Quaternion::rotate(const Vector3D& v) {
    constexpr float kUnitTolerance = 1e-6f;
    // Writes the normalised value back into this object, so the call may change it.
    if (std::abs(squaredNorm() - 1.0f) > kUnitTolerance) normalize();
    return (*this * Quaternion(v, 0.0f) * conjugate()).vector();
}

Matrix3x3 Quaternion::toRotationMatrix() const {
    constexpr float kNoRotation = 1e-6f;
    const float norm2 = squaredNorm();
    // Dividing by the squared norm cancels any scale: (0, 0, 2, 2) gives s = 0.25 and an exact
    // quarter turn about z.
    const float s = norm2 > kNoRotation ? 2.0f / norm2 : 0.0f;
    return Matrix3x3::fromRows({1.0f - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y)},
                               {s * (x * y + w * z), 1.0f - s * (x * x + z * z), s * (y * z - w * x)},
                               {s * (x * z - w * y), s * (y * z + w * x), 1.0f - s * (x * x + y * y)});
}

Vector3D Quaternion::toEulerAngles() const {
    const float roll = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
    // The clamp keeps rounding near a pitch of ±π/2 from making asin return NaN. The formulas
    // presume a unit quaternion.
    const float pitch = std::asin(std::clamp(2.0f * (w * y - z * x), -1.0f, 1.0f));
    const float yaw = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
    return {roll, pitch, yaw};
}

std::array<Matrix3x3, 4> Quaternion::rotationMatrixDerivatives() const {
    return {2.0f * Matrix3x3::fromColumns({x, y, z}, {y, -x, w}, {z, -w, -x}),
            2.0f * Matrix3x3::fromColumns({-y, x, -w}, {x, y, z}, {w, z, -y}),
            2.0f * Matrix3x3::fromColumns({-z, w, x}, {-w, -z, y}, {x, y, z}),
            2.0f * Matrix3x3::fromColumns({w, z, -y}, {-z, w, x}, {y, -x, w})};
}

}  // namespace kelm
