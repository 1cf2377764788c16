#pragma once

#include <cstdint>

#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

namespace kelm::linear {

/// Follows the bar or space that holds `start` from row to row, upwards for a `step` of -1 and downwards for 1, and
/// gives the pixel where it ends. Where the way is blocked it steps aside within the same colour, by preference to the
/// left, and so follows a slanted edge. A start outside the image stays where it is.
///
/// To follow a bar from column to column, pass the transposed image.
[[nodiscard]] Point2D traceEdge(MatrixView<uint8_t> binary, Point2D start, int step);

}  // namespace kelm::linear
