#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "core/Saturate.h"
#include "pose/robust/Consensus.h"
#include "pose/robust/RobustSearch.h"
#include "pose/robust/Sampling.h"

namespace kelm {
namespace {

/// Draws samples from a pool of the best-ranked correspondences. The pool starts as one sample, and grows at the pace
/// at which 200000 uniform samples would come from it.
class ProgressiveSampler {
public:
    ProgressiveSampler(int sampleSize, int count) : sampleSize_(sampleSize), poolSize_(sampleSize) {
        for (int i = 0; i < sampleSize; ++i) expectedSamples_ *= static_cast<double>(sampleSize - i) / (count - i);
    }

    int poolSize() const { return poolSize_; }

    /// Adds the next rank to the pool if that is due at `trial`, which counts from 0.
    bool grow(uint32_t trial, int largestPool) {
        if (trial <= lastTrialOfPool_ || poolSize_ >= largestPool) return false;
        ++poolSize_;
        const double expectedSamples = expectedSamples_ * poolSize_ / (poolSize_ - sampleSize_);
        lastTrialOfPool_ += saturateCast<uint32_t>(std::ceil(expectedSamples - expectedSamples_));
        expectedSamples_ = expectedSamples;
        return true;
    }

    /// `ranking` lists the correspondences of the pool, the best first. The sample holds until the next draw.
    std::span<const int> draw(uint32_t trial, std::span<const int> ranking) {
        const std::span<int> sample = std::span(sample_).first(sampleSize_);
        const bool takesNewest = lastTrialOfPool_ < trial;
        if (takesNewest) sample[0] = poolSize_ - 1;
        drawDistinct(sample, poolSize_, takesNewest ? 1 : 0);
        for (int& element : sample) element = ranking[element];
        return sample;
    }

private:
    int sampleSize_;
    int poolSize_;
    double expectedSamples_ = 200000.0;
    uint32_t lastTrialOfPool_ = 1;
    std::array<int, kMaxSampleSize> sample_{};
};

/// The indices of the correspondences, put in order of quality only as far as it is asked for.
class Ranking {
public:
    explicit Ranking(std::span<const int32_t> quality) : isBetter_{quality}, order_(quality.size()) {
        std::iota(order_.begin(), order_.end(), 0);
    }

    std::span<const int> order() const { return order_; }

    /// Stable, so that every standard library gives the same order.
    void sortAll() { std::stable_sort(order_.begin(), order_.end(), isBetter_); }

    /// Brings the `count` best to the front, in order.
    void sortFirst(int count) {
        const auto first = order_.begin();
        const auto last = first + count - 1;
        for (auto slot = first; slot != last; ++slot) std::iter_swap(slot, std::min_element(slot, last + 1, isBetter_));
        for (auto other = last + 1; other != order_.end(); ++other) {
            if (!isBetter_(*other, *last)) continue;
            std::iter_swap(last, other);
            std::rotate(std::upper_bound(first, last, *last, isBetter_), last, last + 1);
        }
    }

    /// Extends the ordered front, which reaches up to `rank`, by that rank.
    void sortNext(int rank) {
        const auto slot = order_.begin() + rank;
        std::iter_swap(slot, std::min_element(slot, order_.end(), isBetter_));
    }

private:
    struct IsBetter {
        std::span<const int32_t> quality;
        bool operator()(int a, int b) const { return quality[a] < quality[b]; }
    };

    IsBetter isBetter_;
    std::vector<int> order_;
};

Consensus measureWeightedConsensus(const RansacModel& model, std::span<const int32_t> quality) {
    const float threshold = model.threshold();
    Consensus consensus;
    for (int i = 0; i < std::ssize(quality); ++i) {
        const float penalty = static_cast<float>(quality[i]) * 1e-6f;
        const float residual = model.residual(i);
        consensus.add(penalty > 1.0f ? residual * std::sqrt(penalty) : residual, threshold);
    }
    return consensus;
}

/// The number of `others` correspondences that, with 95 % confidence, a wrong model does not reach as inliers, if each
/// agrees with it once in a hundred times.
int chanceInlierBound(int others) {
    constexpr double kAgreement = 0.01;
    constexpr double kDisagreement = 0.99;
    constexpr double kConfidence = 0.95;

    double binomial = 1.0;
    double probability = 0.0;
    for (int j = 0; j + 1 < others; ++j) {
        probability += binomial * std::pow(kAgreement, j) * std::pow(kDisagreement, others - j);
        if (probability > kConfidence) return j + 1;
        binomial = binomial * (others - j) / (j + 1);
    }
    return std::max(others - 1, 0);
}

/// Entry m is the inlier count that the m best-ranked correspondences must exceed not to pass for chance.
std::vector<int> minimalInlierCounts(int sampleSize, int count) {
    constexpr int kSmallestTestedSubset = 7;
    constexpr int kLargestTestedSubset = 349;

    std::vector<int> counts(static_cast<size_t>(count) + 1, sampleSize);
    for (int m = 0; m <= std::min(count, kLargestTestedSubset); ++m) {
        counts[m] = m < kSmallestTestedSubset ? m : sampleSize + 1 + chanceInlierBound(m - sampleSize);
    }
    return counts;
}

/// The `size` best-ranked correspondences.
struct RankedSubset {
    int size = 0;
    int inliers = 0;

    bool isPurerThan(const RankedSubset& other) const {
        return int64_t{inliers} * other.size > int64_t{other.inliers} * size;
    }
};

/// Entry m of `inliersAmongFirst` becomes the inlier count of the m best-ranked correspondences.
void countInliersByRank(const RansacModel& model, std::span<const int> ranking, std::span<int> inliersAmongFirst) {
    const float threshold = model.threshold();
    for (size_t rank = 0; rank < ranking.size(); ++rank) {
        inliersAmongFirst[rank + 1] = inliersAmongFirst[rank] + (model.residual(ranking[rank]) < threshold ? 1 : 0);
    }
}

/// Sheds the worst-ranked correspondences while that raises the inlier ratio and the inliers still beat chance.
RankedSubset purestSubset(std::span<const int> inliersAmongFirst, std::span<const int> minimalCounts) {
    const int count = static_cast<int>(inliersAmongFirst.size()) - 1;
    const int tooSmall = std::min(std::max(count / 4, 100), count - 1);

    RankedSubset purest{count, inliersAmongFirst[count]};
    for (int size = count; size > tooSmall; --size) {
        const RankedSubset subset{size, inliersAmongFirst[size]};
        const bool endsOnInlier = inliersAmongFirst[size - 1] < subset.inliers;
        if (!endsOnInlier || !subset.isPurerThan(purest)) continue;
        if (subset.inliers <= minimalCounts[size] || subset.inliers == size) break;
        purest = subset;
    }
    return purest;
}

}  // namespace

bool prosacSearch(RansacModel& model, int count, std::span<const int32_t> quality) {
    const int sampleSize = model.sampleSize();
    if (!canSample(sampleSize, count) || std::cmp_not_equal(quality.size(), count)) return false;

    Ranking ranking(quality);
    ranking.sortFirst(sampleSize);
    ProgressiveSampler sampler(sampleSize, count);
    Consensus best{.inliers = sampleSize, .cost = kInitialCost};
    uint32_t trialLimit = ransacTrialCount(model, ratioOf(sampleSize, count));
    const auto drawSample = [&](uint32_t trial) {
        if (sampler.grow(trial, count)) ranking.sortNext(sampler.poolSize() - 1);
        return sampler.draw(trial, ranking.order());
    };
    runTrials(model, trialLimit, drawSample, [&] {
        const Consensus consensus = measureWeightedConsensus(model, quality);
        if (consensus.inliers > best.inliers || (consensus.inliers == best.inliers && consensus.cost < best.cost)) {
            model.saveBest();
            best = consensus;
            trialLimit = std::min(trialLimit, ransacTrialCount(model, ratioOf(best.inliers, count)));
        }
    });

    model.restoreBest();
    return best.inliers > sampleSize;
}

bool prosacSearchWithStopping(RansacModel& model, int count, std::span<const int32_t> quality) {
    const int sampleSize = model.sampleSize();
    if (!canSample(sampleSize, count) || std::cmp_not_equal(quality.size(), count)) return false;

    Ranking ranking(quality);
    ranking.sortAll();
    ProgressiveSampler sampler(sampleSize, count);
    const std::vector<int> minimalCounts = minimalInlierCounts(sampleSize, count);
    std::vector<int> inliersAmongFirst(minimalCounts.size());

    int mostInliers = 0;
    RankedSubset stoppingSubset{count, 0};
    uint32_t trialLimit = ransacTrialCount(model, ratioOf(sampleSize, count));
    const auto drawSample = [&](uint32_t trial) {
        sampler.grow(trial, stoppingSubset.size);
        return sampler.draw(trial, ranking.order());
    };
    const auto scoreCandidate = [&] {
        countInliersByRank(model, ranking.order(), inliersAmongFirst);
        if (inliersAmongFirst.back() <= mostInliers) return;
        model.saveBest();
        mostInliers = inliersAmongFirst.back();

        const RankedSubset subset = purestSubset(inliersAmongFirst, minimalCounts);
        if (subset.isPurerThan(stoppingSubset)) {
            stoppingSubset = subset;
            trialLimit = std::min(trialLimit, ransacTrialCount(model, ratioOf(subset.inliers, subset.size)));
        }
    };
    runTrials(model, trialLimit, drawSample, scoreCandidate,
              [&] { return stoppingSubset.inliers >= stoppingSubset.size - 1; });

    model.restoreBest();
    return mostInliers > sampleSize;
}

}  // namespace kelm
