#include <algorithm>
#include <cmath>

#include "core/Saturate.h"
#include "retrieval/kdforest/PointerlessKDForestB.h"

namespace kelm {
namespace {

/// A whole squared distance above every one that the heap would take.
int32_t squaredBoundOf(const BoundedHeap& heap) {
    const int64_t truncated = saturateCast<int32_t>(heap.bound * kUnitSquaredDistance, /*nanValue=*/-1);
    return std::max(saturateCast<int32_t>(truncated + 1), 0);
}

}  // namespace

KDForestB::Neighbour PointerlessKDForestB::nearest(ByteDescriptor descriptor, const SearchScope& scope,
                                                   Neighbour best) const {
    const int32_t startBound = std::max(saturateCast<int32_t>(std::ceil(best.distance)), 0);
    Queue queue = queueRoots(scope, startBound);
    if (queue.empty()) return best;

    const int byteCount = columnBytes()[scope.column];
    int32_t bound = startBound;
    for (int left = queue.capacity() - 1; !queue.empty(); --left) {
        const Queue::Branch branch = queue.takeBest();
        queue.beginDescent(startBound, left);

        const int32_t boundBefore = bound;
        forEachItem(descendQueueing(descriptor, branch, queue), [&](uint32_t item) {
            const ByteDescriptor stored = dataset().find(item);
            if (stored == nullptr) return;
            if (const auto distance = boundedSquaredDistance(descriptor, stored, byteCount, bound)) {
                best.index = item;
                bound = *distance;
            }
            best.distance = static_cast<float>(bound);
        });
        if (bound < boundBefore) queue.tighten(bound);
    }
    return best;
}

void PointerlessKDForestB::kNearest(ByteDescriptor descriptor, const SearchScope& scope, BoundedHeap& heap) const {
    const int32_t startBound = squaredBoundOf(heap);
    Queue queue = queueRoots(scope, startBound);
    if (queue.empty()) return;

    const int byteCount = columnBytes()[scope.column];
    int budget = std::max(scope.checks, 0);
    int left = queue.capacity();
    while (!queue.empty()) {
        const Queue::Branch branch = queue.takeBest();
        if (budget < queue.capacity()) {
            queue.keepBest(budget);
            left = budget;
        } else {
            --left;
        }
        queue.beginDescent(startBound, left);

        const int32_t bound = squaredBoundOf(heap);
        forEachItem(descendQueueing(descriptor, branch, queue), [&](uint32_t item) {
            const ByteDescriptor stored = dataset().find(item);
            if (stored == nullptr) return;
            --budget;
            if (const auto distance = boundedSquaredDistance(descriptor, stored, byteCount, bound)) {
                heap.offerDistance(normalisedDistance(*distance), item);
            }
        });
        if (budget <= 0) return;
        queue.tighten(squaredBoundOf(heap));
    }
}

/// Nothing lies strictly below a bound of 0, so that leaves the queue empty.
PointerlessKDForestB::Queue PointerlessKDForestB::queueRoots(const SearchScope& scope, int32_t bound) const {
    Queue queue(scope.checks);
    if (bound > 0) {
        forEachTreeOfColumn(scope.column, scope.firstRow, scope.rowCount,
                            [&](uint32_t tree) { queue.addRoot(tree, kRoot); });
    }
    return queue;
}

/// Follows the descriptor from a branch down to a leaf or an empty node, and offers the queue each side not taken.
PointerlessKDForestB::Node PointerlessKDForestB::descendQueueing(ByteDescriptor descriptor, const Queue::Branch& branch,
                                                                 Queue& queue) const {
    const TreeArray& tree = trees_[branch.tree];
    uint32_t number = branch.node;
    while (tree[number].type() == NodeType::Inner) {
        const KDSplit split = tree[number].split();
        const int margin = split.threshold - descriptor[split.byte];
        number = 2 * number + (margin < 0 ? 1 : 0);
        queue.offer({branch.key + static_cast<uint32_t>(margin * margin), branch.tree, number ^ 1});
    }
    return tree[number];
}

}  // namespace kelm
