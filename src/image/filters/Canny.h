#pragma once

#include <cstdint>

#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// The values of an edge map. A weak pixel is a local maximum between the thresholds that no strong one reaches.
inline constexpr uint8_t kCannyNoEdge = 0;
inline constexpr uint8_t kCannyWeakEdge = 1;
inline constexpr uint8_t kCannyEdge = 128;

namespace core {

/// Canny's edge detector: keeps the pixels whose gradient is at least `low` long and longest across the edge, and
/// confirms those that are longer than `high` or linked to one that is.
///
/// `gradients` is compact and holds a (dx, dy) pair for each pixel of `map` in raster order, whatever its own shape;
/// when it holds fewer, nothing is written. The border of the map is read but not computed, so pass it zeroed.
void canny(Matrix<uint8_t>& map, uint32_t low, uint32_t high, MatrixView<int16_t> gradients);

/// Makes an edge of `start` and of every weak pixel that is 8-connected to it through weak pixels. The search does not
/// continue from pixels on the border.
void cannyHysteresis(Matrix<uint8_t>& map, Point2D start);

/// `sobelS16` into `gradients`, then `canny`. Gradients that do not fit the source are used as they are.
void cannyFromGradients(MatrixView<uint8_t> source, Matrix<uint8_t>& map, uint32_t low, uint32_t high,
                        Matrix<int16_t>& gradients);

/// The same with gradients of its own. A source of another shape than the map has no edges.
void cannyFromImage(MatrixView<uint8_t> source, Matrix<uint8_t>& map, uint32_t low, uint32_t high);

}  // namespace core
}  // namespace kelm
