/*
 * Diagonalises the Gram matrix b_ by plane rotations, gathering them in V, which starts as the
 * identity. The row-cyclic variant keeps just the upper triangle of b_ current and tracks the
 * eigenvalues in S while it sweeps. The threshold variant keeps b_ symmetric and copies its
 * diagonal to S at the end. Both finish by sorting the eigenvalues and taking their roots.
 */
#include "math/decomposition/JacobiSVD.h"

#include <cmath>
#include <limits>

#include "math/MatrixOperations.h"

namespace kelm {

JacobiSVD::JacobiSVD(MatrixView<float> a) : SVDAlgorithm(a), b_(gramMatrix(a)) {
    v_.setIdentity();
}

float JacobiSVD::offDiagonalSquares() const {
    float sum = 0;
    for (int i = 0; i < b_.rows(); ++i) {
        for (int j = i + 1; j < b_.cols(); ++j) sum += b_.unchecked(i, j) * b_.unchecked(i, j);
    }
    return sum;
}

void JacobiSVD::finishFromEigenvalues() {
    sortSingularValues();
    // Rounding can push a vanishing eigenvalue below zero; it then counts as zero, as does NaN.
    for (float& value : s_.elements()) value = value > 0 ? std::sqrt(value) : 0;
}

bool JacobiRowCyclicSVD::compute(int iterationLimit) {
    constexpr int kMostSweeps = 20;
    const int sweeps = iterationLimit > 0 ? std::min(iterationLimit, kMostSweeps) : kMostSweeps;
    s_.copyFrom(b_.diagonal());
    for (int done = 0; done < sweeps && !b_.empty(); ++done) {
        // The largest of the n(n - 1) / 2 elements always exceeds the norm divided by 4n, so a
        // sweep finds something to rotate. For n = 2 and a single element 8 the threshold is 1.
        const float threshold = std::sqrt(offDiagonalSquares()) / static_cast<float>(4 * b_.rows());
        if (threshold <= std::numeric_limits<float>::min()) break;
        sweep(threshold);
    }
    finishFromEigenvalues();
    return true;
}

// S follows every rotation, but B's diagonal takes the sum of a sweep's changes at once, which rounds less.
void JacobiRowCyclicSVD::sweep(float threshold) {
    const int n = b_.rows();
    Vector<float> changes(n);
    for (int p = 0; p < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
            // The threshold is positive, so a zero element is skipped and rotate can divide by its
            // pivot.
            if (std::fabs(b_.unchecked(p, q)) < threshold) continue;
            const float moved = rotate(p, q);
            changes[p] -= moved;
            changes[q] += moved;
            s_[p] -= moved;
            s_[q] += moved;
        }
    }
    for (int i = 0; i < n; ++i) b_.unchecked(i, i) += changes[i];
    s_.copyFrom(b_.diagonal());
}

float JacobiRowCyclicSVD::rotate(int p, int q) {
    const int n = b_.rows();
    const float pivot = std::exchange(b_.unchecked(p, q), 0.0f);
    // Uses S because the diagonal of B is out of date during a sweep. For eigenvalues 2 and 2 with
    // pivot 1, theta is 0, the tangent 1 and the amount moved 1, which gives 1 and 3.
    const float theta = (s_[q] - s_[p]) / (2.0f * pivot);
    const float tangent = (theta < 0 ? -1.0f : 1.0f) / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
    const float cosine = 1.0f / std::sqrt(1.0f + tangent * tangent);
    const auto turn = [=](float& x, float& y) {
        const float cx = cosine * x;
        const float cy = cosine * y;
        x = cx - tangent * cy;
        y = cy + tangent * cx;
    };
    // Three loops reach the partners of p and q without leaving the upper triangle. The two
    // diagonal elements are left to the caller.
    for (int j = 0; j < p; ++j) turn(b_.unchecked(j, p), b_.unchecked(j, q));
    for (int j = p + 1; j < q; ++j) turn(b_.unchecked(p, j), b_.unchecked(j, q));
    for (int j = q + 1; j < n; ++j) turn(b_.unchecked(p, j), b_.unchecked(q, j));
    for (int j = 0; j < n; ++j) turn(v_.unchecked(j, p), v_.unchecked(j, q));
    return tangent * pivot;
}

bool JacobiThresholdSVD::compute(int iterationLimit) {
    constexpr float kFinalThreshold = 1e-20f;
    float threshold = b_.empty() ? 0 : std::sqrt(2.0f * offDiagonalSquares()) / static_cast<float>(b_.rows());
    // An infinite threshold would stay infinite when multiplied by 0.1 and the loop would not end.
    if (!isFinite(b_) || !std::isfinite(threshold)) return false;
    for (int done = 0; threshold > kFinalThreshold; ++done) {
        // The threshold shrinks at a fixed pace, so a start at 1 needs about 20 sweeps and a limit
        // of 5 fails however small the elements have become.
        if (iterationLimit > 0 && done == iterationLimit) return false;
        sweep(threshold);
        threshold *= 0.1f;
    }
    s_.copyFrom(b_.diagonal());
    finishFromEigenvalues();
    return true;
}

void JacobiThresholdSVD::sweep(float threshold) {
    for (int p = 0; p < b_.rows(); ++p) {
        for (int q = p + 1; q < b_.rows(); ++q) {
            if (std::fabs(b_(p, q)) > threshold) rotate(p, q);
        }
    }
}

void JacobiThresholdSVD::rotate(int p, int q) {
    const float pivot = b_(p, q);
    const float first = b_(p, p);
    const float second = b_(q, q);
    // Double precision, because root and theta nearly cancel in the tangent when theta is large.
    const double theta = (double{first} - second) / (2.0 * pivot);
    const double root = std::sqrt(1 + theta * theta);
    const double tangent = (theta >= 0 ? root : -root) - theta;
    const auto cosineSquared = static_cast<float>(1 / (1 + tangent * tangent));
    const float cosine = std::sqrt(cosineSquared);
    const auto sine = static_cast<float>(cosine * tangent);

    rotateColumns(v_, p, q, cosine, sine);
    rotateColumns(b_, p, q, cosine, sine);
    // Copying the rotated columns into the rows restores symmetry, but leaves the four elements
    // where p and q meet wrong. They are set below from the values saved before the rotation.
    for (int i = 0; i < b_.rows(); ++i) {
        b_(p, i) = b_(i, p);
        b_(q, i) = b_(i, q);
    }
    const float mixed = 2.0f * sine * cosine * pivot;
    b_(p, p) = cosineSquared * first + mixed + (1.0f - cosineSquared) * second;
    b_(q, q) = cosineSquared * second + (1.0f - cosineSquared) * first - mixed;
    b_(p, q) = 0;
    b_(q, p) = 0;
}

}  // namespace kelm
