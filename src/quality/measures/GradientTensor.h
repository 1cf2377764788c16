#pragma once

#include "image/Image.h"

namespace kelm {

/// The second moments of gradients g = (dx, dy), each weighted by its length: Σ |g| g gᵀ, and the total weight Σ |g|.
struct GradientTensor {
    float weight = 0;
    float xx = 0;
    float xy = 0;
    float yy = 0;

    /// Of the `size` pixels at (`top`, `left`) of a gradient image, which lie inside it.
    [[nodiscard]] static GradientTensor of(const Image& gradients, int top, int left, Size size);

    GradientTensor& operator+=(const GradientTensor& other);

    /// The direction in which the gradients are strongest, in radians; 0 if they are equal in all.
    [[nodiscard]] float principalAngle() const;

    /// The weighted mean square of the gradients' components along `angle`. The weight must not be 0.
    [[nodiscard]] float momentAlong(float angle) const;
};

/// How strong the gradients of an image are in their weakest direction, and how unequal, from 0 to 1, in their weakest
/// and strongest. Defocus lowers the first; motion also raises the second.
struct GradientScores {
    float energy = 0;
    float anisotropy = 0;

    /// From the two principal moments, in either order. The energy is the logarithm of the lesser to the base 2040²,
    /// which is negative but finite for gradients that all have one direction.
    [[nodiscard]] static GradientScores ofMoments(float first, float second);

    bool operator==(const GradientScores&) const = default;
};

}  // namespace kelm
