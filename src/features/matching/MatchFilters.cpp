/*
 * Thins out feature matches that contradict the others of the same reference id. The matches are
 * first grouped by that id, then each group is judged by itself: by a histogram of rotation or
 * scale change, by a consensus rotation, or by allowing one match per level. Votes come from
 * active matches only, but the histogram and consensus filters can also revive matches that were
 * set aside. Records are changed in place, so the order in which filters run matters. Each filter
 * returns how many matches it kept in the groups it judged.
 */
#include "features/matching/MatchFilters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "features/matching/FeatureMatch.h"
#include "features/matching/RotationConsensus.h"

namespace kelm {
namespace {

constexpr int kWindowWidth = 3;
constexpr int kMaxBins = 32;

/// Adjacent bins of a histogram, one bit for each, and their votes.
struct Window {
    uint32_t bins = 0;
    int total = 0;
};

Window windowFrom(std::span<const int> votes, size_t firstBin) {
    Window window;
    for (size_t i = 0; i < kWindowWidth; ++i) {
        const size_t bin = (firstBin + i) % votes.size();
        // With 8 bins, a window from bin 7 covers 7, 0 and 1, which is the mask 10000011 in
        // binary.
        window.bins |= 1u << bin;
        window.total += votes[bin];
    }
    return window;
}

/// The first fullest window that does not wrap, unless `best` is as full.
Window bestStraightWindow(std::span<const int> votes, Window best) {
    for (size_t first = 0; first + kWindowWidth <= votes.size(); ++first) {
        const Window window = windowFrom(votes, first);
        // The strict comparison lets the earlier window win a tie.
        if (window.total > best.total) best = window;
    }
    return best;
}

/// `binOf` puts a match in one of `bins` bins, and `bestWindow` chooses among the votes of one id.
template <typename BinOf, typename BestWindow>
int filterByHistogram(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures, int idCount,
                      int bins, BinOf binOf, BestWindow bestWindow) {
    // With fewer than 3 bins a window would count one twice, and more than 32 fit neither the mask
    // nor the array. The records stay untouched in that case.
    if (bins < kWindowWidth || bins > kMaxBins) return 0;

    int kept = 0;
    for (const auto& [id, matches] : matchesByReference(records, queryFeatures)) {
        // Records of ids outside the range are neither changed nor counted.
        if (id < 0 || id >= idCount) continue;

        std::array<int, kMaxBins> votes{};
        // Adds 1 for an active match and 0 for one that was set aside.
        for (const FeatureMatch& match : matches) votes[binOf(match)] += match.record->isActive();

        const Window window = bestWindow(std::span<const int>(votes).first(bins));
        kept +=
            keepMatchesIf(matches, [&](const FeatureMatch& match) { return (window.bins >> binOf(match) & 1) != 0; });
    }
    return kept;
}

}  // namespace

int orientationConsistencyHistogram(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures,
                                    int idCount, int bins) {
    // A rotation is below one turn, so the last bin is never exceeded: with 12 bins, 16000 falls
    // into bin 12 * 16000 / 62832 = 3.
    const auto binOf = [bins](const FeatureMatch& match) { return bins * match.rotation() / kAngleUnitsPerTurn; };
    const auto bestWindow = [bins](std::span<const int> votes) {
        // Two windows wrap round the end. Both contain the last bin and bin 0, so the fuller one
        // is found by comparing the bins in which they differ: with 8 bins, bin 6 against bin 1.
        const Window wrapping = windowFrom(votes, votes[1] < votes[bins - 2] ? bins - 2 : bins - 1);
        return bestStraightWindow(votes, wrapping);
    };
    return filterByHistogram(records, queryFeatures, idCount, bins, binOf, bestWindow);
}

int scaleConsistencyHistogram(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures, int idCount,
                              int bins) {
    const auto binOf = [bins](const FeatureMatch& match) {
        constexpr int kCodesPerBin = kScaleCodesPerOctave / 2;
        const int change = match.query->scaleCode - match.reference->scaleCode;
        // Bins are half an octave wide, and an unchanged scale falls into bin `bins / 2`. With 8
        // bins that is bin 4, and a change of two bin widths goes to bin 6. The outer bins also
        // take everything beyond them.
        return std::clamp((change + bins / 2 * kCodesPerBin) / kCodesPerBin, 0, bins - 1);
    };
    // The scale does not wrap, so the search starts from a window without bins. An id without
    // active votes keeps that window and loses all its matches.
    const auto bestWindow = [](std::span<const int> votes) { return bestStraightWindow(votes, {}); };
    return filterByHistogram(records, queryFeatures, idCount, bins, binOf, bestWindow);
}

int filterMatchesByOrientation(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures) {
    constexpr int kTolerance = kAngleUnitsPerTurn / 16;
    const auto isActive = [](const FeatureMatch& match) { return match.record->isActive(); };

    int kept = 0;
    for (const auto& [id, matches] : matchesByReference(records, queryFeatures)) {
        // A group without an active match has nothing to base a consensus on and is left as it is.
        if (id == -1 || std::none_of(matches.begin(), matches.end(), isActive)) continue;

        const int rotation = consensusRotation(matches);
        kept += keepMatchesIf(matches, [rotation](const FeatureMatch& match) {
            // The circular distance makes rotations of 100 and 62700 close neighbours, about 230
            // apart, instead of almost a turn.
            return circularDistance(match.rotation() - rotation) < kTolerance;
        });
    }
    return kept;
}

int filterUniqueReferenceFeatures(std::span<MatchRecord> records, std::span<const FeaturePoint> queryFeatures,
                                  bool discard) {
    int kept = 0;
    for (const auto& [id, matches] : matchesByReference(records, queryFeatures)) {
        // Holds, for one reference id, the lightest match so far on each level.
        std::map<uint16_t, MatchRecord*> lightest;
        for (const FeatureMatch& match : matches) {
            if (!match.record->isActive()) continue;
            // Contours are kept without entering the map, so they do not compete. For other kinds
            // `emplace` succeeds only for the first match on a level.
            if (match.query->kind == FeatureKind::Contour ||
                lightest.emplace(match.reference->level, match.record).second) {
                ++kept;
                continue;
            }
            MatchRecord*& holder = lightest[match.reference->level];
            // Only a strictly lighter match takes over, and the exchange then returns the former
            // holder as the loser. `kept` stays the same either way, since the level was counted
            // with its first match.
            MatchRecord* loser =
                match.record->weight < holder->weight ? std::exchange(holder, match.record) : match.record;
            // A negated index sets the match aside but remembers its feature: 7 becomes -7, while
            // discarding loses the number.
            loser->featureIndex = discard ? 0 : -loser->featureIndex;
        }
    }
    return kept;
}

}  // namespace kelm
