#pragma once

#include <cstdint>

#include "math/Matrix.h"

namespace kelm::core {

/// Raises each element of `pooled` to the maximum of its `block` × `block` pixels of `source`, which may have any
/// strides. Rows and columns that are left over are ignored.
///
/// A matrix of (rows / block) × (cols / block) is not cleared first, so pass a fresh one for the plain maxima. Any
/// other is replaced by zeros of that shape, which is 0 × 0 unless `block` is positive.
void maxPool(MatrixView<uint8_t> source, int block, Matrix<uint8_t>& pooled);

}  // namespace kelm::core
