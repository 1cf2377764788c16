#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "retrieval/kdforest/KDForestB.h"
#include "retrieval/kdforest/KDSplit.h"

namespace kelm {

/// The storage of a forest without pointers. A tree of depth d is an array of 2ᵈ nodes, where the root is node 1 and
/// the children of node i are 2i and 2i + 1. A leaf of several items is a bucket: a chain in a pool that all trees
/// share.
///
/// The stored form is the columns; the number of trees (u32), each as its depth (u8) and its nodes (u32); and the
/// number of pool entries (u32), each as its `next` and its `item` (u32).
class ArrayKDForestB : public KDForestB {
public:
    /// Items, and the places of buckets in the pool, are below this.
    static constexpr uint32_t kValueLimit = 1u << 24;

    /// Enough to give each of `kValueLimit` items a leaf.
    static constexpr int kMaxDepth = 25;

    [[nodiscard]] uint32_t treeCount() const override { return static_cast<uint32_t>(trees_.size()); }
    void clear() override;

    /// Appends an empty tree of 1 to `kMaxDepth` levels.
    void addTree(uint8_t depth);

    /// Empties a tree, so that the next `build` starts it afresh.
    virtual void resetTree(uint32_t tree) = 0;

    void save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    /// Whether the two would be stored as the same bytes.
    [[nodiscard]] bool equals(const ArrayKDForestB& other) const;

    /// Whether the dataset has every item, and descriptors of this length have every column's bytes. A stored forest
    /// can be sound in itself and still belong to other data.
    [[nodiscard]] bool fitsDataset(uint8_t descriptorBytes) const;

protected:
    enum class NodeType : uint8_t { Inner = 0, Item = 1, Bucket = 2, Empty = 3 };

    /// The type in the top byte, over a value of 24 bits.
    class Node {
    public:
        Node() : Node(NodeType::Empty, 0) {}
        Node(NodeType type, uint32_t value) : bits_(static_cast<uint32_t>(type) << 24 | value) {}
        explicit Node(KDSplit split) : Node(NodeType::Inner, split.byte | split.threshold << 8) {}

        [[nodiscard]] NodeType type() const { return static_cast<NodeType>(bits_ >> 24); }

        /// A leaf's item, or the first pool entry of its bucket.
        [[nodiscard]] uint32_t value() const { return bits_ % kValueLimit; }

        [[nodiscard]] KDSplit split() const { return {static_cast<uint8_t>(bits_), static_cast<uint8_t>(bits_ >> 8)}; }

    private:
        uint32_t bits_;
    };

    /// The nodes of one tree. Node 0 is unused, and those below a leaf may hold anything.
    class TreeArray {
    public:
        /// An empty tree.
        explicit TreeArray(int depth = 1) : words_(size_t{1} << depth, std::bit_cast<uint32_t>(Node())) {}
        explicit TreeArray(std::vector<uint32_t> words) : words_(std::move(words)) {}

        [[nodiscard]] int depth() const { return std::countr_zero(words_.size()); }
        [[nodiscard]] bool hasLevelBelow(uint32_t number) const { return number < words_.size() / 2; }

        [[nodiscard]] Node operator[](uint32_t number) const { return std::bit_cast<Node>(words_[number]); }
        void set(uint32_t number, Node node) { words_[number] = std::bit_cast<uint32_t>(node); }

        [[nodiscard]] std::span<const uint32_t> words() const { return words_; }

        bool operator==(const TreeArray&) const = default;

    private:
        std::vector<uint32_t> words_;
    };

    struct BucketEntry {
        uint32_t next;  ///< `kNone` ends the bucket.
        uint32_t item;

        bool operator==(const BucketEntry&) const = default;
    };

    static constexpr uint32_t kRoot = 1;

    using KDForestB::KDForestB;

    template <typename Visit>
    void forEachItem(Node leaf, Visit visit) const {
        if (leaf.type() == NodeType::Item) visit(leaf.value());
        if (leaf.type() != NodeType::Bucket) return;
        for (uint32_t entry = leaf.value(); entry != kNone; entry = pool_[entry].next) visit(pool_[entry].item);
    }

    std::vector<TreeArray> trees_;
    std::vector<BucketEntry> pool_;  // Entries that leave their bucket are not used again.

private:
    [[nodiscard]] static TreeArray readTree(BinaryReader& reader);

    /// Whether every walk from a root stays inside its tree, the column's bytes and the pool, and ends on items below
    /// `itemLimit`.
    [[nodiscard]] bool isSound(uint32_t itemLimit) const;
    [[nodiscard]] bool isSubtreeSound(uint32_t tree, uint32_t number, uint32_t itemLimit,
                                      std::vector<bool>& entriesSeen) const;
    [[nodiscard]] bool isBucketSound(uint32_t first, uint32_t itemLimit, std::vector<bool>& entriesSeen) const;
};

}  // namespace kelm
