#pragma once

#include "retrieval/Posting.h"
#include "retrieval/weighting/IBoWStatistics.h"

namespace kelm {

/// Weights a word in a stored document by the frequency q of its posting. Every kind is made from the statistics of its
/// database, whether it reads them or not, and they must outlive it.
class TFCalculator {
public:
    virtual ~TFCalculator() = default;

    [[nodiscard]] virtual float tf(const Posting& posting) const = 0;
};

/// q
class RawTFCalculator final : public TFCalculator {
public:
    explicit RawTFCalculator(const IBoWStatistics&) {}

    [[nodiscard]] float tf(const Posting& posting) const override;
};

/// 1 for any q above 0.
class BinaryTFCalculator final : public TFCalculator {
public:
    explicit BinaryTFCalculator(const IBoWStatistics&) {}

    [[nodiscard]] float tf(const Posting& posting) const override;
};

/// 1 + ln q, and at least 1.
class LogTFCalculator final : public TFCalculator {
public:
    explicit LogTFCalculator(const IBoWStatistics&) {}

    [[nodiscard]] float tf(const Posting& posting) const override;
};

/// (1 + ln q) / (1 + ln M) for the document's cached mean frequency M; both terms are at least 1.
class LogAverageTFCalculator final : public TFCalculator {
public:
    explicit LogAverageTFCalculator(const IBoWStatistics& statistics) : statistics_(statistics) {}

    [[nodiscard]] float tf(const Posting& posting) const override;

private:
    const IBoWStatistics& statistics_;
};

/// q (k₁ + 1) / (q + k₁ (b len / A + 1 - b)) in a document of length len, where the mean length is A.
class BM25DocTFCalculator final : public TFCalculator {
public:
    /// A `k1` that is not positive gives 1.6 and a `b` outside [0, 1] gives 0.75. Either is logged, but for a `k1` of
    /// 0.
    BM25DocTFCalculator(const IBoWStatistics& statistics, float k1, float b);

    [[nodiscard]] float tf(const Posting& posting) const override;

private:
    const IBoWStatistics& statistics_;
    float k1_;
    float b_;
};

/// Weights a word of the query by its weight x in the query's histogram.
class QueryTFCalculator {
public:
    virtual ~QueryTFCalculator() = default;

    [[nodiscard]] virtual float tf(float weight) const = 0;
};

/// x (k₃ + 1) / (x + k₃)
class BM25QueryTFCalculator final : public QueryTFCalculator {
public:
    /// A `k3` that is not positive gives 1.6, and a negative one is logged.
    explicit BM25QueryTFCalculator(float k3);

    [[nodiscard]] float tf(float weight) const override;

private:
    float k3_;
};

}  // namespace kelm
