/*
 * Builds rotation matrices and inverts 3×3 matrices. A rotation about a coordinate axis is written
 * out directly, and one about any other axis comes from Rodrigues' formula on the normalised axis.
 * The inverse is the adjugate over `determinant`.
 */
#include "math/geometry/Matrix3x3.h"

#include <cmath>

#include "math/geometry/Angles.h"

namespace kelm {
namespace {

/// Keeps the zeros and the one exact, which the general formula would not.
Matrix3x3 rotationAboutCoordinateAxis(int axis, float sine, float cosine) {
    // The cyclic order keeps the turn right-handed: for z (2), i is x and j is y, so r(1, 0) =
    // sin.
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    Matrix3x3 r;
    r(i, i) = r(j, j) = cosine;
    r(j, i) = sine;
    r(i, j) = -sine;
    return r;
}

}  // namespace

Matrix3x3 Matrix3x3::rotation(const Vector3D& axis, float radians) {
    const float sine = std::sin(radians);
    const float cosine = std::cos(radians);
    for (int i = 0; i < 3; ++i) {
        // A zero axis matches at i = 0, so it never reaches the division below; (0, 0, -2) matches
        // at i = 2 with the sine negated.
        if (axis[(i + 1) % 3] == 0.0f && axis[(i + 2) % 3] == 0.0f) {
            return rotationAboutCoordinateAxis(i, axis[i] < 0.0f ? -sine : sine, cosine);
        }
    }

    const Vector3D n = axis / axis.length();
    return outerProduct(n, n) * (1.0f - cosine) + identity() * cosine + skew(n) * sine;
}

Matrix3x3& Matrix3x3::rotateDegrees(const Vector3D& axis, float degrees) {
    return rotate(axis, toRadians(degrees));
}

float Matrix3x3::determinant() const {
    const Elements& m = elements();
    return m[0] * m[4] * m[8] - m[0] * m[7] * m[5] - m[8] * m[1] * m[3] + m[5] * m[1] * m[6] + m[7] * m[3] * m[2] -
           m[4] * m[6] * m[2];
}

Matrix3x3 Matrix3x3::inverse() const {
    constexpr float kSingular = 1e-6f;
    const float det = determinant();
    // The negated `>` also sends a NaN determinant here.
    if (!(std::abs(det) > kSingular)) return identity();

    const Matrix3x3 adjugate =
        fromRows(column(1).cross(column(2)), column(2).cross(column(0)), column(0).cross(column(1)));
    return adjugate / det;
}

}  // namespace kelm
