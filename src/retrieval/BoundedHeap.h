#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "retrieval/HeapSift.h"

namespace kelm {

/// The best few of a run of candidates: the nearest by distance or the highest by score, one of the two for a heap.
///
/// The worst entry held is `entries[0]`, and the others are not sorted. Once the heap is full `bound` follows that
/// entry, so that only better candidates get in and earlier ones win ties. A capacity below 1 takes nothing.
struct BoundedHeap {
    struct Entry {
        float key = 0;
        uint32_t index = 0;

        bool operator==(const Entry&) const = default;
    };

    BoundedHeap() = default;
    BoundedHeap(int wantedCapacity, float wantedBound)
        : requestedCapacity(wantedCapacity),
          capacity(wantedCapacity),
          requestedBound(wantedBound),
          bound(wantedBound) {}

    [[nodiscard]] int count() const { return static_cast<int>(entries.size()); }

    /// Empties the heap and returns to the requested capacity and bound.
    void reset() {
        entries.clear();
        capacity = requestedCapacity;
        bound = requestedBound;
    }

    /// Keeps the smallest keys: takes the candidate when its distance is strictly below `bound`.
    void offerDistance(float distance, uint32_t index) { offer({distance, index}, std::greater<float>()); }

    /// Keeps the largest keys: takes the candidate when its score is strictly above `bound`.
    void offerScore(float score, uint32_t index) { offer({score, index}, std::less<float>()); }

    int requestedCapacity = 0;
    int capacity = 0;
    float requestedBound = 0;
    float bound = 0;
    std::vector<Entry> entries;

private:
    template <typename Worse>
    void offer(Entry entry, Worse worse) {
        if (capacity < 1 || !worse(bound, entry.key)) return;

        if (count() < capacity) {
            heap::push(entries, entry, worse);
        } else {
            heap::replaceTop(entries, entry, worse);
        }
        if (count() >= capacity) bound = entries.front().key;
    }
};

}  // namespace kelm
