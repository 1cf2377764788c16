#pragma once

#include <cstdint>
#include <span>

namespace kelm {

/// An estimation problem as the robust searches see it: numbered correspondences, a current candidate model to measure
/// them against, and one slot that keeps the best candidate so far.
class RansacModel {
public:
    virtual ~RansacModel() = default;

    /// The fewest correspondences that `fit` needs.
    [[nodiscard]] virtual int sampleSize() const = 0;

    /// The residual of an inlier is strictly below this.
    [[nodiscard]] virtual float threshold() const = 0;
    virtual void setThreshold(float threshold) = 0;

    /// Fits candidates to the listed correspondences and makes the first one current.
    [[nodiscard]] virtual bool fit(std::span<const int> indices) = 0;

    /// Makes the next candidate of the last fit current. When there is none, no candidate need be current until the
    /// next `fit` or `restoreBest`.
    [[nodiscard]] virtual bool nextSolution() = 0;

    /// The squared error of one correspondence under the current candidate. The index is not checked.
    [[nodiscard]] virtual float residual(int index) const = 0;

    virtual void saveBest() = 0;
    virtual void restoreBest() = 0;

    [[nodiscard]] bool isInlier(int index) const { return residual(index) < threshold(); }

    /// Bounds the sampling searches; the exhaustive one ignores it.
    void setMaxTrials(uint32_t maxTrials) { maxTrials_ = maxTrials; }
    [[nodiscard]] uint32_t getMaxTrials() const { return maxTrials_; }

private:
    uint32_t maxTrials_ = 10'000'000;
};

}  // namespace kelm
