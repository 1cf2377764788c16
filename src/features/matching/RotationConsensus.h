#pragma once

#include <span>

#include "features/matching/FeatureMatch.h"

namespace kelm {

/// The rotation from the reference to the query, in 1/10000 rad and up to whole turns, that the active matches agree
/// on.
///
/// Two matches propose the angle by which the line between their features turned, if their orientations turned by about
/// as much and their scales grew like its length. The answer is the middle of the densest 15° of proposals. It is 0
/// when no two proposals are that close, and when no feature turned at all, as with a detector that measures no angles.
[[nodiscard]] int consensusRotation(std::span<const FeatureMatch> matches);

}  // namespace kelm
