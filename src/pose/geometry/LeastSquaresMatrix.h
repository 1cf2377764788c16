#pragma once

#include "math/decomposition/SVD.h"
#include "math/geometry/Matrix3x3.h"

namespace kelm {

/// The matrix of unit norm that best solves homogeneous equations in its nine elements, taken row by row, given the
/// decomposition of their coefficients. Its sign is arbitrary.
[[nodiscard]] inline Matrix3x3 leastSquaresMatrix(const SVD& equations) {
    constexpr int kLast = Matrix3x3::kElementCount - 1;
    Matrix3x3 transposed;
    for (int i = 0; i <= kLast; ++i) transposed[i] = equations.matrixV()(i, kLast);
    return transposed.transpose();
}

}  // namespace kelm
