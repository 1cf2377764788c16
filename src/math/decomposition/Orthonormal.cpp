#include "math/decomposition/Orthonormal.h"

#include <algorithm>
#include <cmath>

#include "math/MatrixOperations.h"

namespace kelm::core {

// What rounding leaves of a removed component is a fraction of the length removed, and dividing by a short remainder
// enlarges it; a second pass takes it away, and then the remainder is orthogonal to the last bits.
bool orthonormaliseAgainst(MatrixView<float> matrix, VectorView<bool> present, Vector<float>& direction) {
    constexpr float kSmallestSquaredNorm = 1e-6f;
    constexpr int kPasses = 2;
    const int columns = std::min(matrix.cols(), present.length());
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int c = 0; c < columns; ++c) {
            if (!present[c]) continue;
            const VectorView<float> column = matrix.column(c);
            const float component = dot(column, direction);
            for (int r = 0; r < direction.length(); ++r) direction[r] -= component * column[r];
        }
    }
    const float squaredNorm = dot(direction, direction);
    if (!(squaredNorm > kSmallestSquaredNorm)) return false;
    const float norm = std::sqrt(squaredNorm);
    for (float& x : direction.elements()) x /= norm;
    return true;
}

void completeOrthonormalColumns(Matrix<float>& matrix, Vector<bool>& present) {
    int candidate = 0;
    for (int c = 0; c < std::min(matrix.cols(), present.length()); ++c) {
        while (!present[c] && candidate < matrix.rows()) {
            Vector<float> direction(matrix.rows());
            direction[candidate++] = 1;
            if (!orthonormaliseAgainst(matrix, present, direction)) continue;
            matrix.column(c).copyFrom(direction);
            present[c] = true;
        }
    }
}

bool isOrthonormal(MatrixView<float> a) {
    const auto n = static_cast<float>(a.cols());
    return meanSquaredDifference(gramMatrix(a), Matrix<float>::identity(a.cols())) < n * (n * 1e-6f);
}

}  // namespace kelm::core
