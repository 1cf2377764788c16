#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "retrieval/clustering/Clustering.h"

namespace kelm {

/// Lloyd's k-means iteration from random seeds. A subclass supplies the searches and the mean.
///
/// The stored form is the descriptor length (u8), the number of centroids (u32) and the centroids.
class KMeans : public Clustering {
public:
    /// Seeds, then alternates assignment passes and centroid updates until a pass changes nothing or the iteration
    /// limit is reached. When seeding makes no centroid, as for fewer descriptors than `k`, the cluster count is 0.
    void run(DescriptorDataset& dataset, uint32_t k) override;

    /// The limit on assignment passes. It starts at 0, which leaves the seeds as the centroids.
    void setMaxIterations(int maxIterations) { maxIterations_ = maxIterations; }
    [[nodiscard]] int maxIterations() const { return maxIterations_; }

    [[nodiscard]] uint8_t descriptorBytes() const override { return descriptorBytes_; }
    [[nodiscard]] uint32_t centroidBytes() const override { return centroidBytes_; }
    [[nodiscard]] uint32_t clusterCount() const override { return k_; }
    [[nodiscard]] std::span<const ByteDescriptor> centroids() const override { return centroids_; }

    void save(std::ostream& stream) const override;

    /// A stream that ends within the length or the count changes nothing; any later failure leaves no centroids, and
    /// the descriptor length as it was.
    void load(std::istream& stream) override;

    [[nodiscard]] std::string_view name() const override { return "KMeans"; }

protected:
    KMeans(uint8_t descriptorBytes, uint32_t centroidBytes, uint32_t k);

    /// Leaves no centroids, and a cluster count of 0.
    virtual void releaseCentroids();

    /// Makes the clustering one of `count` centroids for descriptors of `length` bytes.
    virtual void allocateCentroids(uint8_t length, uint32_t count) = 0;

    /// Replaces the centroids by `k` distinct entries of the dataset, drawn at random; by none when it has fewer.
    virtual void seed(const DescriptorDataset& dataset, uint32_t k);

    /// Moves every descriptor to the cluster of its nearest centroid, and says whether any moved.
    virtual bool assignmentPass(DescriptorDataset& dataset, std::span<uint32_t> assignments) const;

    /// Moves every centroid to the mean of its members, among which `withPrevious` counts the centroid itself.
    virtual void updateCentroids(DescriptorDataset& dataset, std::span<const uint32_t> assignments,
                                 bool withPrevious) = 0;

    /// The storage behind `allocateCentroids`. Centroids keep their values while their size stays; new ones are zeros.
    void resizeCentroids(uint8_t descriptorBytes, uint32_t centroidBytes, uint32_t count);

    /// All centroids, one after another.
    [[nodiscard]] std::span<uint8_t> components() { return components_; }

    /// The same object for the clustering's whole life, so that a dataset can view it.
    [[nodiscard]] const std::vector<ByteDescriptor>& centroidList() const { return centroids_; }

private:
    uint8_t descriptorBytes_;
    uint32_t centroidBytes_;
    uint32_t k_;
    int maxIterations_ = 0;
    std::vector<uint8_t> components_;
    std::vector<ByteDescriptor> centroids_;  // Point into `components_`.
};

}  // namespace kelm
