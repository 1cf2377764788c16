#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "retrieval/clustering/KMeansB.h"

namespace kelm {

class PointerlessKDForestB;

/// Byte k-means whose searches walk a KD tree over the centroids. A search costs a bounded number of comparisons
/// whatever the number of centroids, and may miss the nearest one.
///
/// The stored form is that of `KMeans` followed by the tree's.
class ApproximateKMeansB : public KMeansB {
public:
    static constexpr std::string_view kName = "ApproximateKMeansB";

    struct Options {
        /// Seeds with the means of the cells of recursive median splits, in place of random draws. That makes at most
        /// the largest power of two not above k; for k = 0, one for every distinct descriptor.
        bool hierarchicalSeeding = false;

        /// Starts trained, with the 2^(length mod 32) corners of a small cube as centroids, unless they are more than
        /// a tree can hold.
        bool latticeOnConstruction = false;
    };

    ApproximateKMeansB(uint8_t descriptorBytes, uint32_t k);
    ApproximateKMeansB(uint8_t descriptorBytes, uint32_t k, Options options);
    ~ApproximateKMeansB() override;

    [[nodiscard]] std::unique_ptr<Clustering> clone() const override;

    [[nodiscard]] uint32_t nearestCentroid(ByteDescriptor descriptor, uint32_t start,
                                           SearchPurpose purpose) const override;

    /// Adds to the heap as it stands.
    void nearestCentroids(ByteDescriptor descriptor, BoundedHeap& heap, SearchPurpose purpose) const override;

    void save(std::ostream& stream) const override;

    /// Also refuses a tree that does not fit the centroids.
    void load(std::istream& stream) override;

    [[nodiscard]] std::string_view name() const override { return kName; }

protected:
    void releaseCentroids() override;
    void seed(const DescriptorDataset& dataset, uint32_t k) override;
    void updateCentroids(DescriptorDataset& dataset, std::span<const uint32_t> assignments, bool withPrevious) override;

private:
    void seedHierarchically(const DescriptorDataset& dataset, uint32_t k);
    void buildLattice();
    void rebuildTree();

    Options options_;
    DescriptorDataset centroidView_;
    std::unique_ptr<PointerlessKDForestB> tree_;  // Over `centroidView_`.
};

}  // namespace kelm
