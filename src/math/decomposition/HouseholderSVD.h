#pragma once

#include "math/decomposition/SVDAlgorithm.h"

namespace kelm {

/// Reflects A into a bidiagonal B = Uᵀ A V, then rotates B's superdiagonal down to a norm of 0.001 with shifted QR
/// sweeps. The iteration limit counts sweeps, and is 10,000 unless set.
class HouseholderSVD final : public SVDAlgorithm {
public:
    explicit HouseholderSVD(MatrixView<float> a) : SVDAlgorithm(a), b_(a) {}
    [[nodiscard]] bool compute(int iterationLimit) override;

private:
    void bidiagonalise();
    [[nodiscard]] bool diagonalise(int sweepLimit);

    /// Chases one shifted QR step down B from columns `start - 1` and `start`, and gathers its rotations.
    void sweep(int start, Matrix<float>& left, Matrix<float>& right);

    Matrix<float> b_;
};

}  // namespace kelm
