/*
 * Derives contrast and exposure scores from a histogram of grey levels. The histogram is filled
 * once and then only read, so one can serve all three scores. Contrast comes from the distance
 * between two quantiles, exposure from the tallest bin at either end.
 */
#include "quality/measures/HistogramMeasures.h"

#include <algorithm>

namespace kelm::core {
namespace {

constexpr size_t kExtremeLevels = 38;

float largestShare(std::span<const uint32_t> counts, uint32_t total) {
    // Avoids dividing by 0 for an empty histogram.
    if (total == 0) return 0;
    return static_cast<float>(*std::max_element(counts.begin(), counts.end())) / static_cast<float>(total);
}

}  // namespace

void luminanceHistogram(const Image& image, ByteHistogram& histogram) {
    histogram.fillFromImage(image.luminance());
}

float contrast(const ByteHistogram& histogram, float share) {
    constexpr float kBeyondAll = 1.000001f;
    // Keeps the upper fraction below 1, where `quantile` no longer looks at the counts.
    constexpr float kLargestShare = 0.999999f;
    if (share > kBeyondAll) return 1;

    // A share of 0.9 looks at the quantiles 0.05 and 0.95. If they are levels 20 and 220, the
    // contrast is 200 / 256 ≈ 0.78.
    const float half = 0.5f * std::min(share, kLargestShare);
    const auto range = static_cast<uint32_t>(histogram.quantile(0.5f + half) - histogram.quantile(0.5f - half));
    return static_cast<float>(range) / ByteHistogram::kBins;
}

float overExposure(const ByteHistogram& histogram) {
    return largestShare(histogram.counts().last(kExtremeLevels), histogram.total());
}

float underExposure(const ByteHistogram& histogram) {
    return largestShare(histogram.counts().first(kExtremeLevels), histogram.total());
}

}  // namespace kelm::core
