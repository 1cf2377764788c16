#pragma once

#include <array>
#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// The quaternion w + x i + y j + z k, the identity by default. A unit quaternion q stands for the rotation
/// v ↦ q v q*; products are Hamilton's, so p q turns by q first. Angles are in radians.
///
/// Sines, cosines and normalisation are the fast ones of `math/Scalar.h`. A zero quaternion normalises to zero.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}
    constexpr Quaternion(const Vector3D& v, float wValue) : x(v.x), y(v.y), z(v.z), w(wValue) {}

    [[nodiscard]] static constexpr Quaternion identity() { return {}; }
    /// The rotation about an axis of any length; the identity when the axis is no longer than 0.001.
    [[nodiscard]] static Quaternion fromAxisAngle(const Vector3D& axis, float angle);
    /// The shortest rotation that takes the direction of `a` to that of `b`; for opposite directions, a half turn
    /// about some axis perpendicular to them.
    [[nodiscard]] static Quaternion fromTwoVectors(const Vector3D& a, const Vector3D& b);
    /// The unit quaternion of a rotation matrix.
    [[nodiscard]] static Quaternion fromRotationMatrix(const Matrix3x3& m);
    /// The rotation by |v| about v.
    [[nodiscard]] static Quaternion exp(const Vector3D& v);

    /// Fits the rotation that takes the direction of each pair's `model` to that of its `ray`, in least squares and
    /// with either sign. Returns the residual singular value; without pairs, 0 and `result` untouched.
    static float fromDirectionPairs(Quaternion& result, std::span<const PointCorrespondence> pairs);
    /// The unit quaternion, of either sign, whose rotation is nearest to `m`. `largestSingularValue` receives a
    /// measure of the fit that is 1 for an exact rotation.
    [[nodiscard]] static Quaternion fromApproximateRotation(const Matrix3x3& m, float* largestSingularValue = nullptr);

    /// Moves along the shorter arc from `a` (t = 0) to `b` (t = 1), each normalised first; other t extrapolate.
    /// The result is not normalised, and an arc is never taken to be shorter than acos 0.9999.
    [[nodiscard]] static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
    /// (1 - t) a + t b, not normalised.
    [[nodiscard]] static constexpr Quaternion lerp(const Quaternion& a, const Quaternion& b, float t) {
        return a * (1.0f - t) + b * t;
    }

    constexpr void setIdentity() { *this = identity(); }
    Quaternion& set(bool toUnitNorm, float xValue, float yValue, float zValue, float wValue);
    Quaternion& setExp(const Vector3D& v) { return *this = exp(v); }
    Quaternion& normalize() { return *this = normalized(); }
    constexpr Quaternion& scale(float factor) { return *this = *this * factor; }

    constexpr bool operator==(const Quaternion&) const = default;
    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
    constexpr Quaternion operator+(const Quaternion& q) const { return {vector() + q.vector(), w + q.w}; }
    constexpr Quaternion operator-(const Quaternion& q) const { return {vector() - q.vector(), w - q.w}; }
    constexpr Quaternion operator*(float s) const { return {vector() * s, w * s}; }
    friend constexpr Quaternion operator*(float s, const Quaternion& q) { return q * s; }
    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.vector() + q.w * vector() + vector().cross(q.vector()), w * q.w - vector().dot(q.vector())};
    }
    constexpr Quaternion& operator+=(const Quaternion& q) { return *this = *this + q; }
    constexpr Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
    constexpr Quaternion& premultiply(const Quaternion& q) { return *this = q * *this; }

    [[nodiscard]] constexpr Vector3D vector() const { return {x, y, z}; }
    [[nodiscard]] constexpr float dot(const Quaternion& q) const { return vector().dot(q.vector()) + w * q.w; }
    [[nodiscard]] constexpr float squaredNorm() const { return dot(*this); }
    [[nodiscard]] Quaternion normalized() const;

    /// (-x, -y, -z, w), normalised.
    [[nodiscard]] Quaternion conjugate() const { return Quaternion(-vector(), w).normalized(); }
    /// `conjugate()` over the squared norm. That is the opposite rotation, but the algebraic inverse only of a unit
    /// quaternion.
    [[nodiscard]] Quaternion inverse() const { return conjugate() * (1.0f / squaredNorm()); }
    /// The rotation vector of a unit quaternion, at most π long.
    [[nodiscard]] Vector3D log() const;
    /// The rotation about the same axis by `t` times the angle. A vector part shorter than 0.001 has no usable axis,
    /// and the quaternion is returned as it is.
    [[nodiscard]] Quaternion pow(float t) const;

    /// q v q*. Normalises this quaternion first when its squared norm is more than 1e-6 away from 1.
    [[nodiscard]] Vector3D rotate(const Vector3D& v);

    /// The matrix of the rotation, whatever the norm; the identity when the squared norm is at most 1e-6.
    [[nodiscard]] Matrix3x3 toRotationMatrix() const;
    /// (roll, pitch, yaw) of the rotation Rz(yaw) Ry(pitch) Rx(roll). These are not the angles of a `Pose`.
    [[nodiscard]] Vector3D toEulerAngles() const;
    /// The derivatives by x, y, z and w of the matrix of v ↦ q v q*, which scales by the squared norm.
    [[nodiscard]] std::array<Matrix3x3, 4> rotationMatrixDerivatives() const;
};

}  // namespace kelm
