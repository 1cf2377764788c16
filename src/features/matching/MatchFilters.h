#pragma once

#include <span>

#include "features/FeaturePoint.h"
#include "features/matching/MatchRecord.h"

/// Filters that prune matches before a pose is estimated from them. Each returns how many it kept.
///
/// The three consistency filters work on each reference id alone. Its active matches vote; then these and the ones that
/// were set aside become active if they agree with the vote, and empty if not. Records without a reference id are left
/// alone and not counted, and so, in all four filters, are those that name a feature which does not exist.
namespace kelm {

/// Keeps the matches whose change of orientation lies in the best three adjacent of `bins` bins around the circle.
/// Takes the ids below `idCount`, and does nothing unless there are 3 to 32 bins.
int orientationConsistencyHistogram(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures,
                                    int idCount, int bins);

/// The same for the change of scale, in bins of half an octave around no change. An id without votes keeps nothing.
int scaleConsistencyHistogram(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures, int idCount,
                              int bins);

/// Finds the rotation on which most pairs of matches agree, by their features' orientations and by the line between
/// them, and keeps the matches whose orientation changed by that to within a sixteenth of a turn. Without such pairs
/// the rotation is 0. An id without active matches is left alone.
int filterMatchesByOrientation(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures);

/// Keeps the first of the lightest active matches of each reference feature, which is known by its `level` and the
/// reference id. The others become empty if `discard` is set, else they are set aside. Matches of contours all stay.
int filterUniqueReferenceFeatures(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures,
                                  bool discard);

}  // namespace kelm
