#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

/// Bilinear interpolation. For powers of two see "BoxReduce.h", for cropping and padding "PlaneOperations.h".
///
/// The resizes align pixel centres: with s source pixels to a destination pixel, pixel i is read at (i + ½) s - ½,
/// clamped into the source. They truncate their results and do not smooth, so they alias from s = 2 on.
namespace kelm::core {

/// The rounded value at column x and row y of a plane with any strides. Everything outside is white (255), and so is
/// a position that is not a number.
[[nodiscard]] uint8_t sampleBilinearU8(MatrixView<uint8_t> plane, float x, float y);

/// Resizes a plane to `size`, with positions in 1/4096 pixel. An empty source writes nothing.
void resampleU8(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size);

/// `resampleU8` of an NV21 image. The new luminance, w × h, is followed directly by (w / 2) × (h / 2) chroma pairs,
/// which are neutral (128) when the source is too thin to have any.
void resampleNV21(std::span<const uint8_t> source, Size sourceSize, std::span<uint8_t> destination, Size size);

/// Resizes an image of 4-byte pixels to `size` and makes byte 3 of each 255. Empty when either size is.
[[nodiscard]] std::vector<uint8_t> resizeBilinear(std::span<const uint8_t> source, Size sourceSize, Size size);

}  // namespace kelm::core
