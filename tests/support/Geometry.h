#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>

#include "math/geometry/Line2D.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Pose.h"
#include "math/geometry/Quaternion.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/Rect.h"
#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm::test {

// `IsNear` for the fixed-size types.

template <FixedVector V>
Numbers numbersOf(const V& v, AsNumbers) {
    Numbers numbers{1, kDimension<V>, {}};
    for (int i = 0; i < kDimension<V>; ++i) numbers.values.push_back(v[i]);
    return numbers;
}

template <typename Derived, typename Column>
Numbers numbersOf(const SquareMatrix<Derived, Column>& m, AsNumbers) {
    const Derived transposed = m.transpose();
    return {Derived::kOrder, Derived::kOrder, {transposed.elements().begin(), transposed.elements().end()}};
}

/// Tells q from -q; compare `toRotationMatrix()` where the sign is free.
inline Numbers numbersOf(const Quaternion& q, AsNumbers) {
    return {1, 4, {q.x, q.y, q.z, q.w}};
}

/// A pose compares as its 4 × 4 transform, with another pose or with a `Matrix4x4`.
inline Numbers numbersOf(const Pose& pose, AsNumbers tag) {
    return numbersOf(pose.toMatrix4x4(), tag);
}

inline Numbers numbersOf(const Line2D& line, AsNumbers tag) {
    return numbersOf(line.coefficients(), tag);
}

/// The right-handed rotation about an axis of any length, by Rodrigues' formula in double precision. It uses none of
/// the library's arithmetic.
inline Matrix3x3 referenceRotation(const Vector3D& axis, double angle) {
    const double length = std::hypot(double{axis.x}, double{axis.y}, double{axis.z});
    const std::array<double, 3> n = {axis.x / length, axis.y / length, axis.z / length};
    const double cross[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
    Matrix3x3 rotation;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rotation(r, c) = static_cast<float>((r == c ? std::cos(angle) : 0.0) + std::sin(angle) * cross[r][c] +
                                                (1 - std::cos(angle)) * n[r] * n[c]);
        }
    }
    return rotation;
}

/// The angle, in radians, of the rotation that leads from one rotation matrix to the other.
inline double angleBetween(const Matrix3x3& a, const Matrix3x3& b) {
    const Matrix3x3 r = a.transpose() * b;
    const double sine = std::hypot(double{r(2, 1) - r(1, 2)}, double{r(0, 2) - r(2, 0)}, double{r(1, 0) - r(0, 1)}) / 2;
    return std::atan2(sine, (r.trace() - 1.0) / 2);
}

/// Each component within ±extent.
inline Vector3D randomVector(TestRandom& random, float extent = 1) {
    return {random.uniform(-extent, extent), random.uniform(-extent, extent), random.uniform(-extent, extent)};
}

/// A unit vector, uniform on the sphere.
inline Vector3D randomDirection(TestRandom& random) {
    const Vector3D v{random.normal(), random.normal(), random.normal()};
    return v / v.length();
}

inline Matrix3x3 randomRotation(TestRandom& random, double maxAngle = std::numbers::pi) {
    const Vector3D axis = randomDirection(random);
    return referenceRotation(axis, random.uniformDouble(0, maxAngle));
}

/// Turned by up to `maxAngle` and moved by up to `maxShift` along each axis.
inline Pose randomPose(TestRandom& random, double maxAngle = std::numbers::pi, float maxShift = 1) {
    const Matrix3x3 rotation = randomRotation(random, maxAngle);
    return {rotation, randomVector(random, maxShift)};
}

}  // namespace kelm::test

// How GoogleTest shows these types in a failure.
namespace kelm {

inline void PrintTo(Point2D p, std::ostream* out) {
    *out << '(' << p.x << ", " << p.y << ')';
}

inline void PrintTo(Size size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << '[' << rect.x0 << ", " << rect.x1 << ") x [" << rect.y0 << ", " << rect.y1 << ')';
}

inline void PrintTo(const Vector2D& v, std::ostream* out) {
    *out << test::numbersOf(v, {});
}

inline void PrintTo(const Vector3D& v, std::ostream* out) {
    *out << test::numbersOf(v, {});
}

inline void PrintTo(const Matrix3x3& m, std::ostream* out) {
    *out << test::numbersOf(m, {});
}

inline void PrintTo(const Matrix4x4& m, std::ostream* out) {
    *out << test::numbersOf(m, {});
}

}  // namespace kelm
