#pragma once

#include <cstdint>

#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The corner strength of Shi and Tomasi: the smaller eigenvalue of Σ ∇I ∇Iᵀ / 81 over the 9 × 9 pixels around `point`,
/// truncated. It is 0 on flat ground and on a straight edge, and below 2¹⁴ everywhere. Pixels that lack a neighbour for
/// their central differences add nothing to the sum. The image's columns must be adjacent.
[[nodiscard]] int shiTomasiScore(MatrixView<uint8_t> image, Point2D point);

}  // namespace kelm
