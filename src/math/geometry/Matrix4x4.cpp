/*
 * Builds view and projection matrices, changes transforms in place and inverts them. Both
 * projections start from the same depth rows, then fill in x and y and multiply on the left, so
 * they act after whatever the matrix already holds. The determinant and the inverse both rest on
 * signed 3×3 minors.
 */
#include "math/geometry/Matrix4x4.h"

#include <cmath>

#include "math/geometry/Angles.h"

namespace kelm {
namespace {

/// The part that every projection shares: it takes z = -near and z = -far to the depths -1 and 1, with w = -z.
Matrix4x4 depthProjection(float near, float far) {
    Matrix4x4 projection = Matrix4x4::zero();
    // With near 1 and far 3 this row is (0, 0, -2, -3): z = -1 gives -1 over w = 1, and z = -3
    // gives 3 over w = 3.
    projection(2, 2) = -(far + near) / (far - near);
    projection(2, 3) = -2.0f * far * near / (far - near);
    projection(3, 2) = -1.0f;
    return projection;
}

}  // namespace

Matrix4x4 Matrix4x4::lookAt(const Vector3D& eye, const Vector3D& centre, const Vector3D& up) {
    const Vector3D forward = (centre - eye).normalized();
    // `up` may have any length but must not be parallel to the view, or the cross product is zero
    // and leaves no side axis.
    const Vector3D side = forward.cross(up).normalized();
    const Matrix3x3 axes = Matrix3x3::fromRows(side, side.cross(forward), forward);
    return {axes, -(axes * eye)};
}

Matrix4x4& Matrix4x4::translate(const Vector3D& offset) {
    setColumn(3, multiplyVector({offset, 1.0f}));
    return *this;
}

Matrix4x4& Matrix4x4::rotate(const Vector3D& axis, float radians) {
    return *this *= Matrix4x4(Matrix3x3::rotation(axis, radians), Vector3D());
}

Matrix4x4& Matrix4x4::rotateDegrees(const Vector3D& axis, float degrees) {
    return rotate(axis, toRadians(degrees));
}

Matrix4x4& Matrix4x4::scale(float x, float y, float z) {
    setColumn(0, column(0) * x);
    setColumn(1, column(1) * y);
    setColumn(2, column(2) * z);
    return *this;
}

Matrix4x4& Matrix4x4::perspective(float verticalFovDegrees, float aspect, float near, float far) {
    const float halfAngle = toRadians(verticalFovDegrees * 0.5f);
    // The cotangent of half the angle: 90° gives 1, and an aspect of 2 then halves the x scale.
    const float focalLength = std::cos(halfAngle) / std::sin(halfAngle);
    Matrix4x4 projection = depthProjection(near, far);
    projection(0, 0) = focalLength / aspect;
    projection(1, 1) = focalLength;
    return *this = projection * *this;
}

Matrix4x4& Matrix4x4::frustum(float left, float right, float bottom, float top, float near, float far) {
    Matrix4x4 projection = depthProjection(near, far);
    projection(0, 0) = 2.0f * near / (right - left);
    projection(0, 2) = (right + left) / (right - left);
    projection(1, 1) = 2.0f * near / (top - bottom);
    projection(1, 2) = (top + bottom) / (top - bottom);
    return *this = projection * *this;
}

float Matrix4x4::cofactor(int r, int c) const {
    const float minorValue = without<Matrix3x3>(r, c).determinant();
    return (r + c) % 2 == 0 ? minorValue : -minorValue;
}

float Matrix4x4::determinant() const {
    // Along the bottom row, so that the translation of an affine transform adds no rounding error.
    return row(3).dot({cofactor(3, 0), cofactor(3, 1), cofactor(3, 2), cofactor(3, 3)});
}

Matrix4x4 Matrix4x4::inverse() const {
    constexpr float kSingular = 1e-10f;
    Matrix4x4 adjugate;
    for (int r = 0; r < kOrder; ++r) {
        for (int c = 0; c < kOrder; ++c) adjugate(c, r) = cofactor(r, c);
    }
    // Column 3 of the adjugate holds the bottom row's cofactors, so this is `determinant` without
    // computing them again.
    const float det = row(3).dot(adjugate.column(3));
    return std::abs(det) < kSingular ? identity() : adjugate / det;
}

}  // namespace kelm
