/*
 * Keeps the nodes of all trees in one vector, with a root index per tree and a free list for
 * reuse. Removal works bottom-up: leaves are rewritten without the dropped items, then an inner
 * node with an empty child takes over the other one. Both steps overwrite a node at its own index,
 * so roots and parents stay correct. Growth may move the vector, so no reference into it may be
 * held across allocateNode.
 */
#include "retrieval/kdforest/PooledKDForestB.h"

#include <algorithm>

namespace kelm {

std::span<const uint32_t> PooledKDForestB::Node::items() const {
    const std::span<const uint32_t> slots = words().last<kSlots>();
    return slots.first(std::find(slots.begin(), slots.end(), kNone) - slots.begin());
}

std::span<const uint32_t> PooledKDForestB::Node::fill(std::span<const uint32_t> items) {
    // The free slots are the tail after the held items: a leaf with one item has two, so of four
    // new items two go in and two are returned.
    const std::span<uint32_t> freeSlots = std::span(words_).last(kSlots - this->items().size());
    const size_t fitting = std::min(freeSlots.size(), items.size());
    std::fill(std::copy_n(items.begin(), fitting, freeSlots.begin()), freeSlots.end(), kNone);
    return items.subspan(fitting);
}

PooledKDForestB::PooledKDForestB(const DescriptorDataset& dataset, uint32_t columns,
                                 std::span<const uint8_t> columnBytes)
    : KDForestB(dataset, columns, columnBytes) {
    PooledKDForestB::reserve(std::min(columns, kMaxColumns));
}

void PooledKDForestB::clear() {
    roots_.clear();
    freeList_.clear();
    nodes_.clear();
    itemBudget_ = 0;
}

void PooledKDForestB::resetRow(uint32_t row) {
    forEachTreeOfRow(row, [&](uint32_t tree) {
        if (roots_[tree] != kNone) refillLeaf(roots_[tree], {});
    });
}

void PooledKDForestB::reserve(uint32_t itemCount) {
    if (itemCount <= itemBudget_) return;
    itemBudget_ = itemCount;
    // A binary tree with n leaves has n - 1 inner nodes, so one leaf per item needs fewer than 2n
    // nodes.
    nodes_.reserve(2 * size_t{itemCount});
}

void PooledKDForestB::remove(uint32_t row, uint32_t first, uint32_t end) {
    forEachTreeOfRow(row, [&](uint32_t tree) {
        if (roots_[tree] != kNone) removeFromTree(roots_[tree], first, end);
    });
}

uint32_t PooledKDForestB::leafOf(ByteDescriptor descriptor, uint32_t column, uint32_t row) const {
    const uint32_t start = root(treeIndex(column, row));
    return start != kNone ? descend(descriptor, start) : kNone;
}

void PooledKDForestB::visitColumn(ByteDescriptor descriptor, uint32_t column) {
    forEachTreeOfColumn(column, 0, treeCount(), [&](uint32_t tree) {
        if (roots_[tree] != kNone) visitTree({descriptor, roots_[tree], columnBytes()[column]});
    });
}

bool PooledKDForestB::equals(const PooledKDForestB& other) const {
    // Released nodes stay in the pool with their old words and are compared too; the free list and
    // item budget are not.
    return columnCount() == other.columnCount() && roots_ == other.roots_ && nodes_ == other.nodes_;
}

void PooledKDForestB::setRoot(uint32_t tree, uint32_t index) {
    if (tree >= treeCount()) roots_.resize(size_t{tree} + 1, kNone);
    roots_[tree] = index;
}

uint32_t PooledKDForestB::allocateNode() {
    if (freeList_.empty()) {
        nodes_.emplace_back();
        return static_cast<uint32_t>(nodes_.size() - 1);
    }

    const uint32_t index = freeList_.back();
    freeList_.pop_back();
    // A released node still holds its old words, so it is reset here.
    nodes_[index] = Node();
    return index;
}

// Nothing limits the depth of a tree, so the walks over whole trees keep their own stacks.
void PooledKDForestB::releaseSubtree(uint32_t index) {
    for (std::vector<uint32_t> pending = {index}; !pending.empty();) {
        const uint32_t current = pending.back();
        pending.pop_back();
        if (current == kNone) continue;

        freeList_.push_back(current);
        const Node& released = nodes_[current];
        if (released.isInner()) pending.push_back(released.right());
        pending.push_back(released.isInner() ? released.left() : released.next());
    }
}

// Items go to the end of the chain: seven put into an empty leaf take 3, 3 and 1 slots, with two
// continuations. The span must not point into the pool, which allocateNode may move.
void PooledKDForestB::fillLeaf(uint32_t leaf, std::span<const uint32_t> items) {
    while (nodes_[leaf].next() != kNone) leaf = nodes_[leaf].next();

    for (items = nodes_[leaf].fill(items); !items.empty(); items = nodes_[leaf].fill(items)) {
        const uint32_t continuation = allocateNode();
        nodes_[leaf].setNext(continuation);
        leaf = continuation;
    }
}

void PooledKDForestB::refillLeaf(uint32_t index, std::span<const uint32_t> items) {
    const Node old = nodes_[index];
    // What hangs from the node is released first, because the reset below erases the links to it;
    // the refill can then reuse those nodes.
    if (old.isInner()) {
        releaseSubtree(old.left());
        releaseSubtree(old.right());
    } else {
        releaseSubtree(old.next());
    }
    nodes_[index] = Node();
    fillLeaf(index, items);
}

void PooledKDForestB::collectItems(uint32_t leaf, std::vector<uint32_t>& items) const {
    for (; leaf != kNone; leaf = nodes_[leaf].next()) {
        const std::span<const uint32_t> held = nodes_[leaf].items();
        items.insert(items.end(), held.begin(), held.end());
    }
}

void PooledKDForestB::removeFromTree(uint32_t rootIndex, uint32_t first, uint32_t end) {
    struct Step {
        uint32_t index;
        bool childrenDone;
    };

    for (std::vector<Step> pending = {{rootIndex, false}}; !pending.empty();) {
        const Step step = pending.back();
        pending.pop_back();

        const Node current = nodes_[step.index];
        if (!current.isInner()) {
            removeFromLeaf(step.index, first, end);
        } else if (step.childrenDone) {
            absorbEmptyChild(step.index);
        } else {
            // The last entry is popped first: left, then right, then this node again. Leaves
            // emptied below are thus known here, and removal can close up several levels.
            pending.insert(pending.end(), {{step.index, true}, {current.right(), false}, {current.left(), false}});
        }
    }
}

void PooledKDForestB::removeFromLeaf(uint32_t leaf, uint32_t first, uint32_t end) {
    std::vector<uint32_t> items;
    collectItems(leaf, items);
    const size_t dropped = std::erase_if(items, [&](uint32_t item) { return item >= first && item < end; });
    if (dropped == 0) return;

    refillLeaf(leaf, items);
    // Clamped so that the budget cannot wrap: with 5 left and 7 dropped it becomes 0.
    itemBudget_ -= static_cast<uint32_t>(std::min<size_t>(dropped, itemBudget_));
}

/// When one child is an empty leaf, the other takes the parent's place.
void PooledKDForestB::absorbEmptyChild(uint32_t parent) {
    const uint32_t left = nodes_[parent].left();
    const uint32_t right = nodes_[parent].right();
    if (!nodes_[left].isEmptyLeaf() && !nodes_[right].isEmptyLeaf()) return;

    // If both children are empty, the parent becomes an empty leaf, which its own parent can
    // absorb in turn.
    Node& survivor = nodes_[nodes_[left].isEmptyLeaf() ? right : left];
    nodes_[parent] = survivor;
    survivor.setNext(kNone);  // What hung from it now belongs to the parent.
    // Clearing the first word also wiped the mark of an inner survivor, so it counts as a leaf
    // without continuation, and each call releases just one node.
    releaseSubtree(left);
    releaseSubtree(right);
}

}  // namespace kelm
