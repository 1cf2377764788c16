#pragma once

#include <cstdint>
#include <span>

#include "math/Matrix.h"

/// Filters with a two-dimensional kernel, whose centre is its element (rows / 2, cols / 2).
namespace kelm::core {

/// Writes sum / divisor + offset, clamped to a byte, for every pixel. The division truncates toward zero, and gives 0
/// for a divisor of 0. Pixels within half a kernel of the border repeat the nearest result; a plane smaller than the
/// kernel gives the offset everywhere.
void convolveIntU8(MatrixView<uint8_t> source, std::span<uint8_t> destination, MatrixView<int32_t> kernel,
                   int32_t offset, int32_t divisor);

/// The same on bytes 0 to 2 of 4-byte pixels; byte 3 becomes 255. `source` has a column for each byte.
void convolveIntRGBA(MatrixView<uint8_t> source, std::span<uint8_t> destination, MatrixView<int32_t> kernel,
                     int32_t offset, int32_t divisor);

/// Writes sum / divisor, truncated and clamped to a byte, with 0 for the pixels outside. A divisor nearer to 0 than
/// 0.001 counts as 1. All three matrices may have any strides. A destination of another shape is replaced.
void convolveFloat(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, MatrixView<float> kernel, float divisor);

/// `convolveFloat` with nine times the pixel less its eight neighbours.
void sharpen3x3(MatrixView<uint8_t> source, Matrix<uint8_t>& destination);

/// Adds to every pixel its response to a negated Laplacian of Gaussian whose magnitudes sum to 1; nothing unless σ is
/// positive. The kernel's side is `size`, lowered to an odd number and kept within 3…11, and a frame of half that width
/// is black. The kernel is cut off without being balanced, so flat areas brighten when σ is large for its size.
///
/// A destination of another shape is replaced.
void laplacianOfGaussianFilter(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, int size, double sigma);

}  // namespace kelm::core
