#pragma once

#include <cstdint>

#include "math/Matrix.h"

namespace kelm::test {

/// The matrix whose element (y, x) is `valueAt(y, x)`.
template <typename T = uint8_t, typename Function>
Matrix<T> planeOf(int rows, int cols, Function valueAt) {
    Matrix<T> plane(rows, cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) plane(y, x) = static_cast<T>(valueAt(y, x));
    }
    return plane;
}

template <typename T = uint8_t>
Matrix<T> flatPlane(int rows, int cols, int value) {
    return planeOf<T>(rows, cols, [=](int, int) { return value; });
}

/// The sum of the part of the `rows` × `cols` block at (top, left) that lies inside the plane.
inline int blockSum(MatrixView<uint8_t> plane, int top, int left, int rows, int cols) {
    int sum = 0;
    for (int y = top; y < top + rows; ++y) {
        for (int x = left; x < left + cols; ++x) sum += plane(y, x);
    }
    return sum;
}

}  // namespace kelm::test
