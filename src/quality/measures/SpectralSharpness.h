#pragma once

#include <cstdint>

#include "image/Image.h"
#include "math/Matrix.h"

namespace kelm::core {

/// For each pixel, the slope of ln power against ln (frequency + 1) in the 16 × 16 patch around it: near -1 for noise,
/// and the more negative the smoother the patch. Each 2 × 2 pixels share a patch, and a frame of 8 pixels stays 0.
[[nodiscard]] Matrix<float> spectralSlopeMap(MatrixView<uint8_t> plane);

/// The magnitude of the median slope over 5.5, with the longer side squeezed to at most 128 pixels. Despite its name it
/// rises with blur. -1 for a side below 17 or an image that cannot be resized.
[[nodiscard]] float spectralSharpness(const Image& image);

}  // namespace kelm::core
