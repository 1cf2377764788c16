#pragma once

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"

namespace kelm {

/// Whether Mᵀ M is within 0.001 of the identity, in the Frobenius norm.
[[nodiscard]] inline bool isOrthonormal(const Matrix3x3& m) {
    constexpr float kTolerance2 = 1e-6f;
    return (m.transpose() * m - Matrix3x3::identity()).squaredNorm() < kTolerance2;
}

/// Where a pose has the camera, in model coordinates.
[[nodiscard]] inline Vector3D cameraCentre(const Matrix4x4& pose) {
    return -(pose.upper3x3().inverse() * pose.translation());
}

/// The rotation that turns `axis` onto +x and `side` into the half-plane z = 0, y > 0. For parallel vectors, this and
/// the next two give a matrix that is not orthonormal.
[[nodiscard]] inline Matrix3x3 rotationOntoX(const Vector3D& axis, const Vector3D& side) {
    const Vector3D x = axis.normalized();
    const Vector3D y = x.cross(side).cross(x).normalized();
    return Matrix3x3::fromRows(x, y, x.cross(y));
}

/// The rotation that turns `axis` onto +z and `side` into the half-plane y = 0, x > 0.
[[nodiscard]] inline Matrix3x3 rotationOntoZ(const Vector3D& axis, const Vector3D& side) {
    const Matrix3x3 ontoX = rotationOntoX(axis, side);
    return Matrix3x3::fromRows(ontoX.row(1), ontoX.row(2), ontoX.row(0));
}

/// The rotation that turns `from0` into the direction of `to0`, and `from1` as near to that of `to1` as it then can.
[[nodiscard]] inline Matrix3x3 rotationBetweenPairs(const Vector3D& from0, const Vector3D& from1, const Vector3D& to0,
                                                    const Vector3D& to1) {
    return rotationOntoX(to0, to1).transpose() * rotationOntoX(from0, from1);
}

}  // namespace kelm
