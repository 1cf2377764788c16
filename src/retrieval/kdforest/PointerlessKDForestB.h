#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "retrieval/kdforest/ArrayKDForestB.h"
#include "retrieval/kdforest/BranchQueue.h"

namespace kelm {

/// Builds, changes and searches the trees of an `ArrayKDForestB`.
///
/// The searches are best-bin-first: they descend to the query's leaf, then take the nearest of the branches passed by,
/// until their checks are spent. A branch's key adds up the squared distances to the splits that were crossed, which
/// overstates it when a byte is split twice on the way; so even unlimited checks can miss the nearest item.
class PointerlessKDForestB final : public ArrayKDForestB {
public:
    PointerlessKDForestB(const DescriptorDataset& dataset, uint32_t columns, std::span<const uint8_t> columnBytes = {});

    [[nodiscard]] bool isPointerless() const override { return true; }
    [[nodiscard]] std::string_view name() const override { return "PointerlessKDForestB"; }

    void resetTree(uint32_t tree) override;
    void resetRow(uint32_t row) override;

    /// An empty tree is made just deep enough for the items. Any other keeps its depth, and items that cannot be parted
    /// within it share a bucket. Nothing changes for a column that does not exist or has no byte count, or when the
    /// items or the pool would pass `kValueLimit`.
    void build(std::span<const uint32_t> items, uint32_t column, uint32_t row, uint8_t depthLimit,
               uint8_t byteCount) override;

    /// Items are found by their descriptors, which must still be in the dataset.
    void remove(uint32_t row, uint32_t first, uint32_t end) override;

    /// The leaf's number, or `kNone` for none, plus 2²⁴ times the tree's index, with wrap-around.
    [[nodiscard]] uint32_t leafOf(ByteDescriptor descriptor, uint32_t column, uint32_t row) const override;

    /// `checks` counts leaves. Distances are whole numbers, so `best`'s comes back rounded up from a search that
    /// compared anything.
    [[nodiscard]] Neighbour nearest(ByteDescriptor descriptor, const SearchScope& scope, Neighbour best) const override;

    /// `checks` counts items, but a bucket is always compared to its end.
    void kNearest(ByteDescriptor descriptor, const SearchScope& scope, BoundedHeap& heap) const override;

private:
    using Queue = BranchQueue<uint32_t>;

    /// The number of the leaf or empty node that a descriptor reaches. A null one keeps to the left.
    [[nodiscard]] static uint32_t descend(const TreeArray& tree, ByteDescriptor descriptor);

    [[nodiscard]] bool isEmpty(uint32_t tree) const;
    [[nodiscard]] bool hasRoomFor(std::span<const uint32_t> items, uint32_t tree) const;
    void insert(TreeArray& tree, std::span<const uint32_t> items, uint8_t byteCount);
    void buildNode(TreeArray& tree, uint32_t number, std::span<uint32_t> items, uint8_t byteCount);
    [[nodiscard]] Node makeLeaf(std::span<const uint32_t> items);
    void appendToBucket(Node bucket, uint32_t item);

    void removeItem(TreeArray& tree, uint32_t item);
    [[nodiscard]] Node removeFromBucket(Node bucket, uint32_t item);
    static void moveSubtreeUp(TreeArray& tree, uint32_t number);

    [[nodiscard]] Queue queueRoots(const SearchScope& scope, int32_t bound) const;
    [[nodiscard]] Node descendQueueing(ByteDescriptor descriptor, const Queue::Branch& branch, Queue& queue) const;

    SplitScratch splitScratch_;
};

}  // namespace kelm
