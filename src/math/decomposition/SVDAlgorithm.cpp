#include "math/decomposition/SVDAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "math/MatrixOperations.h"
#include "math/decomposition/Orthonormal.h"

namespace kelm {
namespace {

bool comesBefore(float a, float b) {
    return a > b || (std::isnan(b) && !std::isnan(a));
}

void swapColumns(Matrix<float>& matrix, int a, int b) {
    for (int r = 0; r < matrix.rows(); ++r) std::swap(matrix.unchecked(r, a), matrix.unchecked(r, b));
}

}  // namespace

const Matrix<float>& SVDAlgorithm::matrixU() {
    if (!u_.empty()) return u_;
    const int m = input_.rows();
    const Matrix<float> scaled = input_ * v_;
    u_.reshape(m, m);
    Vector<bool> present(m);
    for (int j = 0; j < s_.length(); ++j) {
        if (!(s_[j] > kNegligible)) continue;
        // A v / s is as far from orthogonal to the columns before it as S[0] / s times the error of v, which
        // squaring A for the Jacobi types leaves at about 1e-7.
        Vector<float> direction(scaled.column(j));
        for (float& x : direction.elements()) x /= s_[j];
        if (!core::orthonormaliseAgainst(u_, present, direction)) continue;
        u_.column(j).copyFrom(direction);
        present[j] = true;
    }

    // A completed column may point either way along its line, and A v = s u asks for the way that A v points.
    const Vector<bool> fromProduct = present;
    core::completeOrthonormalColumns(u_, present);
    for (int j = 0; j < s_.length(); ++j) {
        if (fromProduct[j] || !(s_[j] > 0.0f) || !(dot(scaled.column(j), u_.column(j)) < 0.0f)) continue;
        Vector<float> column = u_.column(j);
        for (int r = 0; r < m; ++r) column[r] = -column[r];
    }
    return u_;
}

bool SVDAlgorithm::isFinite(const Matrix<float>& matrix) {
    return std::all_of(matrix.data(), matrix.data() + matrix.count(), [](float x) { return std::isfinite(x); });
}

// An insertion sort is stable, needs no copy of the factors, and at O(n² m) costs less than finding them did.
void SVDAlgorithm::sortSingularValues() {
    for (int next = 1; next < s_.length(); ++next) {
        for (int j = next; j > 0 && comesBefore(s_[j], s_[j - 1]); --j) {
            std::swap(s_[j], s_[j - 1]);
            swapColumns(v_, j, j - 1);
            swapColumns(u_, j, j - 1);
        }
    }
}

void SVDAlgorithm::rotateColumns(Matrix<float>& matrix, int p, int q, float cosine, float sine) {
    for (int r = 0; r < matrix.rows(); ++r) {
        const float x = matrix.unchecked(r, p);
        const float y = matrix.unchecked(r, q);
        matrix.unchecked(r, p) = cosine * x + sine * y;
        matrix.unchecked(r, q) = cosine * y - sine * x;
    }
}

}  // namespace kelm
