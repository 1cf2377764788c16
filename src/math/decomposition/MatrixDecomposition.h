#pragma once

#include <string_view>

#include "math/Matrix.h"
#include "math/Vector.h"

namespace kelm {

/// A factorisation of a matrix A: decompose once, then solve, invert or take the determinant any number of times.
///
/// Before the first decomposition and after a failed one, `solve` and `inverse` give false and `determinant` gives 0.
/// The thresholds for failure are absolute, so A should have entries of the order of 1.
class MatrixDecomposition {
public:
    virtual ~MatrixDecomposition() = default;

    /// Replaces the factors by those of `a`, which is not needed afterwards.
    [[nodiscard]] virtual bool decompose(MatrixView<float> a) = 0;

    /// Solves A x = b. The two may be the same vector.
    [[nodiscard]] virtual bool solve(VectorView<float> b, Vector<float>& x) const = 0;

    [[nodiscard]] virtual float determinant() const = 0;

    /// Writes A⁻¹, giving `out` the shape for it. Failure leaves `out` untouched.
    [[nodiscard]] virtual bool inverse(Matrix<float>& out) const = 0;

    [[nodiscard]] virtual std::string_view name() const = 0;

protected:
    /// The determinant of a triangular or diagonal factor.
    [[nodiscard]] static float productOf(VectorView<float> diagonal) {
        float product = 1;
        for (int i = 0; i < diagonal.length(); ++i) product *= diagonal[i];
        return product;
    }
};

}  // namespace kelm
