#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

#include "math/Random.h"
#include "pose/robust/RansacModel.h"

/// What the robust searches have in common.
namespace kelm {

inline constexpr int kMaxSampleSize = 9;

/// The cost that a search's first hypothesis has to beat.
inline constexpr float kInitialCost = 1e10f;

[[nodiscard]] constexpr bool canSample(int sampleSize, int count) {
    return sampleSize >= 1 && sampleSize <= kMaxSampleSize && sampleSize <= count;
}

[[nodiscard]] constexpr float ratioOf(int part, int whole) {
    return static_cast<float>(part) / static_cast<float>(whole);
}

/// Fills `sample`, past its first `given` elements, with random indices below `count` such that all are distinct.
/// `count` is at least the size of the sample.
inline void drawDistinct(std::span<int> sample, int count, size_t given = 0) {
    for (auto slot = sample.begin() + static_cast<ptrdiff_t>(given); slot != sample.end(); ++slot) {
        do {
            *slot = static_cast<int>(core::randomInt(static_cast<uint32_t>(count)));
        } while (std::find(sample.begin(), slot, *slot) != slot);
    }
}

/// Steps an ascending subset of 0 … count - 1 to its colexicographic successor; false after the last.
[[nodiscard]] inline bool nextSubset(std::span<int> subset, int count) {
    for (size_t j = 0; j < subset.size(); ++j) {
        const int bound = j + 1 < subset.size() ? subset[j + 1] : count;
        if (subset[j] + 1 < bound) {
            ++subset[j];
            std::iota(subset.begin(), subset.begin() + static_cast<ptrdiff_t>(j), 0);
            return true;
        }
    }
    return false;
}

/// Runs the trials of a sampling search for as long as their number stays below `trialLimit`, which `scoreCandidate`
/// may lower. The first trial scores the model's current candidate as it stands; every later one fits the sample that
/// `drawSample(trial)` returns, and is skipped when that fails. `scoreCandidate` sees each candidate of a trial in
/// turn. The search ends early when `isDone()` holds after a trial.
template <typename DrawSample, typename ScoreCandidate, typename IsDone>
void runTrials(RansacModel& model, const uint32_t& trialLimit, DrawSample drawSample, ScoreCandidate scoreCandidate,
               IsDone isDone) {
    for (uint32_t trial = 0; trial < trialLimit; ++trial) {
        if (trial > 0 && !model.fit(drawSample(trial))) continue;
        do {
            scoreCandidate();
        } while (model.nextSolution());
        if (isDone()) return;
    }
}

template <typename DrawSample, typename ScoreCandidate>
void runTrials(RansacModel& model, const uint32_t& trialLimit, DrawSample drawSample, ScoreCandidate scoreCandidate) {
    runTrials(model, trialLimit, drawSample, scoreCandidate, [] { return false; });
}

}  // namespace kelm
