/*
 * Stores and restores a forest held as flat arrays, and checks that its indices can be followed
 * before it is used. `load` reads columns, trees and pool in the order `save` writes them, then
 * walks each tree from its root. The same walk with a tighter item limit tells whether the forest
 * suits the current dataset. Trees and bucket chains refer to each other by index alone, so the
 * walk has to vouch for all of them.
 */
#include "retrieval/kdforest/ArrayKDForestB.h"

#include <algorithm>
#include <utility>

#include "core/BinaryStream.h"

namespace kelm {

void ArrayKDForestB::clear() {
    trees_.clear();
    pool_.clear();
}

void ArrayKDForestB::addTree(uint8_t depth) {
    // A depth of 0 becomes 1, which is a root alone, and 40 becomes 25.
    trees_.emplace_back(std::clamp<int>(depth, 1, kMaxDepth));
}

void ArrayKDForestB::save(std::ostream& stream) const {
    BinaryWriter writer(stream);
    saveColumns(writer);

    writer.write<uint32_t>(treeCount());
    for (const TreeArray& tree : trees_) {
        // The depth also gives the number of nodes, so no separate length is written.
        writer.write<uint8_t>(static_cast<uint8_t>(tree.depth()));
        writer.writeArray(tree.words());
    }

    writer.write<uint32_t>(static_cast<uint32_t>(pool_.size()));
    for (const BucketEntry& entry : pool_) {
        writer.write<uint32_t>(entry.next);
        writer.write<uint32_t>(entry.item);
    }
}

void ArrayKDForestB::load(std::istream& stream) {
    // The old state is kept aside, so that a failed load can put back columns, trees and pool
    // together.
    std::vector<uint8_t> columns(columnBytes().begin(), columnBytes().end());
    std::vector<TreeArray> trees = std::exchange(trees_, {});
    std::vector<BucketEntry> pool = std::exchange(pool_, {});

    BinaryReader reader(stream);
    loadColumns(reader);

    const auto storedTrees = reader.read<uint32_t>();
    while (trees_.size() < storedTrees && reader.ok()) trees_.push_back(readTree(reader));

    const auto storedEntries = reader.read<uint32_t>();
    while (pool_.size() < storedEntries && reader.ok()) {
        const auto next = reader.read<uint32_t>();
        pool_.push_back({next, reader.read<uint32_t>()});
    }

    // Only the format's own limit is applied to items here; `fitsDataset` compares them with the
    // dataset.
    if (reader.ok() && isSound(kValueLimit)) return;
    reader.fail();
    restoreColumns(std::move(columns));
    trees_ = std::move(trees);
    pool_ = std::move(pool);
}

bool ArrayKDForestB::equals(const ArrayKDForestB& other) const {
    return hasSameColumns(other) && trees_ == other.trees_ && pool_ == other.pool_;
}

bool ArrayKDForestB::fitsDataset(uint8_t descriptorBytes) const {
    const std::span<const uint8_t> byteCounts = columnBytes();
    // With 100 descriptors, a leaf that holds item 100 is refused, although `load` accepts it.
    return *std::max_element(byteCounts.begin(), byteCounts.end()) <= descriptorBytes && isSound(dataset().size());
}

ArrayKDForestB::TreeArray ArrayKDForestB::readTree(BinaryReader& reader) {
    const int depth = reader.read<uint8_t>();
    // Checked before the shift below, so that a stored byte cannot ask for more than 2^25 nodes.
    if (depth > kMaxDepth) {
        reader.fail();
        return TreeArray();
    }

    std::vector<uint32_t> words = reader.readVector<uint32_t>(uint64_t{1} << depth);
    // A depth of 0 stores the unused node 0 alone, and stands for an empty tree.
    return words.size() > kRoot ? TreeArray(std::move(words)) : TreeArray();
}

bool ArrayKDForestB::isSound(uint32_t itemLimit) const {
    // One set of marks serves all trees, since they share the pool.
    std::vector<bool> entriesSeen(pool_.size());
    for (uint32_t tree = 0; tree < treeCount(); ++tree) {
        if (!isSubtreeSound(tree, kRoot, itemLimit, entriesSeen)) return false;
    }
    return true;
}

bool ArrayKDForestB::isSubtreeSound(uint32_t tree, uint32_t number, uint32_t itemLimit,
                                    std::vector<bool>& entriesSeen) const {
    const Node node = trees_[tree][number];
    switch (node.type()) {
        case NodeType::Inner:
            // An inner node needs both children inside the array: with depth 3 there are 8 words,
            // so nodes 1 to 3 may split but node 4 may not. This also bounds the recursion. Trees
            // take columns in turn, so with 2 columns tree 3 is checked against column 1.
            return trees_[tree].hasLevelBelow(number) && node.split().byte < columnBytes()[tree % columnCount()] &&
                   isSubtreeSound(tree, 2 * number, itemLimit, entriesSeen) &&
                   isSubtreeSound(tree, 2 * number + 1, itemLimit, entriesSeen);
        case NodeType::Item: return node.value() < itemLimit;
        case NodeType::Bucket: return isBucketSound(node.value(), itemLimit, entriesSeen);
        case NodeType::Empty: return true;
    }
    // Reached when a stored top byte is none of the four types.
    return false;
}

bool ArrayKDForestB::isBucketSound(uint32_t first, uint32_t itemLimit, std::vector<bool>& entriesSeen) const {
    for (uint32_t entry = first; entry != kNone; entry = pool_[entry].next) {
        // The range test must come first, as it guards the lookups after it and the step to
        // `next`. An entry met twice is refused, which stops a chain that loops and also one that
        // runs into another bucket.
        if (entry >= pool_.size() || entriesSeen[entry] || pool_[entry].item >= itemLimit) return false;
        entriesSeen[entry] = true;
    }
    return true;
}

}  // namespace kelm
