/*
 * Computes rarity weights for words from statistics that are read again at each call, while the
 * power table of LpNormIDF is filled once at construction and serves its idf through power().
 */
#include "retrieval/weighting/InverseDocumentFrequency.h"

#include <cmath>

#include "core/Log.h"

namespace kelm {
namespace {

constexpr float kDefaultExponent = 3.5f;

}  // namespace

float LogIDF::idf(uint32_t word) const {
    const auto df = static_cast<float>(statistics_.wordDocumentFrequency(word));
    const auto n = static_cast<float>(statistics_.documentCount());
    // With 9 documents, a word in all of them still weighs ln(10 / 9), about 0.105.
    return df > 0 ? std::log((n + 1) / df) : 0;
}

float ProbabilisticIDF::idf(uint32_t word) const {
    const auto df = static_cast<float>(statistics_.wordDocumentFrequency(word));
    const auto n = static_cast<float>(statistics_.documentCount());
    // With 10 documents, df = 4 gives ln(6 / 4), about 0.405. From df = 5 on the logarithm would
    // be 0 or negative, so the weight stays at 0.
    return df > 0 && n > 2 * df ? std::log((n - df) / df) : 0;
}

LpNormIDF::LpNormIDF(const IBoWStatistics& statistics, float p, uint32_t tableSize)
    : statistics_(statistics), p_(p > 0 ? p : kDefaultExponent) {
    if (p < 0) KELM_LOG(Error, Core, "LpNormIDF constructor: parameter p must be greater than 0!\n");
    powerTable_.reserve(tableSize);
    // The table's size equals `frequency` here, so power() computes the entry instead of reading
    // it.
    for (uint32_t frequency = 0; frequency < tableSize; ++frequency) powerTable_.push_back(power(frequency));
}

float LpNormIDF::idf(uint32_t word) const {
    if (statistics_.wordDocumentFrequency(word) == 0) return 0;

    float sum = 0;
    statistics_.forEachPosting(word, [&](const Posting& posting) {
        sum += power(posting.frequency) * static_cast<float>(statistics_.documentLength(posting.document));
    });
    const auto n = static_cast<float>(statistics_.documentCount());
    const float logMeanFrequency = std::log(statistics_.wordMeanFrequency(word) + 1);
    return std::log(n * logMeanFrequency * statistics_.meanDocumentLength() / sum + 1);
}

float LpNormIDF::power(uint32_t frequency) const {
    return frequency < powerTable_.size() ? powerTable_[frequency] : std::pow(static_cast<float>(frequency), p_);
}

}  // namespace kelm
