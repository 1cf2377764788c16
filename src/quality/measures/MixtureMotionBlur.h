#pragma once

#include <cstdint>
#include <vector>

#include "image/Image.h"
#include "quality/measures/GradientTensor.h"

namespace kelm::core {

/// Counts the rounded magnitudes, from 0 to 1023, of the Sobel gradients' components along `angle` (radians).
/// No bins for an image without gradients.
[[nodiscard]] std::vector<int32_t> projectedGradientHistogram(const Image& image, float angle);

/// Compares the widths of those histograms along and across the dominant gradient direction. Each is fitted as a
/// mixture of a narrow Gaussian for flat areas and a wide one for edges, and the wide one counts.
/// The energy is the lesser width over 256. Both scores are -1 for an image without gradients.
[[nodiscard]] GradientScores mixtureMotionBlur(const Image& image);

}  // namespace kelm::core
