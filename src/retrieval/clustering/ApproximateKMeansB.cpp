/*
 * Clusters byte descriptors by k-means, with a k-d tree over the centroids to look up the nearest
 * ones. The tree sees the centroids through `centroidView_`, so the two have to change together:
 * seeding, updating and the lattice each end in `rebuildTree`, loading reads the tree stored
 * behind the centroids, and releasing the centroids clears it. The number of centroids can come
 * from the data or the descriptor length instead of the requested k.
 */
#include "retrieval/clustering/ApproximateKMeansB.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <vector>

#include "core/BinaryStream.h"
#include "retrieval/kdforest/KDSplit.h"
#include "retrieval/kdforest/PointerlessKDForestB.h"

namespace kelm {
namespace {

constexpr int kTrainingChecks = 10;
constexpr int kQueryChecks = 25;

// A query gets 25 checks and any other purpose 10, as training repeats the search for its
// descriptors in each iteration.
KDForestB::SearchScope scopeFor(SearchPurpose purpose) {
    return {.checks = purpose == SearchPurpose::Query ? kQueryChecks : kTrainingChecks};
}

std::vector<uint32_t> indicesBelow(size_t count) {
    std::vector<uint32_t> indices(count);
    std::iota(indices.begin(), indices.end(), 0u);
    return indices;
}

/// Splits `items` up to `depth` times over, and lists the resulting cells from left to right.
void splitIntoCells(SplitScratch& scratch, const DescriptorDataset& dataset, std::span<uint32_t> items, uint8_t length,
                    int depth, std::vector<std::span<const uint32_t>>& cells) {
    // A cell is finished when the depth is used up or `chooseSplit` finds no split, so there may
    // be fewer than 2^depth cells.
    const std::optional<KDSplit> split = depth > 0 ? chooseSplit(scratch, dataset, items, length) : std::nullopt;
    if (!split) return cells.push_back(items);

    // `partition` reorders the items in place and returns the index of the last one on the left,
    // hence the 1. Cells are spans into the caller's array, which must therefore outlive them; the
    // recursion touches only its own half, so finished cells stay intact.
    const size_t leftCount = partition(dataset, items, *split) + 1;
    splitIntoCells(scratch, dataset, items.first(leftCount), length, depth - 1, cells);
    splitIntoCells(scratch, dataset, items.subspan(leftCount), length, depth - 1, cells);
}

/// Zeros for no items.
void writeTruncatedMean(const DescriptorDataset& dataset, std::span<const uint32_t> items, std::span<uint8_t> mean) {
    // With 32-bit indices and components up to 255, 64-bit sums have room for a whole dataset.
    std::vector<uint64_t> sums(mean.size());
    for (const uint32_t item : items) {
        const ByteDescriptor descriptor = dataset.item(item);
        for (size_t j = 0; j < sums.size(); ++j) sums[j] += descriptor[j];
    }
    const size_t count = std::max<size_t>(items.size(), 1);
    for (size_t j = 0; j < sums.size(); ++j) mean[j] = static_cast<uint8_t>(sums[j] / count);
}

}  // namespace

ApproximateKMeansB::ApproximateKMeansB(uint8_t descriptorBytes, uint32_t k)
    : ApproximateKMeansB(descriptorBytes, k, Options()) {}

// The view refers to the base's centroid list and the tree to the view, so the base and the
// members must be initialised in this order. The view follows later changes of the list by itself;
// the tree does not.
ApproximateKMeansB::ApproximateKMeansB(uint8_t descriptorBytes, uint32_t k, Options options)
    : KMeansB(descriptorBytes, k),
      options_(options),
      centroidView_(centroidList()),
      tree_(std::make_unique<PointerlessKDForestB>(centroidView_, 1)) {
    if (options.latticeOnConstruction) buildLattice();
}

ApproximateKMeansB::~ApproximateKMeansB() = default;

std::unique_ptr<Clustering> ApproximateKMeansB::clone() const {
    // Settings are copied but centroids are not. The constructor makes a new lattice if the
    // options ask for one.
    auto copy = std::make_unique<ApproximateKMeansB>(descriptorBytes(), 0, options_);
    copy->setMaxIterations(maxIterations());
    return copy;
}

uint32_t ApproximateKMeansB::nearestCentroid(ByteDescriptor descriptor, uint32_t start, SearchPurpose purpose) const {
    // The distance to `start` is computed up front, so that the search has a neighbour to compare
    // with from the beginning.
    const KDForestB::Neighbour known = {start, static_cast<float>(distanceToCentroid(descriptor, start))};
    return tree_->nearest(descriptor, scopeFor(purpose), known).index;
}

void ApproximateKMeansB::nearestCentroids(ByteDescriptor descriptor, BoundedHeap& heap, SearchPurpose purpose) const {
    tree_->kNearest(descriptor, scopeFor(purpose), heap);
}

void ApproximateKMeansB::save(std::ostream& stream) const {
    KMeansB::save(stream);
    tree_->save(stream);
}

void ApproximateKMeansB::load(std::istream& stream) {
    const uint8_t lengthBefore = descriptorBytes();
    BinaryReader reader(stream);
    KMeansB::load(stream);
    if (!reader.ok()) return;

    // Read into a separate tree, which takes over only when it is complete and fits the centroids
    // just loaded.
    auto stored = std::make_unique<PointerlessKDForestB>(centroidView_, 1);
    stored->load(stream);
    if (reader.ok() && stored->fitsDataset(descriptorBytes())) {
        tree_ = std::move(stored);
    } else {
        reader.fail();
        // Centroids without a matching tree are of no use, so both go. What remains is an empty
        // clustering of the earlier descriptor length, not the earlier centroids.
        releaseCentroids();
        allocateCentroids(lengthBefore, 0);
    }
}

void ApproximateKMeansB::releaseCentroids() {
    // The tree holds indices of the centroids that are about to disappear.
    tree_->clear();
    KMeansB::releaseCentroids();
}

void ApproximateKMeansB::seed(const DescriptorDataset& dataset, uint32_t k) {
    if (options_.hierarchicalSeeding) {
        seedHierarchically(dataset, k);
    } else {
        KMeansB::seed(dataset, k);
    }
    // Needed after either way of seeding, because the next assignment searches the tree.
    rebuildTree();
}

void ApproximateKMeansB::updateCentroids(DescriptorDataset& dataset, std::span<const uint32_t> assignments,
                                         bool withPrevious) {
    KMeansB::updateCentroids(dataset, assignments, withPrevious);
    rebuildTree();
}

void ApproximateKMeansB::seedHierarchically(const DescriptorDataset& dataset, uint32_t k) {
    const uint8_t length = descriptorBytes();
    // The depth is log2 of k rounded down: a k of 1000 gives 9 and thus at most 512 cells. A k of
    // 0 splits until `chooseSplit` finds nothing more to split.
    const int depth = k > 0 ? static_cast<int>(std::bit_width(k)) - 1 : KDForestB::kNoDepthLimit;

    SplitScratch scratch;
    std::vector<uint32_t> items = indicesBelow(dataset.size());
    std::vector<std::span<const uint32_t>> cells;
    splitIntoCells(scratch, dataset, items, length, depth, cells);

    // The cells set the number of centroids, whatever k was.
    allocateCentroids(length, static_cast<uint32_t>(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        writeTruncatedMean(dataset, cells[i], components().subspan(i * length, length));
    }
}

void ApproximateKMeansB::buildLattice() {
    constexpr uint8_t kSide = 20;
    const size_t length = descriptorBytes();
    // The remainder stays below 32, which keeps the shift below defined. A length of 36 gives 4
    // dimensions and 16 corners; a length of 128 gives none and a single centroid.
    const size_t dimensions = length % 32;
    const uint32_t count = 1u << dimensions;
    if (length == 0 || count > ArrayKDForestB::kValueLimit) return;

    KMeansB::allocateCentroids(descriptorBytes(), count);
    uint8_t* next = components().data();
    for (uint32_t corner = 0; corner < count; ++corner) {
        // A set bit of `corner` puts 0 in its dimension, and everything else is `kSide`. With 4
        // dimensions, corner 5 has 0 in components 0 and 2 and 20 in the others. Testing `j` first
        // keeps the shift in range for long descriptors.
        for (size_t j = 0; j < length; ++j) *next++ = j < dimensions && (corner >> j & 1) != 0 ? 0 : kSide;
    }
    rebuildTree();
}

// Every update moves all centroids, so there is nothing in the old tree to keep.
void ApproximateKMeansB::rebuildTree() {
    tree_->clear();
    tree_->build(indicesBelow(centroidList().size()), 0, 0, KDForestB::kNoDepthLimit, descriptorBytes());
}

}  // namespace kelm
