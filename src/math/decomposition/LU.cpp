/*
 * Solves linear systems by Gaussian elimination, with both triangles packed into factor_. LU takes
 * the pivots as they come, while LUP first swaps the largest candidate into place and records the
 * row order. Both share eliminateBelow and the substitution in LU::solve, to which LUP passes a
 * reordered right-hand side. invalid_ is set before any work and cleared after the last column, so
 * a half-finished factor is not used.
 */
#include "math/decomposition/LU.h"

#include <cmath>
#include <optional>
#include <utility>

namespace kelm {
namespace {

constexpr float kSmallestPivot = 0.001f;

/// Clears column k below the diagonal and stores the multipliers in its place.
void eliminateBelow(Matrix<float>& factor, int k) {
    const int n = factor.rows();
    // The caller must have checked the pivot. For [2 1; 4 5] the multiplier is 0.5 * 4 = 2 and the
    // last element becomes 5 - 1 * 2 = 3.
    const float inversePivot = 1.0f / factor.unchecked(k, k);
    for (int i = k + 1; i < n; ++i) {
        const float multiplier = inversePivot * factor.unchecked(i, k);
        factor.unchecked(i, k) = multiplier;
        for (int j = k + 1; j < n; ++j) {
            factor.unchecked(i, j) = std::fma(-factor.unchecked(k, j), multiplier, factor.unchecked(i, j));
        }
    }
}

/// The first row from k on with the largest magnitude in column k.
std::optional<int> findPivotRow(MatrixView<float> factor, int k) {
    std::optional<int> pivotRow;
    // Starting from the limit leaves the result empty when no candidate exceeds it. NaN compares
    // false and is passed over.
    float largest = kSmallestPivot;
    for (int i = k; i < factor.rows(); ++i) {
        if (const float magnitude = std::fabs(factor.unchecked(i, k)); magnitude > largest) {
            largest = magnitude;
            pivotRow = i;
        }
    }
    return pivotRow;
}

bool isOdd(std::span<const int> permutation) {
    bool odd = false;
    for (size_t i = 0; i < permutation.size(); ++i) {
        // Each pair out of order flips the parity: {1, 0} has one and is odd, {2, 0, 1} has two
        // and is even.
        for (size_t j = i + 1; j < permutation.size(); ++j) odd ^= permutation[j] < permutation[i];
    }
    return odd;
}

}  // namespace

bool LU::decompose(MatrixView<float> a) {
    invalid_ = true;
    if (!a.isSquare()) return false;
    factor_ = a;
    for (int k = 0; k < factor_.rows(); ++k) {
        // Written as a negated comparison so that NaN is refused as well.
        if (!(std::fabs(factor_(k, k)) >= kSmallestPivot)) return false;
        eliminateBelow(factor_, k);
    }
    invalid_ = false;
    return true;
}

bool LU::solve(VectorView<float> b, Vector<float>& x) const {
    const int n = factor_.rows();
    if (invalid_ || b.length() != n) {
        x.fill(0);
        return false;
    }
    x.resize(n);
    for (int i = 0; i < n; ++i) {
        float rest = b[i];
        for (int k = 0; k < i; ++k) rest = std::fma(-factor_.unchecked(i, k), x[k], rest);
        // No division, since the diagonal of L is all ones. b[i] was read before this write, so b
        // and x may be the same vector.
        x[i] = rest;
    }
    for (int i = n - 1; i >= 0; --i) {
        float rest = x[i];
        for (int j = n - 1; j > i; --j) rest = std::fma(-factor_.unchecked(i, j), x[j], rest);
        x[i] = rest / factor_.unchecked(i, i);
    }
    return true;
}

float LU::determinant() const {
    return invalid_ ? 0 : productOf(factor_.diagonal());
}

bool LU::inverse(Matrix<float>& out) const {
    if (invalid_) return false;
    const int n = factor_.rows();
    out.reshape(n, n);
    Vector<float> unit(n);
    for (int j = 0; j < n; ++j) {
        unit.fill(0);
        unit[j] = 1;
        Vector<float> column = out.column(j);
        // The call is virtual, so for LUP it applies the permutation and this method serves both
        // classes.
        if (!solve(unit, column)) return false;
    }
    return true;
}

bool LUP::decompose(MatrixView<float> a) {
    invalid_ = true;
    if (!a.isSquare()) return false;
    factor_ = a;
    const int n = factor_.rows();
    permutation_.resize(n);
    for (int i = 0; i < n; ++i) permutation_[i] = i;

    for (int k = 0; k < n; ++k) {
        const std::optional<int> pivotRow = findPivotRow(factor_, k);
        if (!pivotRow) return false;
        if (*pivotRow != k) {
            std::swap(permutation_[k], permutation_[*pivotRow]);
            // Swaps whole rows, so that the multipliers already stored left of column k move with
            // their row.
            for (int j = 0; j < n; ++j) std::swap(factor_.unchecked(k, j), factor_.unchecked(*pivotRow, j));
        }
        eliminateBelow(factor_, k);
    }
    invalid_ = false;
    return true;
}

bool LUP::solve(VectorView<float> b, Vector<float>& x) const {
    if (invalid_) return false;
    const int n = factor_.rows();
    // The base method handles the wrong length by setting x to zero and returning false.
    if (b.length() != n) return LU::solve(b, x);
    // Reordering in place would overwrite elements still to be read: with the permutation {1, 0},
    // x[0] = b[1] destroys the b[0] that x[1] needs. A copy of b avoids this.
    if (n > 0 && b.data() == x.data()) return solve(Vector<float>(b), x);

    x.resize(n);
    for (int i = 0; i < n; ++i) x[i] = b[permutation_[i]];
    return LU::solve(x, x);
}

float LUP::determinant() const {
    // Each row swap changes the sign, so an odd permutation negates the product of the pivots.
    return !invalid_ && isOdd(permutation_) ? -LU::determinant() : LU::determinant();
}

}  // namespace kelm
