#include "retrieval/kdforest/PointerlessKDForestB.h"

#include <algorithm>
#include <bit>
#include <map>
#include <utility>
#include <vector>

namespace kelm {
namespace {

/// The least depth whose last level has a node for every item, within the limit on splits.
int depthFor(size_t itemCount, uint8_t depthLimit) {
    const int splits = static_cast<int>(std::bit_width(itemCount - 1));
    return std::min<int>(splits, depthLimit) + 1;
}

}  // namespace

PointerlessKDForestB::PointerlessKDForestB(const DescriptorDataset& dataset, uint32_t columns,
                                           std::span<const uint8_t> columnBytes)
    : ArrayKDForestB(dataset, columns, columnBytes) {}

void PointerlessKDForestB::resetTree(uint32_t tree) {
    if (tree < treeCount()) trees_[tree].set(kRoot, Node());
}

void PointerlessKDForestB::resetRow(uint32_t row) {
    forEachTreeOfRow(row, [&](uint32_t tree) { trees_[tree] = TreeArray(); });
}

void PointerlessKDForestB::build(std::span<const uint32_t> items, uint32_t column, uint32_t row, uint8_t depthLimit,
                                 uint8_t byteCount) {
    const uint32_t tree = treeIndex(column, row);
    if (tree == kNone) return;
    if (byteCount == 0) byteCount = columnBytes()[column];
    if (byteCount == 0 || !hasRoomFor(items, tree)) return;

    setColumnBytes(column, byteCount);
    while (treeCount() <= tree) addTree(1);
    if (items.empty()) return;

    if (isEmpty(tree)) {
        trees_[tree] = TreeArray(depthFor(items.size(), depthLimit));
        std::vector<uint32_t> reordered(items.begin(), items.end());
        buildNode(trees_[tree], kRoot, reordered, byteCount);
    } else {
        insert(trees_[tree], items, byteCount);
    }
}

void PointerlessKDForestB::remove(uint32_t row, uint32_t first, uint32_t end) {
    end = std::min(end, dataset().size());
    forEachTreeOfRow(row, [&](uint32_t tree) {
        for (uint32_t item = first; item < end; ++item) removeItem(trees_[tree], item);
    });
}

uint32_t PointerlessKDForestB::leafOf(ByteDescriptor descriptor, uint32_t column, uint32_t row) const {
    const uint32_t offset = (column + row * columnCount()) * kValueLimit;
    const uint32_t tree = treeIndex(column, row);
    if (tree >= treeCount()) return offset + kNone;

    const uint32_t number = descend(trees_[tree], descriptor);
    return offset + (trees_[tree][number].type() != NodeType::Empty ? number : kNone);
}

uint32_t PointerlessKDForestB::descend(const TreeArray& tree, ByteDescriptor descriptor) {
    uint32_t number = kRoot;
    while (tree[number].type() == NodeType::Inner) {
        const bool left = descriptor == nullptr || tree[number].split().sendsLeft(descriptor);
        number = 2 * number + (left ? 0 : 1);
    }
    return number;
}

bool PointerlessKDForestB::isEmpty(uint32_t tree) const {
    return tree >= treeCount() || trees_[tree][kRoot].type() == NodeType::Empty;
}

bool PointerlessKDForestB::hasRoomFor(std::span<const uint32_t> items, uint32_t tree) const {
    // At worst every item lands in a bucket, and an inserted one takes its leaf's item along.
    const size_t newEntries = isEmpty(tree) ? items.size() : 2 * items.size();
    return pool_.size() + newEntries <= kValueLimit &&
           std::all_of(items.begin(), items.end(), [](uint32_t item) { return item < kValueLimit; });
}

void PointerlessKDForestB::insert(TreeArray& tree, std::span<const uint32_t> items, uint8_t byteCount) {
    std::map<uint32_t, std::vector<uint32_t>> groupsByLeaf;
    for (const uint32_t item : items) {
        const uint32_t number = descend(tree, dataset().find(item));
        const Node leaf = tree[number];
        if (leaf.type() == NodeType::Bucket) {
            appendToBucket(leaf, item);
            continue;
        }

        std::vector<uint32_t>& group = groupsByLeaf[number];
        group.push_back(item);
        if (group.size() == 1 && leaf.type() == NodeType::Item) group.push_back(leaf.value());
    }
    for (auto& [number, group] : groupsByLeaf) buildNode(tree, number, group, byteCount);
}

void PointerlessKDForestB::buildNode(TreeArray& tree, uint32_t number, std::span<uint32_t> items, uint8_t byteCount) {
    const std::optional<KDSplit> split =
        tree.hasLevelBelow(number) ? chooseSplit(splitScratch_, dataset(), items, byteCount) : std::nullopt;
    if (!split) return tree.set(number, makeLeaf(items));

    tree.set(number, Node(*split));
    const size_t leftCount = partition(dataset(), items, *split) + 1;
    buildNode(tree, 2 * number, items.first(leftCount), byteCount);
    buildNode(tree, 2 * number + 1, items.subspan(leftCount), byteCount);
}

PointerlessKDForestB::Node PointerlessKDForestB::makeLeaf(std::span<const uint32_t> items) {
    if (items.size() == 1) return {NodeType::Item, items.front()};

    const auto first = static_cast<uint32_t>(pool_.size());
    for (const uint32_t item : items) pool_.push_back({static_cast<uint32_t>(pool_.size()) + 1, item});
    pool_.back().next = kNone;
    return {NodeType::Bucket, first};
}

void PointerlessKDForestB::appendToBucket(Node bucket, uint32_t item) {
    uint32_t last = bucket.value();
    while (pool_[last].next != kNone) last = pool_[last].next;
    pool_[last].next = static_cast<uint32_t>(pool_.size());
    pool_.push_back({kNone, item});
}

void PointerlessKDForestB::removeItem(TreeArray& tree, uint32_t item) {
    const uint32_t number = descend(tree, dataset().find(item));
    const Node leaf = tree[number];
    if (leaf.type() == NodeType::Bucket) return tree.set(number, removeFromBucket(leaf, item));
    if (leaf.type() != NodeType::Item || leaf.value() != item) return;

    if (number == kRoot) {
        tree = TreeArray();
    } else {
        moveSubtreeUp(tree, number ^ 1);
    }
}

/// Returns the leaf that takes the bucket's place.
PointerlessKDForestB::Node PointerlessKDForestB::removeFromBucket(Node bucket, uint32_t item) {
    uint32_t holder = kNone;
    uint32_t beforeLast = kNone;
    uint32_t last = kNone;
    for (uint32_t entry = bucket.value(); entry != kNone; entry = pool_[entry].next) {
        if (pool_[entry].item == item) holder = entry;
        beforeLast = std::exchange(last, entry);
    }

    if (holder != kNone) {
        if (beforeLast == kNone) return {};
        pool_[holder].item = pool_[last].item;
        pool_[beforeLast].next = kNone;
    }
    const BucketEntry& first = pool_[bucket.value()];
    return first.next == kNone ? Node(NodeType::Item, first.item) : bucket;
}

/// Copies a subtree into its parent's place, level by level so that no node is overwritten before it is read.
void PointerlessKDForestB::moveSubtreeUp(TreeArray& tree, uint32_t number) {
    std::vector<std::pair<uint32_t, uint32_t>> moves = {{number, number / 2}};
    for (size_t i = 0; i < moves.size(); ++i) {
        const auto [source, target] = moves[i];
        tree.set(target, tree[source]);
        if (tree[source].type() != NodeType::Inner) continue;
        moves.emplace_back(2 * source, 2 * target);
        moves.emplace_back(2 * source + 1, 2 * target + 1);
    }
}

}  // namespace kelm
