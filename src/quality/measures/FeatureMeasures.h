#pragma once

#include <span>

#include "features/FeaturePoint.h"
#include "image/Image.h"

namespace kelm {

/// The defaults stand for an image that could not be searched.
struct CornerScores {
    /// The fourth root of the number of corners, scaled to reach 1 at 20000.
    float count = -1;
    /// From 0 for no corner in the central 60 % each way, through 1 - 1/e for an even spread, to 1 for none outside.
    /// 0 for fewer than 50 corners.
    float centrality = -1;

    [[nodiscard]] static CornerScores of(std::span<const FeaturePoint> corners, Size imageSize);
};

/// The direction, to within 2°, along which most of the length of some line segments runs.
struct LineDirection {
    /// In radians, from 0 to about π.
    float angle = 0;
    /// How many times the length of an average direction runs along this one.
    float strength = 0;

    /// Zeros for no segments.
    [[nodiscard]] static LineDirection of(std::span<const FeaturePoint> segments);
};

/// The scores of the FAST corners on the first pyramid level of at most 480000 pixels.
[[nodiscard]] CornerScores featureMeasures(const Image& image);

/// The direction of the straight edges on the first pyramid level of at most 10000 pixels.
[[nodiscard]] LineDirection dominantLineDirection(const Image& image);

/// From 0 along an axis to 1 along a diagonal; 0 unless the direction clearly dominates.
[[nodiscard]] float incline(const LineDirection& direction);

}  // namespace kelm
