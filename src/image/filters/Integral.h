#pragma once

#include <cstdint>
#include <span>

#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

/// Tables of running sums, from which the sum over any box takes four reads. All sums wrap at 32 bits, which leaves
/// those of boxes exact as long as they fit.
namespace kelm::core {

/// For every pixel (y, x), writes the sum over the rows 0…y and the columns 0…x.
///
/// With a margin m ≥ 0 the table has (rows + 2m + 1) × (cols + 2m + 1) cells, that sum lies at (y + m + 1, x + m + 1),
/// and the cells around the sums are not written. With m < 0 it has the shape of the source.
void integralImage(MatrixView<uint8_t> source, std::span<uint32_t> table, int margin);
void integralImage(MatrixView<uint8_t> source, std::span<int32_t> table, int margin);
void integralImage(MatrixView<int8_t> source, std::span<uint32_t> table, int margin);
void integralImage(MatrixView<int8_t> source, std::span<int32_t> table, int margin);

/// Fills the margin that `integralImage` leaves so that boxes which reach into it are clamped to the image: zeros above
/// and to the left, the nearest sum below and to the right.
void extendIntegralBorder(Matrix<uint32_t>& table, int border);

/// `integralImage` with its margin filled. The table is compact; one of another shape is replaced.
void integralWithBorder(MatrixView<uint8_t> source, Matrix<uint32_t>& table, int border);

/// The table of `integralWithBorder` for 32-bit values. A negative border counts as 0.
[[nodiscard]] Matrix<uint32_t> integralImageU32(MatrixView<uint32_t> source, int border = 0);

/// Fills `sums` with the sums over boxes of `box` pixels: element (r, c) belongs to the box whose top-left corner is
/// cell (r, c) of `table`. Every box lies inside the table.
void boxSums(MatrixView<uint32_t> table, Size box, Matrix<uint32_t>& sums);

/// An integral image of (rows + 1) × (cols + 1) cells whose columns lean by `angle` radians: each cell adds to the sum
/// along its own row the cell above it on a digital line of that slope. Angle 0 gives the ordinary table.
///
/// A table of another shape is replaced. False, with nothing written, for an angle that is not finite or so steep that
/// the line moves by more than the plane's width from one row to the next.
[[nodiscard]] bool slantedIntegral(MatrixView<uint8_t> source, Matrix<uint32_t>& table, float angle);

}  // namespace kelm::core
