/*
 * Computes a singular value decomposition in place on b_, which starts as A. Reflections first
 * clear all but the diagonal and the superdiagonal, then sweeps of rotations shrink the
 * superdiagonal. Each step on the rows of b_ is repeated on the columns of U and each step on its
 * columns on those of V, so U B Vᵀ stays equal to A up to rounding. The rotations are gathered
 * apart and reach U and V once the sweeps have converged.
 */
#include "math/decomposition/HouseholderSVD.h"

#include <cmath>

#include "math/MatrixOperations.h"

namespace kelm {
namespace {

constexpr int kDefaultSweepLimit = 10'000;
constexpr double kNegligibleSquares = 1e-6;

/// The w for which I - 2 w wᵀ takes the elements of x from `first` on onto the axis `first`, on the side of `-sign`.
/// Where they all but lie there already, w stays so short that the reflection does nothing.
Vector<float> reflector(VectorView<float> x, int first, float sign) {
    Vector<float> w(x);
    for (int i = 0; i < first; ++i) w[i] = 0;
    // For x = (3, 4), first = 0 and sign = +1 the length is 5 and w becomes (8, 4) before scaling,
    // which reflects x to (-5, 0).
    w[first] += sign * std::sqrt(dot(w, w));
    if (const float norm = std::sqrt(dot(w, w)); norm > SVDAlgorithm::kNegligible) {
        for (float& element : w.elements()) element /= norm;
    }
    return w;
}

/// M = M (I - 2 w wᵀ).
void reflectColumns(Matrix<float>& m, VectorView<float> w) {
    const Vector<float> along = m * w;
    for (int r = 0; r < m.rows(); ++r) {
        for (int c = 0; c < m.cols(); ++c) m(r, c) = std::fma(-2.0f * along[r], w[c], m(r, c));
    }
}

Matrix<float> writableTranspose(Matrix<float>& m) {
    // Shares the storage of m, so reflecting or rotating the columns of the result changes the
    // rows of m.
    return Matrix<float>::view(m.data(), m.cols(), m.rows(), m.colStride(), m.rowStride());
}

struct Rotation {
    float cosine;
    float sine;
};

/// The rotation that turns (y, z) onto the first axis.
Rotation rotationZeroing(float y, float z) {
    constexpr float kQuarterTurnRatio = 1e-6f;
    // A y that is tiny beside z, zero or NaN gives a quarter turn, which avoids the division by y
    // below.
    if (!(std::fabs(z) * kQuarterTurnRatio < std::fabs(y))) return {0, 1};
    const float cosine = std::sqrt(y * y / (y * y + z * z));
    return {cosine, z / y * cosine};
}

/// The first rotation of a QR step on BᵀB, shifted by the smaller eigenvalue of its 2 × 2 block at `column`.
Rotation shiftedRotation(MatrixView<float> b, int column) {
    const Matrix<float> t = gramMatrix(b.window(0, column, b.rows(), 2));
    const float gap = t(0, 0) - t(1, 1);
    // For the block [2 1; 1 2] the gap is 0 and the shift (4 - 2) / 2 = 1, so the rotation is
    // built from (1, 1).
    const float shift = (t(0, 0) + t(1, 1) - std::sqrt(gap * gap + 4.0f * t(0, 1) * t(1, 0))) * 0.5f;
    return rotationZeroing(t(0, 0) - shift, t(1, 0));
}

bool isDiagonal(MatrixView<float> bidiagonal) {
    double squares = 0;
    for (int i = 1; i < bidiagonal.cols(); ++i) squares += double{bidiagonal(i - 1, i)} * bidiagonal(i - 1, i);
    return squares <= kNegligibleSquares;
}

}  // namespace

bool HouseholderSVD::compute(int iterationLimit) {
    bidiagonalise();
    // Checking after the reflections also catches an overflow in them. A NaN on the superdiagonal
    // would never pass isDiagonal and would use up all sweeps.
    if (!isFinite(b_) || !diagonalise(iterationLimit > 0 ? iterationLimit : kDefaultSweepLimit)) return false;
    for (int j = 0; j < s_.length(); ++j) {
        s_[j] = std::fabs(b_(j, j));
        if (b_(j, j) >= 0) continue;
        // Flipping column j of U makes up for the sign that fabs took from the singular value.
        for (int i = 0; i < u_.rows(); ++i) u_(i, j) = -u_(i, j);
    }
    sortSingularValues();
    return true;
}

void HouseholderSVD::bidiagonalise() {
    const int m = b_.rows();
    const int n = b_.cols();
    u_ = Matrix<float>::identity(m);
    v_.setIdentity();
    Matrix<float> transpose = writableTranspose(b_);
    for (int k = 0; k < std::min(n, m - 1); ++k) {
        const Vector<float> left = reflector(b_.column(k), k, +1);
        reflectColumns(transpose, left);
        reflectColumns(u_, left);
        // Row k has at most one element right of the diagonal here, so nothing is left to clear.
        if (k >= n - 2) continue;
        const Vector<float> right = reflector(transpose.column(k), k + 1, -1);
        reflectColumns(b_, right);
        reflectColumns(v_, right);
    }
}

bool HouseholderSVD::diagonalise(int sweepLimit) {
    const int n = b_.cols();
    Matrix<float> left = Matrix<float>::identity(b_.rows());
    Matrix<float> right = Matrix<float>::identity(n);
    int start = 1;
    for (int done = 0; !isDiagonal(b_); ++done) {
        if (done == sweepLimit) return false;
        sweep(start, left, right);
        // A settled element moves the start of later sweeps one column on. After the last column
        // it wraps to 1, because small elements may still add up to more than isDiagonal allows.
        const bool settled = static_cast<float>(n) * std::fabs(b_(start - 1, start)) < kNegligible;
        if (settled && ++start == n) start = 1;
    }
    u_ = u_ * left;
    v_ = v_ * right;
    return true;
}

void HouseholderSVD::sweep(int start, Matrix<float>& left, Matrix<float>& right) {
    Matrix<float> transpose = writableTranspose(b_);
    for (int j = start; j < b_.cols(); ++j) {
        // The first turn brings in the shift; each later one clears the element that the previous
        // row rotation left at (j - 2, j).
        Rotation turn = j == start ? shiftedRotation(b_, j - 1) : rotationZeroing(b_(j - 2, j - 1), b_(j - 2, j));
        if (b_(j, j) < 0) turn = {-turn.cosine, -turn.sine};
        rotateColumns(b_, j - 1, j, turn.cosine, turn.sine);
        rotateColumns(right, j - 1, j, turn.cosine, turn.sine);

        // The column rotation filled (j, j - 1) below the diagonal. Clearing it by rows fills (j -
        // 1, j + 1), which the next j removes.
        turn = rotationZeroing(b_(j - 1, j - 1), b_(j, j - 1));
        rotateColumns(transpose, j - 1, j, turn.cosine, turn.sine);
        rotateColumns(left, j - 1, j, turn.cosine, turn.sine);
    }
}

}  // namespace kelm
