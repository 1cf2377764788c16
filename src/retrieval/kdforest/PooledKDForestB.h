#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "retrieval/kdforest/KDForestB.h"

namespace kelm {

/// The storage of a forest whose trees grow and shrink in place: all nodes lie in one pool, refer to one another by
/// index and are used again once released. A subclass says what a split is, and builds and searches.
///
/// The stored form is the columns; the item budget (u32); the roots; the number of nodes (u32) and, unless that is 0,
/// one to eight spaces up to a stream position that is a multiple of 8, then the nodes; and the free list. Roots and
/// free list are each a count and as many pool indices (u32).
class PooledKDForestB : public KDForestB {
public:
    [[nodiscard]] uint32_t treeCount() const override { return static_cast<uint32_t>(roots_.size()); }

    /// Also returns the item budget to 0.
    void clear() override;
    void resetRow(uint32_t row) override;

    /// Raises the item budget, and reserves two nodes for each item. The pool grows beyond that when it must.
    void reserve(uint32_t itemCount) override;

    /// The item budget: what was reserved, less the items removed since.
    [[nodiscard]] uint32_t capacity() const override { return itemBudget_; }

    void remove(uint32_t row, uint32_t first, uint32_t end) override;

    /// The leaf's pool index; `kNone` when there is no such tree.
    [[nodiscard]] uint32_t leafOf(ByteDescriptor descriptor, uint32_t column, uint32_t row) const override;

    /// Calls `visitTree` for each tree of the column, in the order of the rows.
    void visitColumn(ByteDescriptor descriptor, uint32_t column);

    /// Whether the two have the same number of columns, the same roots and the same nodes.
    [[nodiscard]] bool equals(const PooledKDForestB& other) const;

    void save(std::ostream& stream) const override;

    /// Checks all indices, but not the splits, which only the subclass understands.
    void load(std::istream& stream) override { load(stream, {}, 0); }

    /// For a stream that reads the file `fileName`, where the stored form starts at `baseOffset`: takes the nodes from
    /// a mapping of the file when it can, and from the stream when not.
    void load(std::istream& stream, const std::string& fileName, uint64_t baseOffset);

protected:
    /// Four words. A leaf has the index of its continuation and three slots, filled from the first; an inner node has
    /// a mark in the upper half of its first word, six bytes of split and the indices of its children.
    class Node {
    public:
        static constexpr int kSlots = 3;

        /// An empty leaf.
        Node() = default;

        [[nodiscard]] static Node oneItem(uint32_t item) { return Node({kNone, item, kNone, kNone}); }
        [[nodiscard]] static Node inner(uint16_t splitTag, uint32_t splitValue, uint32_t left, uint32_t right) {
            return Node({kInnerMark << 16 | splitTag, splitValue, left, right});
        }

        explicit Node(std::array<uint32_t, 4> words) : words_(words) {}
        [[nodiscard]] std::span<const uint32_t, 4> words() const { return words_; }

        [[nodiscard]] bool isInner() const { return words_[0] >> 16 == kInnerMark; }
        [[nodiscard]] uint16_t splitTag() const { return static_cast<uint16_t>(words_[0]); }
        [[nodiscard]] uint32_t splitValue() const { return words_[1]; }
        [[nodiscard]] uint32_t left() const { return words_[2]; }
        [[nodiscard]] uint32_t right() const { return words_[3]; }

        [[nodiscard]] bool isEmptyLeaf() const { return next() == kNone && words_[1] == kNone; }
        [[nodiscard]] uint32_t next() const { return words_[0]; }
        void setNext(uint32_t next) { words_[0] = next; }

        /// The slots before the first empty one.
        [[nodiscard]] std::span<const uint32_t> items() const;

        /// Puts the first of `items` into the free slots, and returns those that did not fit.
        [[nodiscard]] std::span<const uint32_t> fill(std::span<const uint32_t> items);

        bool operator==(const Node&) const = default;

    private:
        static constexpr uint32_t kInnerMark = 0xFFFE;  // Pool indices stay below 0xFFFE0000.

        std::array<uint32_t, 4> words_ = {kNone, kNone, kNone, kNone};
    };

    struct SplitSides {
        float distance;  ///< From the descriptor to the split, in the units of a squared distance.
        uint32_t nearChild;
        uint32_t farChild;
    };

    struct VisitRequest {
        ByteDescriptor descriptor;
        uint32_t root;
        uint8_t byteCount;
    };

    /// The item budget starts at the number of columns asked for.
    PooledKDForestB(const DescriptorDataset& dataset, uint32_t columns, std::span<const uint8_t> columnBytes = {});

    [[nodiscard]] virtual SplitSides splitDistance(const Node& inner, ByteDescriptor descriptor) const = 0;

    /// The pool index of the leaf that a descriptor reaches from a node.
    [[nodiscard]] virtual uint32_t descend(ByteDescriptor descriptor, uint32_t index) const = 0;

    virtual void visitTree(const VisitRequest& request) = 0;

    /// The pool index of a tree's root; `kNone` when there is no such tree.
    [[nodiscard]] uint32_t root(uint32_t tree) const { return tree < treeCount() ? roots_[tree] : kNone; }
    void setRoot(uint32_t tree, uint32_t index);

    /// Nodes travel by value, since allocating may move the pool.
    [[nodiscard]] Node node(uint32_t index) const { return nodes_[index]; }
    void setNode(uint32_t index, Node node) { nodes_[index] = node; }

    /// The index of a new empty leaf: the node released last, if any.
    [[nodiscard]] uint32_t allocateNode();

    /// Releases a node and all below it or, for a leaf, its continuation. `kNone` releases nothing.
    void releaseSubtree(uint32_t index);

    /// Appends items, none of them `kNone`, to a leaf, continuing it as needed.
    void fillLeaf(uint32_t leaf, std::span<const uint32_t> items);

    /// Makes a node a leaf of just these items, and releases what hung from it.
    void refillLeaf(uint32_t index, std::span<const uint32_t> items);

    /// Appends the items of a leaf and its continuation to `items`.
    void collectItems(uint32_t leaf, std::vector<uint32_t>& items) const;

    /// A best-bin-first search through `splitDistance`, for a subclass's `nearest`. A descriptor is read as the
    /// `Component`s, bytes or floats, that its column's bytes hold.
    template <typename Component>
    [[nodiscard]] Neighbour searchNearest(ByteDescriptor descriptor, const SearchScope& scope, Neighbour best) const;

    /// The same walk under a fixed bound, which compares nothing and appends the items that it meets to `items`.
    void gatherItems(ByteDescriptor descriptor, const SearchScope& scope, float bound,
                     std::vector<uint32_t>& items) const;

private:
    void removeFromTree(uint32_t rootIndex, uint32_t first, uint32_t end);
    void removeFromLeaf(uint32_t leaf, uint32_t first, uint32_t end);
    void absorbEmptyChild(uint32_t parent);

    /// Calls `visitLeaf`, which returns the bound from then on, with the pool index of each leaf reached.
    template <typename VisitLeaf>
    void walkBestBinFirst(ByteDescriptor descriptor, const SearchScope& scope, float bound, VisitLeaf visitLeaf) const;

    void readNodes(std::istream& stream, const std::string& fileName, uint64_t baseOffset);
    [[nodiscard]] bool mapNodes(const std::string& fileName, uint64_t offset, uint32_t count);
    void assignNodes(std::span<const uint8_t> block);

    /// Whether trees and free list stay inside the pool and reach no node twice.
    [[nodiscard]] bool isSound() const;

    std::vector<uint32_t> roots_;
    std::vector<uint32_t> freeList_;
    std::vector<Node> nodes_;
    uint32_t itemBudget_ = 0;
};

}  // namespace kelm
