#pragma once

#include <cstdint>
#include <vector>

#include "retrieval/weighting/IBoWStatistics.h"

namespace kelm {

/// Weights a word by its rarity: it occurs in df of the N documents. A word that occurs nowhere weighs 0.
/// The statistics must outlive the calculator.
class IDFCalculator {
public:
    virtual ~IDFCalculator() = default;

    [[nodiscard]] virtual float idf(uint32_t word) const = 0;
};

/// ln((N + 1) / df)
class LogIDF final : public IDFCalculator {
public:
    explicit LogIDF(const IBoWStatistics& statistics) : statistics_(statistics) {}

    [[nodiscard]] float idf(uint32_t word) const override;

private:
    const IBoWStatistics& statistics_;
};

/// ln((N - df) / df), and 0 for a word in half of the documents or more.
class ProbabilisticIDF final : public IDFCalculator {
public:
    explicit ProbabilisticIDF(const IBoWStatistics& statistics) : statistics_(statistics) {}

    [[nodiscard]] float idf(uint32_t word) const override;

private:
    const IBoWStatistics& statistics_;
};

/// ln(N ln(m + 1) A / Σ qᵢᵖ lenᵢ + 1), which also marks down words that come in bursts. The sum is over the word's
/// postings with frequency qᵢ in a document of length lenᵢ; m is the mean of the qᵢ and A the mean document length.
class LpNormIDF final : public IDFCalculator {
public:
    /// A `p` that is not positive gives 3.5, and a negative one is logged. The powers of the frequencies below
    /// `tableSize` are computed once.
    LpNormIDF(const IBoWStatistics& statistics, float p, uint32_t tableSize);

    [[nodiscard]] float idf(uint32_t word) const override;

private:
    [[nodiscard]] float power(uint32_t frequency) const;

    const IBoWStatistics& statistics_;
    float p_;
    std::vector<float> powerTable_;
};

}  // namespace kelm
