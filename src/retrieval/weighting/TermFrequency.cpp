/*
 * Turns the frequency of a word in a document, or its weight in a query, into a score factor,
 * where the logarithmic and BM25 forms grow ever more slowly as the input rises.
 */
#include "retrieval/weighting/TermFrequency.h"

#include <cmath>
#include <string_view>

#include "core/Log.h"

namespace kelm {
namespace {

constexpr float kDefaultSaturation = 1.6f;
constexpr float kDefaultLengthShare = 0.75f;

/// The log knows the BM25 calculators by these names, not by those of their constructors.
constexpr std::string_view kDocumentScheme = "BM25DocTermFrequency";
constexpr std::string_view kQueryScheme = "BM25QueryTermFrequency";

void logBadParameter(std::string_view scheme, const char* message) {
    // The file and line logged are those of this helper, so `scheme` and the message have to tell
    // which constructor complained.
    core::log(LogLevel::kError, LogTag::kCore, __FILE__, __LINE__, scheme, "%s", message);
}

float dampedFrequency(const Posting& posting) {
    // Frequencies 0 and 1 both give 1, and 3 gives 1 + ln 3, about 2.10.
    return posting.frequency > 1 ? 1 + std::log(static_cast<float>(posting.frequency)) : 1;
}

}  // namespace

float RawTFCalculator::tf(const Posting& posting) const {
    return static_cast<float>(posting.frequency);
}

float BinaryTFCalculator::tf(const Posting& posting) const {
    return posting.frequency > 0 ? 1 : 0;
}

float LogTFCalculator::tf(const Posting& posting) const {
    return dampedFrequency(posting);
}

float LogAverageTFCalculator::tf(const Posting& posting) const {
    constexpr float kLargestNeutralMean = 1.001f;
    const float mean = statistics_.documentMeanFrequency(posting.document);
    // A mean up to 1.001, even 0, divides by 1, so the logarithm is never taken of such a value.
    return dampedFrequency(posting) / (mean > kLargestNeutralMean ? 1 + std::log(mean) : 1);
}

BM25DocTFCalculator::BM25DocTFCalculator(const IBoWStatistics& statistics, float k1, float b)
    : statistics_(statistics), k1_(k1 > 0 ? k1 : kDefaultSaturation), b_(b >= 0 && b <= 1 ? b : kDefaultLengthShare) {
    // The checks read the arguments, because the members already hold the replacements.
    if (k1 < 0) {
        logBadParameter(kDocumentScheme, "BM25DocTFCalculator constructor: parameter kK1 must be greater than 0!");
    }
    if (b < 0 || b > 1) {
        logBadParameter(kDocumentScheme, "BM25DocTFCalculator constructor: parameter kB must be between 0 and 1!");
    }
}

float BM25DocTFCalculator::tf(const Posting& posting) const {
    const auto q = static_cast<float>(posting.frequency);
    const auto length = static_cast<float>(statistics_.documentLength(posting.document));
    // In a document of mean length with k1 = 1.6, q = 1 gives 1 and q = 4 gives 10.4 / 5.6, about
    // 1.86; the limit is 2.6.
    return q * (k1_ + 1) / (q + k1_ * (b_ * length / statistics_.meanDocumentLength() + (1 - b_)));
}

BM25QueryTFCalculator::BM25QueryTFCalculator(float k3) : k3_(k3 > 0 ? k3 : kDefaultSaturation) {
    if (k3 < 0) {
        logBadParameter(kQueryScheme, "BM25QueryTFCalculator constructor: parameter kK3 must be greater than 0!");
    }
}

float BM25QueryTFCalculator::tf(float weight) const {
    return weight * (k3_ + 1) / (weight + k3_);
}

}  // namespace kelm
