#pragma once

#include <cstdint>
#include <span>

#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

/// Resizing by powers of two. The reductions truncate their means and ignore the rows and columns that are left over.
namespace kelm::core {

/// Writes the (rows / 2) × (cols / 2) means of the 2 × 2 blocks of `source`.
void halfSize(MatrixView<uint8_t> source, std::span<uint8_t> destination);

/// `halfSize` into a matrix. One of another shape is replaced, so a view then no longer looks at its memory.
void halveMatrix(MatrixView<uint8_t> source, Matrix<uint8_t>& destination);

/// Writes the (rows >> k) × (cols >> k) means of the 2ᵏ × 2ᵏ blocks of `source`, for 0 ≤ k < 31.
void boxReduce(MatrixView<uint8_t> source, std::span<uint8_t> destination, int k);

/// `boxReduce` of an NV21 image of `size`. The reduced luminance, w × h, is followed directly by (w / 2) × (h / 2)
/// chroma pairs.
void boxReduceNV21(std::span<const uint8_t> source, Size size, std::span<uint8_t> destination, int k);

/// Repeats every pixel as a 2 × 2 block. A destination of another shape than (2 rows) × (2 cols) is replaced.
void upsample2x(MatrixView<uint8_t> source, Matrix<uint8_t>& destination);

}  // namespace kelm::core
