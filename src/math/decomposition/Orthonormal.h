#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

namespace kelm::core {

/// Takes from `direction` its components along the flagged columns of `matrix`, which must be orthonormal, and scales
/// what is left to unit length. Fails where no more than 1e-3 of the length is left, whose direction rounding decides;
/// `direction` is then of no use.
[[nodiscard]] bool orthonormaliseAgainst(MatrixView<float> matrix, VectorView<bool> present, Vector<float>& direction);

/// Extends the orthonormal columns of a square matrix that are flagged in `present` to a basis, flagging each column
/// that it fills. It tries the standard basis vectors in turn; should they run out, the other columns stay as they are.
void completeOrthonormalColumns(Matrix<float>& matrix, Vector<bool>& present);

/// Whether the mean squared difference between AᵀA and the identity is below cols² · 1e-6.
[[nodiscard]] bool isOrthonormal(MatrixView<float> a);

}  // namespace kelm::core
