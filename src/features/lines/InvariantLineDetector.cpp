/*
 * Runs the line search of the base class on images of different scale, each named by a level code
 * that counts half octaves of reduction. A frame with the id 0 is searched at a series of codes
 * from 0 up, any other at the one code of the tracking level. All features go into the same list
 * of the frame, and a scale whose image cannot be had is skipped.
 */
#include "features/lines/InvariantLineDetector.h"

#include <cmath>

#include "core/Saturate.h"

namespace kelm {
namespace {

constexpr float kHalfOctave = 0.70710677f;

/// The image at 2^(-levelCode / 2) of its size; empty if there is none.
ImagePtr scaleImage(const Image& image, int levelCode) {
    constexpr float kFullSizeSigma = 2.0f;
    if (levelCode == 0) return image.getGaussianBlur(kFullSizeSigma);
    if (levelCode % 2 == 0) return image.getPyramidLevel(levelCode / 2);

    // An odd code takes one half-octave step first and leaves the rest to the pyramid: code 3
    // gives 0.707 / 2 = 0.354 of the size.
    const ImagePtr scaled = image.getScaled(kHalfOctave);
    return scaled ? scaled->getPyramidLevel(levelCode / 2) : nullptr;
}

}  // namespace

InvariantLineDetector::InvariantLineDetector(int trackingLevel, int scaleCount, int minLength, int countTolerance)
    : LineDetector(minLength, countTolerance, kDefaultAnchorThreshold, kDefaultLevelSize),
      trackingLevel_(trackingLevel),
      scaleCount_(scaleCount) {}

void InvariantLineDetector::detect(Frame& frame, int wanted) {
    if (!frame.image()) return;

    if (frame.id() == 0) {
        detectAllScales(frame, wanted);
    } else {
        // A pyramid level is a whole octave, hence two level codes.
        detectScale(frame, wanted, 2 * trackingLevel_);
    }
}

void InvariantLineDetector::detectAllScales(Frame& frame, int wanted) {
    // The sum of the series 1 + 0.707 + 0.5 + ..., so that the shares add up to 1. For 3 scales it
    // is 2.207, and a wanted count of 100 is split into 45, 32 and 23.
    const float sumOfWidths = (1.0f - std::pow(kHalfOctave, static_cast<float>(scaleCount_))) / (1.0f - kHalfOctave);
    float share = 1.0f / sumOfWidths;
    for (int levelCode = 0; levelCode < scaleCount_; ++levelCode) {
        detectScale(frame, saturateCast<int>(std::floor(share * static_cast<float>(wanted) + 0.5f)), levelCode);
        share *= kHalfOctave;
    }
}

void InvariantLineDetector::detectScale(Frame& frame, int wanted, int levelCode) {
    if (const ImagePtr image = scaleImage(*frame.image(), levelCode)) {
        detectLevel(*image, frame.features(), wanted, levelCode);
    }
}

}  // namespace kelm
