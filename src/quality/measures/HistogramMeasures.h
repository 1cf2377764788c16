#pragma once

#include "image/Image.h"
#include "math/Histogram.h"

namespace kelm::core {

/// Clears `histogram`, then counts the luminance of every pixel.
void luminanceHistogram(const Image& image, ByteHistogram& histogram);

/// The range of grey levels that holds the central `share` of the pixels, over 256; 1 for a share above 1.
[[nodiscard]] float contrast(const ByteHistogram& histogram, float share);

/// The share of the commonest single level among the 38 brightest or darkest: clipping piles pixels up on one level.
/// 0 for an empty histogram.
[[nodiscard]] float overExposure(const ByteHistogram& histogram);
[[nodiscard]] float underExposure(const ByteHistogram& histogram);

}  // namespace kelm::core
