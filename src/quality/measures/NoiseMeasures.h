#pragma once

#include "image/Image.h"

/// Estimates of sensor noise, in grey levels. Each gives -1 for an image without pixels or below 3 × 3, and for one
/// that it has to convert to grey and cannot.
namespace kelm::core {

/// The mean magnitude of half the mixed second difference ∂⁴/∂x²∂y² of the luminance, away from edges.
[[nodiscard]] float edgeFreeNoise(const Image& image);

/// From the same difference over the whole image. It rises with the noise's standard deviation, but being coarsely
/// quantised reaches only an eighth to a third of it.
[[nodiscard]] float laplacianNoiseSigma(const Image& image);

/// The root-mean-square difference between the image and its 3 × 3 means.
[[nodiscard]] float boxResidual(const Image& image);

/// The variance of the grey levels in the smoothest `share` of the 5 × 5 blocks, at a width of at most 500 pixels.
/// Blocks with nearly black or white pixels come last, and only those count whose variance is near that of the second
/// smoothest. -1 also for a share outside 0 to 1, and if no block counts.
[[nodiscard]] float blockTextureNoise(const Image& image, float share);

/// A grey image of the luminance less its truncated mean, modulo 256; empty for an image without pixels.
[[nodiscard]] ImagePtr meanSubtracted(const Image& image);

}  // namespace kelm::core
