#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "math/Matrix.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// Counts integers of the range [min, max) in equal bins: v falls into bin (v - min) · bins / (max - min).
///
/// It allocates nothing. The cumulative sums and the variance are computed when first read after a change, so even
/// reading is for one thread at a time.
class Histogram {
public:
    static constexpr int kMaxBins = 1024;

    /// `bins` is clamped to 1 to `kMaxBins`.
    Histogram(int32_t min, int32_t max, int bins);

    /// Counts `values` as `fill` does.
    Histogram(int32_t min, int32_t max, int bins, std::span<const int32_t> values);

    [[nodiscard]] int32_t min() const { return min_; }
    [[nodiscard]] int32_t max() const { return max_; }
    [[nodiscard]] int bins() const { return bins_; }
    [[nodiscard]] std::span<const uint32_t> counts() const { return std::span(counts_).first(bins_); }
    [[nodiscard]] uint32_t total() const { return total_; }

    void clear();

    /// Counts a value, unless it lies outside the range, and returns the total.
    uint32_t add(int32_t value);

    /// Adds `weight` to the count of a bin; an index that is not a bin's is ignored.
    void addToBin(int bin, uint32_t weight) {
        if (bin < 0 || bin >= bins_) return;
        counts_[bin] += weight;
        total_ += weight;
        markStale();
    }

    /// Clears, then counts the values in order. Stops with false at the first that lies outside the range.
    [[nodiscard]] bool fill(std::span<const int32_t> values);

    /// Brings the cumulative sums up to date and returns the last, which is the total.
    uint32_t rebuildCumulative() const;

    /// bins + 1 sums, of which entry k is the count of the bins below k.
    [[nodiscard]] std::span<const uint32_t> cumulative() const;

    /// The mean and the sample variance of the bins' counts. A single bin has variance 0.
    [[nodiscard]] float meanBinCount() const;
    [[nodiscard]] float variance() const;

    /// The mean and the sample standard deviation of the values' bin indices; 0 without enough values.
    [[nodiscard]] float meanBin() const;
    [[nodiscard]] float binStdDev() const;

    /// The smallest k for which the bins below k hold ⌊total · fraction⌋ values. This is the *upper boundary* of the
    /// bin that holds the percentile, and may equal `bins()`: never use it as an index.
    [[nodiscard]] int percentileBin(float fraction) const;
    [[nodiscard]] int medianBin() const { return percentileBin(0.5f); }

    /// `percentileBin`, except that a fraction of 1 or more gives bins - 1.
    [[nodiscard]] int quantile(float fraction) const;

    /// Given Σ a[i] · b[i + shift] for some circular shift, whether the correlation coefficient of the two sequences of
    /// counts is below `fraction`. False when that is not in (0, 1] or the numbers of bins differ.
    [[nodiscard]] static bool correlationBelow(const Histogram& a, const Histogram& b, uint64_t crossCorrelation,
                                               float fraction);

    /// The circular shift that best takes these counts onto those of `other`, in units of the values and wrapped once
    /// into [min, max); `refine` interpolates between bins. Gives min - 1 when the histograms differ in `min` or
    /// `bins`, or when even the best shift correlates below `fraction`.
    [[nodiscard]] float circularShiftTo(const Histogram& other, bool refine, float fraction) const;

private:
    [[nodiscard]] bool inRange(int32_t value) const { return value >= min_ && value < max_; }
    [[nodiscard]] int64_t range() const { return int64_t{max_} - min_; }

    void markStale() {
        sumsDirty_ = true;
        variance_.reset();
    }

    int32_t min_;
    int32_t max_;
    int bins_;
    uint32_t total_ = 0;
    std::array<uint32_t, kMaxBins> counts_{};
    mutable std::array<uint32_t, kMaxBins + 1> cumulative_{};
    mutable bool sumsDirty_ = false;
    mutable std::optional<float> variance_;
};

/// The histogram of 8-bit pixels, with one bin for each value.
class ByteHistogram : public Histogram {
public:
    static constexpr int kBins = 256;

    ByteHistogram() : Histogram(0, kBins, kBins) {}

    /// Clears, then counts the pixels within `window`. A degenerate window stands for the whole image.
    void fillFromImage(MatrixView<uint8_t> image, Rect window = {});

    /// The same for the pixels whose mask is not 0. Does nothing when the two are empty or differ in size.
    void fillFromImageMasked(MatrixView<uint8_t> image, MatrixView<uint8_t> mask, Rect window = {});

    /// The number of pixels from `first` to `last`, both included.
    [[nodiscard]] uint32_t countInRange(uint8_t first, uint8_t last) const;

    /// The centre of the first run of `width` bins that holds the most pixels; 0 when none holds any. No run includes
    /// bin 255.
    [[nodiscard]] uint8_t densestWindowCentre(uint8_t width) const;
};

}  // namespace kelm
