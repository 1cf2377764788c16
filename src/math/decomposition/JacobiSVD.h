#pragma once

#include "math/decomposition/SVDAlgorithm.h"

namespace kelm {

/// Finds V and S² as the eigenvectors and eigenvalues of B = AᵀA by plane rotations. Squaring costs half of the digits:
/// a vanishing singular value comes out as up to 3e-4 S[0], though its vector is good.
class JacobiSVD : public SVDAlgorithm {
public:
    explicit JacobiSVD(MatrixView<float> a);

protected:
    /// Σ B(i, j)² above the diagonal.
    [[nodiscard]] float offDiagonalSquares() const;

    /// Turns the eigenvalues in S into sorted singular values.
    void finishFromEigenvalues();

    Matrix<float> b_;
};

/// Sweeps the upper triangle row by row, skipping what is small beside the rest, until it vanishes. The iteration limit
/// counts sweeps and is 20 at most. It always succeeds.
class JacobiRowCyclicSVD final : public JacobiSVD {
public:
    using JacobiSVD::JacobiSVD;
    [[nodiscard]] bool compute(int iterationLimit) override;

private:
    void sweep(float threshold);

    /// Zeroes B(p, q) and returns the amount that moves from eigenvalue p to eigenvalue q.
    float rotate(int p, int q);
};

/// Rotates away the elements above a threshold that shrinks tenfold with each sweep, down to 1e-20. The iteration limit
/// counts sweeps.
class JacobiThresholdSVD final : public JacobiSVD {
public:
    using JacobiSVD::JacobiSVD;
    [[nodiscard]] bool compute(int iterationLimit) override;

private:
    void sweep(float threshold);
    void rotate(int p, int q);
};

}  // namespace kelm
