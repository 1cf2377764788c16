#pragma once

#include <cstdint>

#include "math/Matrix.h"

/// Edge-preserving smoothing: the mean of a pixel and its neighbours inside the plane, each weighted down by its
/// distance and by its difference in brightness. A function that returns false has written nothing.
namespace kelm::core {

/// The strength runs from 0 (a copy) to 1 (the plain 3 × 3 mean).
/// False unless both planes have the same shape of at least 2 × 2.
[[nodiscard]] bool bilateralSmooth(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, float strength);

/// The smoothed pixels of the odd rows and columns; for a strength of 0 or less, `halfSize`.
/// False when the source has no data or the destination is not (rows / 2) × (cols / 2).
[[nodiscard]] bool bilateralHalfSize(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, float strength);

/// The same two at strength 0.5, except that away from the border the differences that count as noise are estimated
/// from the image, for each column. Also false when memory is exhausted.
[[nodiscard]] bool bilateralSmoothAdaptive(MatrixView<uint8_t> source, Matrix<uint8_t>& destination);
[[nodiscard]] bool bilateralHalfSizeAdaptive(MatrixView<uint8_t> source, Matrix<uint8_t>& destination);

}  // namespace kelm::core
