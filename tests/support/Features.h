#pragma once

#include <vector>

#include "features/FeatureDetector.h"

namespace kelm::test {

/// What `detector` finds in a frame that is not the first of its sequence.
inline std::vector<FeaturePoint> featuresIn(FeatureDetector& detector, const ImagePtr& image, int wanted) {
    return detectFrame(detector, image, 1, wanted)->features();
}

inline std::vector<Point2D> positionsOf(const std::vector<FeaturePoint>& features) {
    std::vector<Point2D> positions;
    for (const FeaturePoint& feature : features) positions.push_back(feature.position());
    return positions;
}

}  // namespace kelm::test
