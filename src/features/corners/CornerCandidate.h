#pragma once

#include <cstdint>

#include "features/FeaturePoint.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// A pixel that passed a segment test. Kernels list them row by row, and from left to right within a row.
struct CornerCandidate {
    /// From the top-left pixel of the window that was searched; never negative.
    int16_t x = 0;
    int16_t y = 0;
    /// 0 until it is scored, and again once a distributor has suppressed it.
    uint8_t score = 0;
    /// Whether the arc is darker (`DarkPoint`) or brighter (`BrightPoint`) than the pixel itself.
    FeatureKind polarity = FeatureKind::DarkPoint;

    constexpr CornerCandidate() = default;
    constexpr CornerCandidate(Point2D point, int scoreValue, FeatureKind polarityValue = FeatureKind::DarkPoint)
        : x(point.x), y(point.y), score(static_cast<uint8_t>(scoreValue)), polarity(polarityValue) {}

    constexpr bool operator==(const CornerCandidate&) const = default;

    [[nodiscard]] constexpr Point2D position() const { return {x, y}; }
};

/// The number of values that a score can take.
inline constexpr int kCornerScoreLevels = 256;

}  // namespace kelm
