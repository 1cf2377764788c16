#pragma once

#include <cstdint>

#include "image/Image.h"

/// Walks that follow the gradient uphill until they meet an edge. They read the luminance of RGBA, BGRA and ARGB
/// pixels, converting only those that they visit, and the first plane of any other image.
namespace kelm {

struct GradientWalkParams {
    uint32_t walks = 0;
    /// A walk counts as long beyond so many pixels.
    float minLength = 0;
    /// Gradients are taken over this distance either way, and a step that follows one is as long.
    int radius = 0;
    /// A slope above this, in grey levels per pixel, is an edge.
    float stopThreshold = 0;
};

/// The step by which a walk advances, in pixels.
struct WalkStep {
    int x = 1;
    int y = 0;

    bool operator==(const WalkStep&) const = default;
};

namespace core {

[[nodiscard]] constexpr GradientWalkParams gradientWalkParams(uint32_t walks, int radius, float minLength,
                                                              float stopThreshold) {
    return {walks, minLength, radius, stopThreshold};
}

/// Turns `step` along the gradient at (x, y), unless there is none, it points backwards or the border is too near.
/// Returns the slope if it did so and the new step leads to a brighter pixel, and otherwise 0.
[[nodiscard]] float gradientStep(const GradientWalkParams& params, const Image& image, int x, int y, WalkStep& step);

/// The share of long walks. Each starts to the right from a pixel that takes two draws from `rand()`, and ends at an
/// edge, outside the image, or when it is longer than the image is wide. 0, without a draw, for no walks or no pixels.
[[nodiscard]] float gradientFrequency(const GradientWalkParams& params, const Image& image);

}  // namespace core
}  // namespace kelm
