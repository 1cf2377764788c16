#pragma once

#include <cstdint>

#include "math/Matrix.h"

/// Binarisation with a threshold that follows the local brightness.
///
/// Each block of 8 × 8 pixels gets a value, which is its mean unless it lacks contrast. A pixel is light when it is
/// brighter than the average value of the blocks around its own; the rows and columns that are left over go with the
/// nearest block. The pixels of a row are adjacent in all matrices. Nothing is allocated.
///
/// The destination comes out all dark unless it has the shape of the source, and that has from 1 to 240 rows and from
/// 1 to 320 columns of blocks.
namespace kelm {

/// The two values of a binarised image.
inline constexpr uint8_t kDarkPixel = 0;
inline constexpr uint8_t kLightPixel = 255;

/// The means of 2 × 2 pixels and those of the blocks are these levels of an image's pyramid.
inline constexpr int kPairMeanLevel = 1;
inline constexpr int kBlockMeanLevel = 3;

/// Averages over 5 × 5 blocks, if there are that many. `pairMeans` must be the source halved, each element the mean
/// of 2 × 2 pixels, as the first level of its pyramid is; `blockMeans` must have one element for each block.
///
/// A block whose means of 2 × 2 pixels span less than `minRange` is flat. It takes the value of its upper and left
/// neighbours if that leaves all of it dark, and otherwise goes halfway to the darkest block. The first row and column
/// keep their means.
void binarizeBlocks(MatrixView<uint8_t> source, MatrixView<uint8_t> pairMeans, MatrixView<uint8_t> blockMeans,
                    Matrix<uint8_t>& destination, uint8_t minRange);

/// Works out the means itself, and averages over the blocks up to `radius` ≥ 0 away.
///
/// A block whose pixels span at most `minRange` takes the value of its upper and left neighbours if it has them and
/// that leaves some of it dark, and otherwise half its mean.
void binarizeBlocksLarge(MatrixView<uint8_t> source, Matrix<uint8_t>& destination, int radius, uint8_t minRange);

}  // namespace kelm
