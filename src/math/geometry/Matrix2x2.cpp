/*
 * Rotates a plane map in place and inverts it through its determinant.
 */
#include "math/geometry/Matrix2x2.h"

#include <cmath>

#include "math/geometry/Angles.h"

namespace kelm {

Matrix2x2& Matrix2x2::rotate(float radians) {
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    // Multiplying on the right makes the turn act before the existing map.
    return *this *= fromRows({c, -s}, {s, c});
}

Matrix2x2& Matrix2x2::rotateDegrees(float degrees) {
    return rotate(toRadians(degrees));
}

Matrix2x2 Matrix2x2::inverse() const {
    constexpr float kSingular = 1e-10f;
    const float det = determinant();
    if (!(std::abs(det) > kSingular)) return identity();

    const Matrix2x2& m = *this;
    // Adjugate over determinant: diag(2, 4) has det 8 and gives diag(0.5, 0.25).
    return fromRows({m(1, 1), -m(0, 1)}, {-m(1, 0), m(0, 0)}) / det;
}

}  // namespace kelm
