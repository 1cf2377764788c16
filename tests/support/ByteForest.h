/*
 * Builds a k-d tree by plain recursion and opens parts of the base class to direct calls. `build`
 * splits a private copy of the item list down to leaves and stores the root under its column and
 * row. The searches themselves belong to the base class, while the overrides here supply the side
 * to take at a split and the walk to a leaf. `visitTree` searches nothing and only logs the
 * request.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "retrieval/kdforest/KDSplit.h"
#include "retrieval/kdforest/PooledKDForestB.h"

namespace kelm::test {

/// A forest that splits on one byte, and whose `build` makes a new tree.
class ByteForest final : public PooledKDForestB {
public:
    explicit ByteForest(const DescriptorDataset& dataset, uint32_t columns = 1) : PooledKDForestB(dataset, columns) {}

    using PooledKDForestB::fillLeaf;
    using PooledKDForestB::searchNearest;

    void build(std::span<const uint32_t> items, uint32_t column, uint32_t row, uint8_t depthLimit,
               uint8_t byteCount) override {
        setColumnBytes(column, byteCount);
        // Partitioning reorders items in place and the caller's span is const, so the recursion
        // works on a copy.
        std::vector<uint32_t> reordered(items.begin(), items.end());
        setRoot(treeIndex(column, row), buildNode(reordered, depthLimit, byteCount));
    }

    Neighbour nearest(ByteDescriptor descriptor, const SearchScope& scope, Neighbour best) const override {
        return searchNearest<uint8_t>(descriptor, scope, best);
    }

    std::vector<uint32_t> gather(ByteDescriptor descriptor, SearchScope scope = {.checks = 1000},
                                 float bound = 1e9f) const {
        std::vector<uint32_t> items;
        gatherItems(descriptor, scope, bound, items);
        return items;
    }

    // Leaves the heap as it was given.
    void kNearest(ByteDescriptor, const SearchScope&, BoundedHeap&) const override {}
    bool isPointerless() const override { return false; }
    std::string_view name() const override { return "ByteForest"; }

    std::vector<std::pair<uint32_t, int>> visits;  // Root and byte count.

private:
    // Builds the subtree over `items`, reordering them, and returns its node index. The limit
    // drops by one per level, so a limit of 2 allows at most two splits on a path. At 0
    // `chooseSplit` is not even called and the items become a leaf.
    uint32_t buildNode(std::span<uint32_t> items, int depthLimit, uint8_t byteCount) {
        const uint32_t index = allocateNode();
        SplitScratch scratch;
        if (const auto split = depthLimit > 0 ? chooseSplit(scratch, dataset(), items, byteCount) : std::nullopt) {
            // The partition result is the position of the last item on the left: a result of 2
            // among five items sends three left and two right.
            const size_t leftCount = partition(dataset(), items, *split) + 1;
            const uint32_t left = buildNode(items.first(leftCount), depthLimit - 1, byteCount);
            const uint32_t right = buildNode(items.subspan(leftCount), depthLimit - 1, byteCount);
            // The node is written last because its children's indices exist only once both calls
            // have returned.
            setNode(index, Node::inner(split->byte, split->threshold, left, right));
        } else if (items.size() == 1) {
            setNode(index, Node::oneItem(items[0]));
        } else {
            fillLeaf(index, items);
        }
        return index;
    }

    SplitSides splitDistance(const Node& inner, ByteDescriptor descriptor) const override {
        // The sign picks the side and the square is the distance. With a threshold of 100, a
        // component of 103 gives a margin of -3, so 9 with the right child near; a component equal
        // to the threshold goes left.
        const float margin = static_cast<float>(inner.splitValue()) - descriptor[inner.splitTag() % 255];
        if (margin < 0) return {margin * margin, inner.right(), inner.left()};
        return {margin * margin, inner.left(), inner.right()};
    }

    // Follows the near child at every split without ever turning back, and returns the leaf's
    // index.
    uint32_t descend(ByteDescriptor descriptor, uint32_t index) const override {
        while (node(index).isInner()) index = splitDistance(node(index), descriptor).nearChild;
        return index;
    }

    void visitTree(const VisitRequest& request) override { visits.emplace_back(request.root, request.byteCount); }
};

}  // namespace kelm::test
