#pragma once

#include <span>
#include <vector>

#include "math/decomposition/MatrixDecomposition.h"

namespace kelm {

/// A = L U by Gaussian elimination without pivoting. Decomposing and solving again at the same order allocates nothing.
class LU : public MatrixDecomposition {
public:
    /// Fails when A is not square or a pivot is NaN or smaller than 0.001 in magnitude.
    [[nodiscard]] bool decompose(MatrixView<float> a) override;

    /// Resizes x to the order of A. Failure, also for a b of another length, sets x to zero.
    [[nodiscard]] bool solve(VectorView<float> b, Vector<float>& x) const override;

    [[nodiscard]] float determinant() const override;
    [[nodiscard]] bool inverse(Matrix<float>& out) const override;
    [[nodiscard]] std::string_view name() const override { return "LU"; }

protected:
    bool invalid_ = true;

    /// U on and above the diagonal, and below it L, whose diagonal is all ones.
    Matrix<float> factor_;
};

/// P A = L U: `LU` with partial pivoting, for any regular matrix.
class LUP final : public LU {
public:
    /// Fails when A is not square or a column offers no pivot larger than 0.001 in magnitude.
    [[nodiscard]] bool decompose(MatrixView<float> a) override;

    /// As for `LU`, but without a decomposition x is left untouched.
    [[nodiscard]] bool solve(VectorView<float> b, Vector<float>& x) const override;

    [[nodiscard]] float determinant() const override;
    [[nodiscard]] std::string_view name() const override { return "LUP"; }

    /// Entry i is the row of A that became row i of the factors.
    [[nodiscard]] std::span<const int> permutation() const { return permutation_; }

private:
    std::vector<int> permutation_;
};

}  // namespace kelm
