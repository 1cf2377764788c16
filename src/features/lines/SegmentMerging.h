#pragma once

#include <span>
#include <vector>

#include "features/FeaturePoint.h"

namespace kelm {

/// Whether two line features are pieces of one line: they point the same way, lie on each other's extension, and leave
/// a gap of at most `mergeGap` times the shorter length. Pieces that overlap are not.
[[nodiscard]] bool mergeable(const FeaturePoint& a, const FeaturePoint& b, float mergeGap);

/// The least-squares line that spans one or more line features, with the sense of the first and the sum of their
/// strengths. It is the first feature itself if they have no extent.
[[nodiscard]] FeaturePoint mergeGroup(std::span<const FeaturePoint> group);

/// Replaces every group of features that `mergeable` connects by one, in the place of its first member.
[[nodiscard]] std::vector<FeaturePoint> mergeSegments(std::span<const FeaturePoint> features, int imageWidth,
                                                      float mergeGap);

}  // namespace kelm
