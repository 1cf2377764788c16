#pragma once

#include <cstdint>

#include "image/Image.h"
#include "math/Matrix.h"

/// Both measures work on the first pyramid level of which neither side exceeds `size`.
namespace kelm::core {

/// Replaces `edges` by the mean of the `sobelMagnitudeU8` of the three colours.
/// False, with nothing written, unless the image is RGB888 and that level at least 3 × 3.
[[nodiscard]] bool rgbEdgeMagnitude(const Image& image, Matrix<uint8_t>& edges, uint32_t size);

/// The part of the image's area that is covered by the box which holds the central `share` of the edge strength along
/// each axis. A `size` above 1024 counts as that.
///
/// 0 unless the image is grey or RGB888 and the share lies strictly between 0 and 1; -1 for a level below 3 × 3.
[[nodiscard]] float edgeExtent(const Image& image, uint32_t size, float share);

}  // namespace kelm::core
