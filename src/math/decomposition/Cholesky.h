#pragma once

#include <cstdint>

#include "math/decomposition/MatrixDecomposition.h"

namespace kelm {

/// A = L Lᵀ for a symmetric positive-definite A, of which only the lower triangle is read.
class Cholesky final : public MatrixDecomposition {
public:
    enum class Algorithm : uint32_t {
        OuterProduct = 0,    ///< Subtracts each finished column from a working copy of A.
        ColumnByColumn = 1,  ///< Needs no working copy.
    };

    explicit Cholesky(Algorithm algorithm) : algorithm_(algorithm) {}

    /// Fails when A is not square or a radicand is below 1e-6 or NaN.
    [[nodiscard]] bool decompose(MatrixView<float> a) override;

    /// Both vectors must already have the order of A as their length. Failure leaves x untouched.
    [[nodiscard]] bool solve(VectorView<float> b, Vector<float>& x) const override;

    [[nodiscard]] float determinant() const override;
    [[nodiscard]] bool inverse(Matrix<float>& out) const override;
    [[nodiscard]] std::string_view name() const override { return "Cholesky"; }

    /// L, compact, with zeros above the diagonal. After a refused radicand, that column and the later ones are zero.
    [[nodiscard]] const Matrix<float>& factor() const { return factor_; }

private:
    Algorithm algorithm_;
    bool invalid_ = true;
    Matrix<float> factor_;
};

}  // namespace kelm
