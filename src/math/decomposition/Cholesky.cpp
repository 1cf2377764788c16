/*
 * Factors a symmetric positive-definite matrix into a lower triangle times its transpose and
 * answers later queries from that triangle. decompose clears the factor, then one of two routines
 * fills it a column at a time until it ends or refuses a radicand. solve, determinant and inverse
 * work from the factor and first check invalid_, which becomes false when a routine has run to its
 * end.
 */
#include "math/decomposition/Cholesky.h"

#include <cmath>

namespace kelm {
namespace {

// NaN compares false and is refused too, so the square root is real and its reciprocal stays at
// about 1000 or less.
bool isUsableRadicand(float radicand) {
    return radicand >= 1e-6f;
}

bool factoriseByOuterProducts(MatrixView<float> a, Matrix<float>& l) {
    const int n = a.rows();
    Matrix<float> rest(a);
    for (int k = 0; k < n; ++k) {
        const float radicand = rest(k, k);
        if (!isUsableRadicand(radicand)) return false;
        l(k, k) = std::sqrt(radicand);
        const float inverseRoot = 1.0f / l(k, k);
        const float inverseRadicand = 1.0f / radicand;
        for (int j = k + 1; j < n; ++j) {
            l(j, k) = rest(j, k) * inverseRoot;
            // Works from rest because l(i, k) is not yet set for i > j. With A = [4 2; 2 5], l(1,
            // 0) = 2 / 2 = 1 and rest(1, 1) = 5 - 2 * 2 / 4 = 4.
            for (int i = j; i < n; ++i) rest(i, j) = std::fma(-rest(j, k) * rest(i, k), inverseRadicand, rest(i, j));
        }
    }
    return true;
}

bool factoriseByColumns(MatrixView<float> a, Matrix<float>& l) {
    // Needs the columns before j to be finished in rows i and j.
    const auto unexplained = [&](int i, int j) {
        float rest = a(i, j);
        for (int k = 0; k < j; ++k) rest = std::fma(-l.unchecked(i, k), l.unchecked(j, k), rest);
        return rest;
    };
    for (int j = 0; j < a.rows(); ++j) {
        const float radicand = unexplained(j, j);
        if (!isUsableRadicand(radicand)) return false;
        l(j, j) = std::sqrt(radicand);
        const float inverseRoot = 1.0f / l(j, j);
        for (int i = j + 1; i < a.rows(); ++i) l(i, j) = unexplained(i, j) * inverseRoot;
    }
    return true;
}

Matrix<float> invertLowerTriangular(MatrixView<float> l) {
    Matrix<float> inverse(l.rows(), l.rows());
    for (int j = 0; j < l.rows(); ++j) {
        inverse(j, j) = 1.0f / l(j, j);
        for (int i = j - 1; i >= 0; --i) {
            float sum = 0;
            for (int k = j; k > i; --k) sum = std::fma(inverse(j, k), l(k, i), sum);
            inverse(j, i) = -sum / l(i, i);
        }
    }
    return inverse;
}

}  // namespace

bool Cholesky::decompose(MatrixView<float> a) {
    invalid_ = true;
    if (!a.isSquare()) return false;
    factor_.reshape(a.rows(), a.rows());
    // The routines write the lower triangle alone and may stop early, so old values would
    // otherwise remain.
    factor_.fill(0);
    switch (algorithm_) {
        case Algorithm::OuterProduct: invalid_ = !factoriseByOuterProducts(a, factor_); break;
        case Algorithm::ColumnByColumn: invalid_ = !factoriseByColumns(a, factor_); break;
    }
    return !invalid_;
}

bool Cholesky::solve(VectorView<float> b, Vector<float>& x) const {
    const int n = factor_.rows();
    if (invalid_ || b.length() != n || x.length() != n) return false;
    for (int i = 0; i < n; ++i) {
        // b[i] is read before x[i] is written, which lets b and x share storage.
        float rest = b[i];
        for (int k = 0; k < i; ++k) rest = std::fma(-factor_.unchecked(i, k), x[k], rest);
        x[i] = rest / factor_.unchecked(i, i);
    }
    for (int i = n - 1; i >= 0; --i) {
        float rest = x[i];
        for (int k = n - 1; k > i; --k) rest = std::fma(-factor_.unchecked(k, i), x[k], rest);
        x[i] = rest / factor_.unchecked(i, i);
    }
    return true;
}

float Cholesky::determinant() const {
    if (invalid_) return 0;
    const float root = productOf(factor_.diagonal());
    return root * root;
}

bool Cholesky::inverse(Matrix<float>& out) const {
    if (invalid_) return false;
    const int n = factor_.rows();
    const Matrix<float> m = invertLowerTriangular(factor_);
    out.reshape(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            float sum = 0;
            // m(k, i) is zero for k < i, so the rows above i add nothing to this element of the
            // transpose of L⁻¹ times L⁻¹.
            for (int k = n - 1; k >= i; --k) sum = std::fma(m(k, i), m(k, j), sum);
            out(i, j) = sum;
            out(j, i) = sum;
        }
    }
    return true;
}

}  // namespace kelm
