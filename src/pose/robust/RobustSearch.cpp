/*
 * Picks and runs a robust search for a pose model, and holds the trial-count formula that the
 * sampling searches share. `robustSearch` dispatches to a plain fit, to the exhaustive or MSAC
 * search here, or to the PROSAC ones. Both searches here score the model's current candidate
 * before fitting samples, save a candidate whenever its truncated cost drops, and restore the
 * saved one at the end. The model carries that state, so a fit overwrites the current candidate
 * but not the saved best.
 */
#include "pose/robust/RobustSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "core/Saturate.h"
#include "pose/robust/Consensus.h"
#include "pose/robust/Sampling.h"

namespace kelm {
namespace {

float power(float base, int exponent) {
    const float square = base * base;
    switch (exponent) {
        case 2: return square;
        case 3: return square * base;
        case 4: return square * square;
        default: return std::pow(base, static_cast<float>(exponent));
    }
}

PoseSearchMethod automaticMethod(int count, bool isRanked) {
    constexpr int kMostForExhaustive = 9;
    constexpr int kFewestForProsac = 60;
    if (count <= kMostForExhaustive) return PoseSearchMethod::Exhaustive;
    return count >= kFewestForProsac && isRanked ? PoseSearchMethod::Prosac : PoseSearchMethod::Msac;
}

}  // namespace

uint32_t ransacTrialCount(const RansacModel& model, float inlierRatio) {
    constexpr float kLogOnePercent = -4.605171f;
    constexpr uint32_t kFewestTrials = 2;

    const float cleanSampleChance = power(inlierRatio, model.sampleSize());
    // The negated test also catches NaN. A ratio of 1 would otherwise lead to log(0); two trials
    // suffice, the unsampled first one and one sample.
    if (!(cleanSampleChance < 1.0f)) return std::min(model.getMaxTrials(), kFewestTrials);

    const float logMissChance = std::log(1.0f - cleanSampleChance);
    // A tiny chance is lost in float: a ratio of 0.01 with samples of 4 gives 1e-8, 1 - 1e-8
    // rounds to 1, and the division below would be by zero.
    if (logMissChance > -1e-9f) return model.getMaxTrials();
    // The extra trial makes up for trial 0, which draws no sample. Ratio 0.5 with samples of 4:
    // chance 0.0625, log -0.0645, quotient 71.4, so 72 + 1 = 73.
    return std::min(model.getMaxTrials(), saturateCast<uint32_t>(std::ceil(kLogOnePercent / logMissChance)) + 1);
}

bool exhaustiveSearch(RansacModel& model, int count) {
    const int sampleSize = model.sampleSize();
    if (!canSample(sampleSize, count)) return false;

    Consensus best{.inliers = 0, .cost = kInitialCost};
    const auto findsFullConsensus = [&] {
        do {
            const Consensus consensus = measureConsensus(model, count);
            if (consensus.cost < best.cost) {
                // Returns before saving, so the winner is only current; callers must return
                // without `restoreBest`, which would replace it.
                if (consensus.inliers == count) return true;
                model.saveBest();
                best = consensus;
            }
        } while (model.nextSolution());
        return false;
    };
    if (findsFullConsensus()) return count > sampleSize;

    std::array<int, kMaxSampleSize> storage{};
    const std::span<int> subset = std::span(storage).first(sampleSize);
    std::iota(subset.begin(), subset.end(), 0);
    do {
        if (model.fit(subset) && findsFullConsensus()) return count > sampleSize;
    } while (nextSubset(subset, count));

    model.restoreBest();
    return best.inliers > sampleSize;
}

bool msacSearch(RansacModel& model, int count) {
    const int sampleSize = model.sampleSize();
    if (!canSample(sampleSize, count)) return false;

    std::array<int, kMaxSampleSize> storage{};
    const std::span<int> sample = std::span(storage).first(sampleSize);
    Consensus best{.inliers = 0, .cost = kInitialCost};
    uint32_t trialLimit = ransacTrialCount(model, ratioOf(sampleSize, count));
    const auto drawSample = [&](uint32_t /*trial*/) {
        drawDistinct(sample, count);
        return sample;
    };
    runTrials(model, trialLimit, drawSample, [&] {
        const Consensus consensus = measureConsensus(model, count);
        if (consensus.cost < best.cost) {
            model.saveBest();
            best = consensus;
            // `runTrials` holds the limit by reference, so this takes effect at once. A lower cost
            // can come with fewer inliers, hence the `min`: the limit never rises.
            trialLimit = std::min(trialLimit, ransacTrialCount(model, ratioOf(best.inliers, count)));
        }
    });

    model.restoreBest();
    return best.inliers > sampleSize;
}

bool fitToAll(RansacModel& model, int count) {
    // A negative count would convert to an enormous vector size.
    std::vector<int> indices(std::max(count, 0));
    std::iota(indices.begin(), indices.end(), 0);
    return model.fit(indices);
}

bool robustSearch(RansacModel& model, int count, std::span<const int32_t> quality, PoseSearchMethod method) {
    // With a single sample's worth of points no search could succeed, since inliers must exceed
    // the sample size.
    if (count == model.sampleSize()) return fitToAll(model, count);
    if (method == PoseSearchMethod::Automatic) method = automaticMethod(count, std::cmp_equal(quality.size(), count));

    switch (method) {
        case PoseSearchMethod::Exhaustive: return exhaustiveSearch(model, count);
        case PoseSearchMethod::FitAll: return fitToAll(model, count);
        case PoseSearchMethod::Msac: return msacSearch(model, count);
        case PoseSearchMethod::ProsacWithStopping: return prosacSearchWithStopping(model, count, quality);
        default: return prosacSearch(model, count, quality);
    }
}

}  // namespace kelm
