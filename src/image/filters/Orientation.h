#pragma once

#include <cstdint>

#include "math/Matrix.h"

namespace kelm::core {

/// Codes the direction of the Sobel gradient. Element (y, x) of `orientations` belongs to source pixel
/// (y + rowOffset, x + columnOffset) and becomes
///
/// - 1…255 for a magnitude of 0…π of the angle, which is measured from straight down and turned by `angleOffset`;
/// - 0 where |dx| + |dy| is below 100;
/// - 127 on the border of the source.
///
/// False, with nothing written, for a source smaller than 3 × 3 or an element that lies outside it.
[[nodiscard]] bool gradientOrientation(MatrixView<uint8_t> source, Matrix<uint8_t>& orientations, int rowOffset,
                                       int columnOffset, float angleOffset);

/// `gradientOrientation`, with the zeros interpolated from the nearest codes along seven lines and then smoothed.
[[nodiscard]] bool denseOrientation(MatrixView<uint8_t> source, Matrix<uint8_t>& orientations, int rowOffset,
                                    int columnOffset, float angleOffset);

}  // namespace kelm::core
