#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "retrieval/clustering/KMeans.h"

namespace kelm {

/// K-means whose centroids are byte vectors like the descriptors, and whose searches try every centroid.
class KMeansB : public KMeans {
public:
    KMeansB(uint8_t descriptorBytes, uint32_t k);

    /// A trained clustering with copies of the given centroids.
    KMeansB(uint8_t descriptorBytes, std::span<const ByteDescriptor> centroids);

    [[nodiscard]] std::unique_ptr<Clustering> clone() const override;

    /// Of equally near centroids `start` wins, then the lowest index.
    [[nodiscard]] uint32_t nearestCentroid(ByteDescriptor descriptor, uint32_t start,
                                           SearchPurpose purpose) const override;

    /// Resets the heap first.
    void nearestCentroids(ByteDescriptor descriptor, BoundedHeap& heap, SearchPurpose purpose) const override;

    [[nodiscard]] std::string_view name() const override { return "KMeansB"; }

protected:
    void allocateCentroids(uint8_t length, uint32_t count) override;

    /// Means are rounded half up. A cluster without any member becomes all zeros.
    void updateCentroids(DescriptorDataset& dataset, std::span<const uint32_t> assignments, bool withPrevious) override;

    /// The squared distance to a centroid; above that to any centroid when there is no such index.
    [[nodiscard]] int32_t distanceToCentroid(ByteDescriptor descriptor, uint32_t index) const;
};

}  // namespace kelm
