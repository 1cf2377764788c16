#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "retrieval/DescriptorDataset.h"

namespace kelm {

/// Divides descriptors by one component: those at most `threshold` there go left, the others right.
struct KDSplit {
    uint8_t byte = 0;
    uint8_t threshold = 0;

    [[nodiscard]] bool sendsLeft(ByteDescriptor descriptor) const { return descriptor[byte] <= threshold; }

    bool operator==(const KDSplit&) const = default;
};

/// Working memory that the splits of one build share.
struct SplitScratch {
    std::vector<ByteDescriptor> descriptors;
    std::vector<uint32_t> histograms;  ///< 256 counters for each byte position.
    std::vector<uint8_t> values;       ///< One byte of each descriptor.
};

/// Picks a split, on one of the first `byteCount` bytes, that leaves neither side of `items` empty. There is none when
/// those bytes are the same for all items, or when an item has no descriptor.
///
/// Two items are parted where they differ most. Up to 1000 are parted at the median of the byte of greatest variance
/// whose halves fit a complete binary tree, or failing that of greatest variance. More are parted as evenly as can be.
/// The threshold lies midway between the two sides, so that small changes to a descriptor do not cross it.
[[nodiscard]] std::optional<KDSplit> chooseSplit(SplitScratch& scratch, const DescriptorDataset& dataset,
                                                 std::span<const uint32_t> items, uint8_t byteCount);

/// Moves the items that go left to the front, and returns the position of the last of them. Neither side is empty.
[[nodiscard]] size_t partition(const DescriptorDataset& dataset, std::span<uint32_t> items, KDSplit split);

}  // namespace kelm
