/*
 * Clusters byte descriptors with exhaustive searches over the centroid list. Training in the base
 * class collects the results of `nearestCentroid` as assignments and hands them to
 * `updateCentroids`, which overwrites the centroid bytes in place. That update does not resize the
 * storage, so the pointers in the list stay valid.
 */
#include "retrieval/clustering/KMeansB.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/Saturate.h"

namespace kelm {
namespace {

// A sum of 7 over 2 is 3.5 and gives 4. The test on `count` keeps an empty cluster from dividing
// by zero.
uint8_t roundedMean(float sum, float count) {
    return count > 0 ? saturateCast<uint8_t>(std::floor(sum / count + 0.5f)) : 0;
}

}  // namespace

KMeansB::KMeansB(uint8_t descriptorBytes, uint32_t k) : KMeans(descriptorBytes, descriptorBytes, k) {}

KMeansB::KMeansB(uint8_t descriptorBytes, std::span<const ByteDescriptor> centroids) : KMeansB(descriptorBytes, 0) {
    KMeansB::allocateCentroids(descriptorBytes, static_cast<uint32_t>(centroids.size()));
    uint8_t* next = components().data();
    for (const ByteDescriptor centroid : centroids) next = std::copy_n(centroid, descriptorBytes, next);
}

std::unique_ptr<Clustering> KMeansB::clone() const {
    auto copy = std::make_unique<KMeansB>(descriptorBytes(), 0);
    copy->setMaxIterations(maxIterations());
    return copy;
}

uint32_t KMeansB::nearestCentroid(ByteDescriptor descriptor, uint32_t start, SearchPurpose) const {
    const std::span<const ByteDescriptor> all = centroidList();
    const int length = descriptorBytes();

    uint32_t nearest = start;
    // An index without a centroid yields the largest int32, so `start` may be out of range. With
    // no centroids at all, `start` itself is returned.
    int32_t best = distanceToCentroid(descriptor, start);
    for (uint32_t i = 0; i < all.size(); ++i) {
        // The bound shrinks with every nearer centroid, so later ones have to beat the best so
        // far.
        if (const auto distance = boundedSquaredDistance(descriptor, all[i], length, best)) {
            nearest = i;
            best = *distance;
        }
    }
    return nearest;
}

void KMeansB::nearestCentroids(ByteDescriptor descriptor, BoundedHeap& heap, SearchPurpose) const {
    const std::span<const ByteDescriptor> all = centroidList();
    const int length = descriptorBytes();

    heap.reset();
    for (uint32_t i = 0; i < all.size(); ++i) {
        heap.offerDistance(normalisedDistance(squaredDistance(descriptor, all[i], length)), i);
    }
}

void KMeansB::allocateCentroids(uint8_t length, uint32_t count) {
    resizeCentroids(length, length, count);
}

void KMeansB::updateCentroids(DescriptorDataset& dataset, std::span<const uint32_t> assignments, bool withPrevious) {
    const size_t length = descriptorBytes();
    const std::span<uint8_t> values = components();

    std::vector<uint32_t> memberCounts(clusterCount());
    std::vector<uint32_t> sums(values.size());
    dataset.rewind();
    // Assignments carry no descriptor index: the i-th belongs to the i-th descriptor after the
    // rewind, and each must be below the cluster count.
    for (const uint32_t cluster : assignments) {
        const ByteDescriptor member = dataset.next();
        uint32_t* clusterSums = sums.data() + cluster * length;
        for (size_t j = 0; j < length; ++j) clusterSums[j] += member[j];
        ++memberCounts[cluster];
    }

    // The old centroid counts as one more member. With an old value of 10 and members 20 and 21,
    // the mean is 51 / 3 = 17; without it, 41 / 2 = 20.5 becomes 21. A cluster without members
    // keeps its place only when this weight is 1.
    const float ownWeight = withPrevious ? 1.0f : 0.0f;
    for (size_t cluster = 0; cluster < memberCounts.size(); ++cluster) {
        const float count = static_cast<float>(memberCounts[cluster]) + ownWeight;
        for (size_t i = cluster * length; i < (cluster + 1) * length; ++i) {
            values[i] = roundedMean(ownWeight * static_cast<float>(values[i]) + static_cast<float>(sums[i]), count);
        }
    }
}

int32_t KMeansB::distanceToCentroid(ByteDescriptor descriptor, uint32_t index) const {
    if (index >= centroidList().size()) return std::numeric_limits<int32_t>::max();
    return squaredDistance(descriptor, centroidList()[index], descriptorBytes());
}

}  // namespace kelm
