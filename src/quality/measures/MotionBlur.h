#pragma once

#include "image/Image.h"
#include "quality/measures/GradientTensor.h"

namespace kelm {

/// What `core::motionBlur` compares between the two principal directions.
enum class AnisotropyMeasure {
    Moments,      ///< The gradients' second moments.
    Projections,  ///< How steeply the histograms of the gradients' components fall off: an angle, up to 1 radian.
};

namespace core {

/// The scores of the tensor of the Sobel gradients inside a frame of 5 pixels. Zeros for an image that is flat, too
/// small to have an inside, or has no gradients.
[[nodiscard]] GradientScores motionBlur(const Image& image, AnisotropyMeasure measure = AnisotropyMeasure::Moments);

/// The same over those blocks of 30 × 30 pixels that are not sharp in every direction. Zeros if there is none, and
/// -1 for an image that is too small or has no gradients.
[[nodiscard]] GradientScores blockGradientEllipse(const Image& image);

}  // namespace core
}  // namespace kelm
