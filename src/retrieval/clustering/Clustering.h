#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>

#include "retrieval/BoundedHeap.h"
#include "retrieval/DescriptorDataset.h"

namespace kelm {

/// Why a centroid is looked for. An approximate clustering tries harder for a query.
enum class SearchPurpose { Training, Query };

/// Sums a set of descriptors up in k centroids, and finds the centroids near a descriptor.
class Clustering {
public:
    virtual ~Clustering() = default;

    Clustering(const Clustering&) = delete;
    Clustering& operator=(const Clustering&) = delete;

    /// A clustering of the same kind and settings that has learnt nothing.
    [[nodiscard]] virtual std::unique_ptr<Clustering> clone() const = 0;

    /// Trains `k` centroids, or `clusterCount()` of them when `k` is 0, on a dataset without null entries. The dataset
    /// is not needed afterwards.
    virtual void run(DescriptorDataset& dataset, uint32_t k) = 0;

    [[nodiscard]] virtual uint8_t descriptorBytes() const = 0;
    [[nodiscard]] virtual uint32_t centroidBytes() const = 0;

    /// The number of centroids; before the first `run` or `load`, the number wished for.
    [[nodiscard]] virtual uint32_t clusterCount() const = 0;

    /// The index of the nearest centroid: `start`, unless one is found that is strictly nearer than that centroid.
    [[nodiscard]] virtual uint32_t nearestCentroid(ByteDescriptor descriptor, uint32_t start,
                                                   SearchPurpose purpose) const = 0;

    /// Offers `heap` the indices of the nearest centroids, keyed by normalised distance.
    virtual void nearestCentroids(ByteDescriptor descriptor, BoundedHeap& heap, SearchPurpose purpose) const = 0;

    /// Valid until the next `run` or `load`.
    [[nodiscard]] virtual std::span<const ByteDescriptor> centroids() const = 0;

    /// Both report failure through the stream's state; data that makes no sense sets the fail bit.
    virtual void save(std::ostream& stream) const = 0;
    virtual void load(std::istream& stream) = 0;

    [[nodiscard]] virtual std::string_view name() const { return "Clustering"; }

protected:
    Clustering() = default;
};

}  // namespace kelm
