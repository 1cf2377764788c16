#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/Matrix.h"

/// Gaussian and other separable filters. Pixels outside a plane count as 0, so borders darken.
namespace kelm::core {

/// The 2 ⌈σ⌉ + 1 central taps of a Gaussian, scaled to sum to 1. The single tap 1 unless σ is positive.
[[nodiscard]] std::vector<float> gaussianKernel(float sigma);

/// The same by the number of taps, which is raised to an odd number of at least 3, and by the standard deviations
/// between the centre and the outermost tap.
[[nodiscard]] std::vector<float> gaussianKernelBySize(int size, float spread);

/// Filters the columns and then the rows, each with a kernel whose centre is tap n / 2, and divides by `divisor`
/// (by 1 for 0). Each pass truncates and stops at 0; the result also stops at 255.
///
/// Both planes may have any strides and may be the same. A destination of another shape is replaced.
void convolveSeparable(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, std::span<const float> vertical,
                       std::span<const float> horizontal, float divisor);

/// A Gaussian blur with a radius of ⌈σ⌉, at most 10, that rounds after each pass; a copy unless σ is positive.
/// Both planes may have any strides. False, with nothing written, unless they have the same shape of at least 3 × 3.
[[nodiscard]] bool gaussianSmooth(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, float sigma);

}  // namespace kelm::core
