#include "retrieval/kdforest/KDSplit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

namespace kelm {
namespace {

constexpr size_t kMaxItemsForVariance = 1000;
constexpr int kByteValues = 256;

KDSplit splitBetween(int byte, int low, int high) {
    return {static_cast<uint8_t>(byte), static_cast<uint8_t>((low + high) / 2)};
}

std::optional<KDSplit> splitTwo(ByteDescriptor a, ByteDescriptor b, int byteCount) {
    std::optional<KDSplit> split;
    int widest = 0;
    for (int j = 0; j < byteCount; ++j) {
        if (const int difference = std::abs(a[j] - b[j]); difference > widest) {
            widest = difference;
            split = splitBetween(j, a[j], b[j]);
        }
    }
    return split;
}

struct ByteSpread {
    int byte;
    uint64_t spread;  // n² times the variance.
};

/// Fills in one element for each leading byte of at most `kMaxItemsForVariance` descriptors.
void measureSpreads(std::span<const ByteDescriptor> descriptors, std::span<ByteSpread> spreads) {
    std::array<uint32_t, kByteValues> sums{};
    std::array<uint32_t, kByteValues> squares{};
    for (const ByteDescriptor descriptor : descriptors) {
        for (size_t j = 0; j < spreads.size(); ++j) {
            sums[j] += descriptor[j];
            squares[j] += descriptor[j] * descriptor[j];
        }
    }
    for (size_t j = 0; j < spreads.size(); ++j) {
        spreads[j] = {static_cast<int>(j), uint64_t{squares[j]} * descriptors.size() - uint64_t{sums[j]} * sums[j]};
    }
}

struct MedianSplit {
    KDSplit split;
    int imbalance;  // By how many items one side exceeds the other; all of them for a constant byte.
};

/// The values equal to the median join the smaller side, or else the side that is nearer to them.
MedianSplit splitAtMedian(SplitScratch& scratch, int byte) {
    std::vector<uint8_t>& values = scratch.values;
    const int count = static_cast<int>(scratch.descriptors.size());
    values.resize(count);
    for (int i = 0; i < count; ++i) values[i] = scratch.descriptors[i][byte];
    std::nth_element(values.begin(), values.begin() + count / 2, values.end());
    const int median = values[count / 2];

    int below = 0;
    int above = 0;
    int lowMax = 0;
    int highMin = kByteValues - 1;
    for (const int value : values) {
        if (value < median) {
            ++below;
            lowMax = std::max(lowMax, value);
        } else if (value > median) {
            ++above;
            highMin = std::min(highMin, value);
        }
    }

    const bool joinsRight = below != above ? below > above : median - lowMax > highMin - median;
    if (joinsRight) return {splitBetween(byte, lowMax, median), std::abs(count - 2 * below)};
    return {splitBetween(byte, median, highMin), std::abs(count - 2 * above)};
}

std::optional<KDSplit> splitByVariance(SplitScratch& scratch, int byteCount) {
    const size_t count = scratch.descriptors.size();
    // Within this imbalance each side fits half of the smallest complete tree that holds all items.
    const int slack = static_cast<int>(std::bit_ceil(count) - count);

    std::array<ByteSpread, kByteValues> storage;
    std::span<ByteSpread> candidates = std::span(storage).first(byteCount);
    measureSpreads(scratch.descriptors, candidates);

    std::optional<KDSplit> fallback;
    for (; !candidates.empty(); candidates = candidates.first(candidates.size() - 1)) {
        const auto widest = std::max_element(candidates.begin(), candidates.end(),
                                             [](ByteSpread a, ByteSpread b) { return a.spread < b.spread; });
        if (widest->spread == 0) break;

        const MedianSplit median = splitAtMedian(scratch, widest->byte);
        if (median.imbalance <= slack) return median.split;
        if (!fallback) fallback = median.split;
        *widest = candidates.back();
    }
    return fallback;
}

void fillHistograms(SplitScratch& scratch, size_t byteCount) {
    scratch.histograms.assign(byteCount * kByteValues, 0);
    uint32_t* counters = scratch.histograms.data();
    for (const ByteDescriptor descriptor : scratch.descriptors) {
        for (size_t j = 0; j < byteCount; ++j) ++counters[j * kByteValues + descriptor[j]];
    }
}

using ByteHistogram = std::span<const uint32_t, kByteValues>;

struct HistogramSplit {
    KDSplit split;
    int64_t imbalance = std::numeric_limits<int64_t>::max();
    int gap = 0;  // Between the nearest values of the two sides.
    bool medianGoesLeft = true;

    [[nodiscard]] bool isBetterThan(const HistogramSplit& other) const {
        return std::tuple(-imbalance, gap, medianGoesLeft) >
               std::tuple(-other.imbalance, other.gap, other.medianGoesLeft);
    }
};

/// The number of steps from `value` to the next value that occurs; 0 when there is none in that direction.
int gapFrom(ByteHistogram histogram, int value, int step) {
    for (int other = value + step; other >= 0 && other < kByteValues; other += step) {
        if (histogram[other] != 0) return std::abs(other - value);
    }
    return 0;
}

HistogramSplit splitAtMedianBin(ByteHistogram histogram, int64_t count, int byte) {
    int median = 0;
    int64_t upToMedian = histogram[0];
    while (upToMedian <= count / 2) upToMedian += histogram[++median];

    const int64_t imbalanceLeft = 2 * upToMedian - count;
    const int64_t imbalanceRight = 2 * int64_t{histogram[median]} - imbalanceLeft;
    const int gapUp = gapFrom(histogram, median, +1);
    const int gapDown = gapFrom(histogram, median, -1);

    const bool goesLeft = imbalanceLeft != imbalanceRight ? imbalanceLeft < imbalanceRight : gapUp >= gapDown;
    if (goesLeft) return {splitBetween(byte, median, median + gapUp), imbalanceLeft, gapUp, true};
    return {splitBetween(byte, median - gapDown, median), imbalanceRight, gapDown, false};
}

std::optional<KDSplit> splitByHistogram(SplitScratch& scratch, int byteCount) {
    fillHistograms(scratch, byteCount);
    const auto count = static_cast<int64_t>(scratch.descriptors.size());

    HistogramSplit best;
    for (int byte = 0; byte < byteCount; ++byte) {
        const ByteHistogram histogram(&scratch.histograms[static_cast<size_t>(byte) * kByteValues], kByteValues);
        const HistogramSplit candidate = splitAtMedianBin(histogram, count, byte);
        if (candidate.isBetterThan(best)) best = candidate;
    }
    if (best.imbalance >= count) return std::nullopt;
    return best.split;
}

}  // namespace

std::optional<KDSplit> chooseSplit(SplitScratch& scratch, const DescriptorDataset& dataset,
                                   std::span<const uint32_t> items, uint8_t byteCount) {
    if (items.size() < 2) return std::nullopt;

    scratch.descriptors.clear();
    for (const uint32_t item : items) {
        const ByteDescriptor descriptor = dataset.find(item);
        if (descriptor == nullptr) return std::nullopt;
        scratch.descriptors.push_back(descriptor);
    }

    if (items.size() == 2) return splitTwo(scratch.descriptors[0], scratch.descriptors[1], byteCount);
    if (items.size() <= kMaxItemsForVariance) return splitByVariance(scratch, byteCount);
    return splitByHistogram(scratch, byteCount);
}

size_t partition(const DescriptorDataset& dataset, std::span<uint32_t> items, KDSplit split) {
    // Not `std::partition`: the order that it leaves is the library's choice, and this one reaches stored buckets.
    const auto goesLeft = [&](size_t position) { return split.sendsLeft(dataset.item(items[position])); };
    for (size_t left = 0, right = items.size() - 1;; ++left, --right) {
        while (goesLeft(left)) ++left;
        while (!goesLeft(right)) --right;
        if (right < left) return right;
        std::swap(items[left], items[right]);
    }
}

}  // namespace kelm
