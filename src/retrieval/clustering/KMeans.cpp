/*
 * Trains centroids by alternating a pass that assigns descriptors with an update that moves the
 * centroids, and stores or restores the result. The loop, random seeding and storage are here;
 * searches, means and the size of a centroid come from the subclass through virtual calls.
 * Centroid bytes lie in one array with a parallel list of pointers into it, so the two must change
 * together.
 */
#include "retrieval/clustering/KMeans.h"

#include <algorithm>

#include "core/BinaryStream.h"
#include "math/Random.h"

namespace kelm {

KMeans::KMeans(uint8_t descriptorBytes, uint32_t centroidBytes, uint32_t k)
    : descriptorBytes_(descriptorBytes), centroidBytes_(centroidBytes), k_(k) {}

void KMeans::run(DescriptorDataset& dataset, uint32_t k) {
    seed(dataset, k != 0 ? k : k_);
    if (centroids_.empty() || maxIterations_ <= 0) return;

    // Everything starts in cluster 0, which is also the first `start` the search gets.
    std::vector<uint32_t> assignments(dataset.size(), 0);
    // The limit counts passes: with a limit of 3 and descriptors that keep moving, there are three
    // passes with two weighted updates between them, then the plain update below.
    for (int iteration = 1; assignmentPass(dataset, assignments) && iteration < maxIterations_; ++iteration) {
        updateCentroids(dataset, assignments, /*withPrevious=*/true);
    }
    updateCentroids(dataset, assignments, /*withPrevious=*/false);
}

void KMeans::save(std::ostream& stream) const {
    BinaryWriter writer(stream);
    writer.write<uint8_t>(descriptorBytes_);
    writer.write<uint32_t>(static_cast<uint32_t>(centroids_.size()));
    writer.writeArray(std::span(components_));
}

void KMeans::load(std::istream& stream) {
    BinaryReader reader(stream);
    const auto length = reader.read<uint8_t>();
    const auto count = reader.read<uint32_t>();
    if (!reader.ok()) return;

    releaseCentroids();
    if (length == 0 && count > 0) return reader.fail();

    // The count is believed only once its centroids have arrived; their size follows from the length alone.
    const uint8_t lengthBefore = descriptorBytes_;
    // A count of 0 only makes the subclass set `centroidBytes_` for the stored length, on which
    // the size of the next read depends.
    allocateCentroids(length, 0);
    const std::vector<uint8_t> stored = reader.readVector<uint8_t>(uint64_t{count} * centroidBytes_);
    if (!reader.ok()) return allocateCentroids(lengthBefore, 0);

    allocateCentroids(length, count);
    std::copy(stored.begin(), stored.end(), components_.begin());
}

void KMeans::releaseCentroids() {
    components_ = std::vector<uint8_t>();
    centroids_ = std::vector<ByteDescriptor>();
    k_ = 0;
}

void KMeans::seed(const DescriptorDataset& dataset, uint32_t k) {
    releaseCentroids();
    const uint32_t descriptorCount = dataset.size();
    if (descriptorCount < k) return;

    allocateCentroids(descriptorBytes_, k);
    std::vector<bool> drawn(descriptorCount);
    uint8_t* next = components_.data();
    // Draws again when an entry is taken already. This ends only because `k` is at most the number
    // of descriptors, as checked above.
    for (uint32_t made = 0; made < k;) {
        const uint32_t entry = core::randomInt(descriptorCount);
        if (drawn[entry]) continue;
        drawn[entry] = true;
        next = std::copy_n(dataset.item(entry), centroidBytes_, next);
        ++made;
    }
}

bool KMeans::assignmentPass(DescriptorDataset& dataset, std::span<uint32_t> assignments) const {
    bool changed = false;
    dataset.rewind();
    for (uint32_t& cluster : assignments) {
        const uint32_t nearest = nearestCentroid(dataset.next(), cluster, SearchPurpose::Training);
        changed = changed || nearest != cluster;
        cluster = nearest;
    }
    return changed;
}

void KMeans::resizeCentroids(uint8_t descriptorBytes, uint32_t centroidBytes, uint32_t count) {
    // Under another centroid size the old bytes would be cut at the wrong borders, so they are
    // dropped and `resize` fills with zeros.
    if (centroidBytes != centroidBytes_) components_.clear();
    descriptorBytes_ = descriptorBytes;
    centroidBytes_ = centroidBytes;
    k_ = count;

    components_.resize(size_t{count} * centroidBytes);
    centroids_.resize(count);
    // Resizing may move the bytes, so every pointer is set anew, not just those of added
    // centroids.
    for (size_t i = 0; i < count; ++i) centroids_[i] = components_.data() + i * centroidBytes;
}

}  // namespace kelm
