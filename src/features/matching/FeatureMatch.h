#pragma once

#include <algorithm>
#include <map>
#include <span>
#include <vector>

#include "features/FeaturePoint.h"
#include "features/matching/MatchRecord.h"

namespace kelm {

/// An angle, in 1/10000 rad, taken into [0, one turn).
[[nodiscard]] constexpr int wrapToTurn(int angle) {
    return (angle % kAngleUnitsPerTurn + kAngleUnitsPerTurn) % kAngleUnitsPerTurn;
}

/// How far an angle is from 0, the shorter way round.
[[nodiscard]] constexpr int circularDistance(int angle) {
    return std::min(wrapToTurn(angle), wrapToTurn(-angle));
}

/// A match record together with the two features that it names, as the match filters see it.
struct FeatureMatch {
    MatchRecord* record;
    const FeaturePoint* query;
    const FeaturePoint* reference;

    /// The change of orientation from the reference to the query, in [0, one turn).
    [[nodiscard]] int rotation() const { return wrapToTurn(query->orientation - reference->orientation); }
};

/// The records that are active or set aside and whose features exist, by reference id and otherwise in their order.
[[nodiscard]] inline std::map<int, std::vector<FeatureMatch>> matchesByReference(
    std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures) {
    std::map<int, std::vector<FeatureMatch>> groups;
    for (MatchRecord& record : records) {
        const FeatureMatch match{&record, record.queryFeature(queryFeatures), record.referenceFeature()};
        if (match.query && match.reference) groups[record.referenceId].push_back(match);
    }
    return groups;
}

/// Makes the matches that `agrees` accepts active and the others empty. Returns the number of the former.
template <typename Predicate>
int keepMatchesIf(std::span<const FeatureMatch> matches, Predicate agrees) {
    int kept = 0;
    for (const FeatureMatch& match : matches) {
        if (agrees(match)) {
            match.record->reactivate();
            ++kept;
        } else {
            match.record->featureIndex = 0;
        }
    }
    return kept;
}

}  // namespace kelm
