/*
 * Counts integers or 8-bit pixels in equal bins and derives statistics, percentiles and circular
 * alignments from the counts. Changes to the counts mark the cumulative sums and the variance
 * stale, and the const readers rebuild them on demand. Percentiles, range counts and the densest
 * window all read the cumulative sums. Alignment tries every circular shift by direct
 * cross-correlation, can refine the best one with a parabola, and rejects it if the correlation
 * coefficient is too low.
 */
#include "math/Histogram.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/Saturate.h"

namespace kelm {
namespace {

/// Σ a[i] · b[(i + shift) mod n].
uint64_t crossCorrelationAt(const Histogram& a, const Histogram& b, int shift) {
    // Both histograms must have the same number of bins and `shift` must lie in [0, bins), as
    // neither is checked here. Splitting the sum at the wrap avoids a modulo for each bin.
    const std::span<const uint32_t> first = a.counts();
    const std::span<const uint32_t> second = b.counts();
    const int wrap = a.bins() - shift;
    uint64_t sum = 0;
    for (int i = 0; i < wrap; ++i) sum += uint64_t{first[i]} * second[i + shift];
    for (int i = wrap; i < a.bins(); ++i) sum += uint64_t{first[i]} * second[i - wrap];
    return sum;
}

/// n (n - 1) times the sample covariance of the counts that have this cross-correlation.
double scaledCovariance(const Histogram& a, const Histogram& b, uint64_t crossCorrelation) {
    // This is n Σab - Σa Σb, which avoids dividing by n. For the counts {1, 3} with themselves it
    // is 2 · 10 - 4 · 4 = 4, twice the sample variance of 2.
    return a.bins() * static_cast<double>(crossCorrelation) - static_cast<double>(a.total()) * b.total();
}

double scaledVariance(const Histogram& histogram) {
    return scaledCovariance(histogram, histogram, crossCorrelationAt(histogram, histogram, 0));
}

/// How far from the shift `peak` the parabola through the correlations at it and beside it has its top.
float peakOffset(const Histogram& a, const Histogram& b, int peak) {
    const auto at = [&](int shift) { return static_cast<double>(crossCorrelationAt(a, b, shift % a.bins())); };
    // Adding bins - 1 instead of subtracting 1 keeps the argument of the modulo from going
    // negative when the peak is at 0.
    const double before = at(peak + a.bins() - 1);
    const double after = at(peak + 1);
    const double curvature = 2 * at(peak) - before - after;
    // With 4, 10 and 8 before, at and after the peak, the curvature is 8 and the offset 4 / 16 =
    // 0.25. At a maximum the offset stays within half a bin; three equal values have no top and
    // give 0.
    return curvature > 0 ? static_cast<float>((after - before) / (2 * curvature)) : 0.0f;
}

MatrixView<uint8_t> pixelsWithin(MatrixView<uint8_t> image, Rect window) {
    if (window.isDegenerate()) return image;
    return image.window(window.y0, window.x0, window.y1 - window.y0, window.x1 - window.x0);
}

}  // namespace

Histogram::Histogram(int32_t min, int32_t max, int bins) : min_(min), max_(max), bins_(std::clamp(bins, 1, kMaxBins)) {}

Histogram::Histogram(int32_t min, int32_t max, int bins, std::span<const int32_t> values) : Histogram(min, max, bins) {
    // The result is dropped, so after a value outside the range the histogram silently holds those
    // counted before it.
    static_cast<void>(fill(values));
}

void Histogram::clear() {
    // Counts from bins_ on are never written and stay 0, so clearing the used part is enough.
    std::fill_n(counts_.begin(), bins_, 0);
    total_ = 0;
    markStale();
}

uint32_t Histogram::add(int32_t value) {
    // In [-10, 10) with 4 bins, 3 falls into bin 13 · 4 / 20 = 2. The 64-bit product cannot
    // overflow, and a value that passes inRange proves the divisor positive.
    if (inRange(value)) addToBin(static_cast<int>((int64_t{value} - min_) * bins_ / range()), 1);
    return total_;
}

bool Histogram::fill(std::span<const int32_t> values) {
    clear();
    for (const int32_t value : values) {
        if (!inRange(value)) return false;
        add(value);
    }
    return true;
}

uint32_t Histogram::rebuildCumulative() const {
    // Writing from the second entry on leaves entry 0 at its initial 0, the count below the first
    // bin.
    if (sumsDirty_) std::partial_sum(counts_.begin(), counts_.begin() + bins_, cumulative_.begin() + 1);
    sumsDirty_ = false;
    return cumulative_[bins_];
}

std::span<const uint32_t> Histogram::cumulative() const {
    rebuildCumulative();
    // The span views the histogram's own table, so the next rebuild after a change alters what it
    // shows.
    return std::span(cumulative_).first(bins_ + 1);
}

float Histogram::meanBinCount() const {
    return static_cast<float>(total_) / static_cast<float>(bins_);
}

float Histogram::variance() const {
    if (bins_ < 2) return 0;
    if (!variance_) {
        const float mean = meanBinCount();
        float sum = 0;
        for (const uint32_t count : counts()) {
            const float deviation = static_cast<float>(count) - mean;
            sum += deviation * deviation;
        }
        // Dividing by bins_ - 1 is why a single bin returns early above. The result is kept until
        // markStale drops it.
        variance_ = sum / static_cast<float>(bins_ - 1);
    }
    return *variance_;
}

float Histogram::meanBin() const {
    if (total_ == 0) return 0;
    uint64_t sum = 0;
    for (int bin = 0; bin < bins_; ++bin) sum += uint64_t{counts_[bin]} * bin;
    return static_cast<float>(sum) / static_cast<float>(total_);
}

float Histogram::binStdDev() const {
    if (total_ < 2) return 0;
    double sum = 0;
    for (int bin = 0; bin < bins_; ++bin) sum += static_cast<double>(counts_[bin]) * bin;
    const double mean = sum / total_;
    double squares = 0;
    for (int bin = 0; bin < bins_; ++bin) squares += counts_[bin] * (bin - mean) * (bin - mean);
    return static_cast<float>(std::sqrt(squares / (total_ - 1)));
}

int Histogram::percentileBin(float fraction) const {
    // Converting a large total to float can round it up, as 16777219 becomes 16777220, so the
    // target is capped at the real total.
    const uint32_t target = std::min(saturateCast<uint32_t>(static_cast<float>(total_) * fraction), total_);
    const std::span<const uint32_t> sums = cumulative();
    // Counts {2, 0, 3, 5} have the sums {0, 2, 2, 5, 10}. A target of 5 gives 3, the boundary
    // above bin 2. The last sum is left out of the search: a target of 6 finds nothing and gives
    // 4, which is `bins()`.
    return static_cast<int>(std::lower_bound(sums.begin(), sums.end() - 1, target) - sums.begin());
}

int Histogram::quantile(float fraction) const {
    return fraction >= 1 ? bins_ - 1 : percentileBin(fraction);
}

bool Histogram::correlationBelow(const Histogram& a, const Histogram& b, uint64_t crossCorrelation, float fraction) {
    // Written so that a NaN also fails. Returning false means that a fraction outside (0, 1]
    // switches the threshold off in circularShiftTo.
    if (!(fraction > 0 && fraction <= 1) || a.bins_ != b.bins_) return false;
    // Both sides are formed alike, so that a histogram's correlation with itself is exactly 1.
    const double covariance = scaledCovariance(a, b, crossCorrelation);
    // Comparing squares saves the root, and the common factor n (n - 1) cancels. Squaring would
    // lose the sign, so a negative covariance is handled first.
    return covariance < 0 || covariance * covariance < scaledVariance(a) * scaledVariance(b) * fraction * fraction;
}

float Histogram::circularShiftTo(const Histogram& other, bool refine, float fraction) const {
    // Widened first, because min_ - 1 would overflow for the smallest int32_t.
    const auto notFound = static_cast<float>(int64_t{min_} - 1);
    if (min_ != other.min_ || bins_ != other.bins_) return notFound;

    int best = 0;
    uint64_t bestCorrelation = 0;
    for (int shift = 0; shift < bins_; ++shift) {
        // The strict comparison keeps the smallest of equally good shifts, and shift 0 when no
        // bins ever overlap.
        if (const uint64_t correlation = crossCorrelationAt(*this, other, shift); correlation > bestCorrelation) {
            best = shift;
            bestCorrelation = correlation;
        }
    }
    if ((refine && bestCorrelation == 0) || correlationBelow(*this, other, bestCorrelation, fraction)) return notFound;

    const auto period = static_cast<float>(range());
    const float shiftInBins = static_cast<float>(best) + (refine ? peakOffset(*this, other, best) : 0.0f);
    // Converts bins to units of the values. In [-180, 180) with 36 bins, a best shift of 20 bins
    // is 200, which wraps to -160 below.
    const float shift = shiftInBins * (period / static_cast<float>(bins_));
    if (shift < static_cast<float>(min_)) return shift + period;
    return shift >= static_cast<float>(max_) ? shift - period : shift;
}

void ByteHistogram::fillFromImage(MatrixView<uint8_t> image, Rect window) {
    const MatrixView<uint8_t> pixels = pixelsWithin(image, window);

    // Neighbouring pixels are often equal; with a table each, an increment need not wait for the one before it.
    constexpr int kLanes = 4;
    std::array<std::array<uint32_t, kBins>, kLanes> lanes{};
    for (int r = 0; r < pixels.rows(); ++r) {
        int c = 0;
        for (; c + kLanes <= pixels.cols(); c += kLanes) {
            for (int lane = 0; lane < kLanes; ++lane) ++lanes[lane][pixels.unchecked(r, c + lane)];
        }
        // The up to three pixels left at the end of a row go into the first table; the tables are
        // added up afterwards, so it does not matter which one takes them.
        for (; c < pixels.cols(); ++c) ++lanes[0][pixels.unchecked(r, c)];
    }

    clear();
    for (int bin = 0; bin < kBins; ++bin) addToBin(bin, lanes[0][bin] + lanes[1][bin] + lanes[2][bin] + lanes[3][bin]);
}

void ByteHistogram::fillFromImageMasked(MatrixView<uint8_t> image, MatrixView<uint8_t> mask, Rect window) {
    // Returns before the clear, so the earlier counts survive. Equal shapes also let one window
    // cut matching parts from image and mask.
    if (image.empty() || !image.hasShapeOf(mask)) return;
    const MatrixView<uint8_t> pixels = pixelsWithin(image, window);
    const MatrixView<uint8_t> wanted = pixelsWithin(mask, window);
    clear();
    for (int r = 0; r < pixels.rows(); ++r) {
        for (int c = 0; c < pixels.cols(); ++c) {
            if (wanted.unchecked(r, c) != 0) addToBin(pixels.unchecked(r, c), 1);
        }
    }
}

uint32_t ByteHistogram::countInRange(uint8_t first, uint8_t last) const {
    const std::span<const uint32_t> sums = cumulative();
    // `last + 1` is computed as int, so 255 reads entry 256, the last of the 257 sums, instead of
    // wrapping to 0.
    return first > last ? 0 : sums[last + 1] - sums[first];
}

uint8_t ByteHistogram::densestWindowCentre(uint8_t width) const {
    const std::span<const uint32_t> sums = cumulative();
    uint32_t largestCount = 0;
    int centre = 0;
    for (int end = width; end < bins(); ++end) {
        // The run covers the bins from end - width to end - 1, and the strict comparison keeps the
        // first of equals. A width of 0 counts nothing and gives 0.
        if (const uint32_t count = sums[end] - sums[end - width]; count > largestCount) {
            largestCount = count;
            // For width 5 and end 5 the run is 0 to 4 and the centre 2. An even width takes the
            // upper of the two middle bins: width 4 and end 4 also give 2.
            centre = end - (width + 1) / 2;
        }
    }
    return static_cast<uint8_t>(centre);
}

}  // namespace kelm
