#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "math/Matrix.h"
#include "math/shapes/PointList16.h"

/// Tracing the boundary of one region from a pixel on it, with the outside on the right hand.
///
/// Each tracer replaces `contour` with the pixels that it visits, until it is back at the start or the list is full,
/// and returns the area that they enclose: positive round a region, negative round a hole. It returns nothing, and an
/// empty list, unless the start lies in the region, at x, y ≥ 1, and has a neighbour that does not. The matrices may
/// have any strides, and everything beyond them is outside the region.
namespace kelm {

enum class TraceDirection { Up, Left, Down, Right };

/// Over the four neighbours, round the pixels of `mask` that are not 0. `direction` is the first to try.
std::optional<float> traceContourFrom(MatrixView<uint8_t> mask, Point2D start, TraceDirection direction,
                                      PointList16& contour);

/// The same round the pixels above `threshold`.
std::optional<float> traceContourFrom(MatrixView<uint8_t> image, uint8_t threshold, Point2D start,
                                      TraceDirection direction, PointList16& contour);

/// The same from a start at which a scan along its row enters the region: its left neighbour must be outside.
std::optional<float> traceContourFrom(MatrixView<uint8_t> image, uint8_t threshold, Point2D start,
                                      PointList16& contour);

/// In strides, over the neighbours `circleOffsets(radius)`, which bridge gaps of up to `radius` pixels.
std::optional<float> traceContourFrom(MatrixView<uint8_t> image, uint8_t threshold, Point2D start, int radius,
                                      PointList16& contour);

/// The digital circle that leaves `radius` pixels between itself and its centre, from the top by way of the left: 4
/// offsets for a radius of 0, 12 for 1, 16 for 2. None for a radius outside 0 to 1000.
[[nodiscard]] std::vector<Point2D> circleOffsets(int radius);

}  // namespace kelm
