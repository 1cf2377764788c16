#include "math/decomposition/Orthonormal.h"

#include <cmath>

#include "math/MatrixOperations.h"

namespace kelm::core {
namespace {

/// The k-th standard basis vector less its components along the present columns.
Vector<float> unspannedPart(MatrixView<float> matrix, VectorView<bool> present, int k) {
    Vector<float> rest(matrix.rows());
    rest[k] = 1;
    for (int c = 0; c < present.length(); ++c) {
        if (!present[c]) continue;
        for (int r = 0; r < matrix.rows(); ++r) rest[r] -= matrix(r, c) * matrix(k, c);
    }
    return rest;
}

}  // namespace

void completeOrthonormalColumns(Matrix<float>& matrix, Vector<bool>& present) {
    constexpr float kSmallestSquaredNorm = 1e-6f;
    int candidate = 0;
    for (int c = 0; c < std::min(matrix.cols(), present.length()); ++c) {
        while (!present[c] && candidate < matrix.rows()) {
            const Vector<float> direction = unspannedPart(matrix, present, candidate++);
            const float squaredNorm = dot(direction, direction);
            if (!(squaredNorm > kSmallestSquaredNorm)) continue;
            const float norm = std::sqrt(squaredNorm);
            for (int r = 0; r < matrix.rows(); ++r) matrix(r, c) = direction[r] / norm;
            present[c] = true;
        }
    }
}

bool isOrthonormal(MatrixView<float> a) {
    const auto n = static_cast<float>(a.cols());
    return meanSquaredDifference(gramMatrix(a), Matrix<float>::identity(a.cols())) < n * (n * 1e-6f);
}

}  // namespace kelm::core
