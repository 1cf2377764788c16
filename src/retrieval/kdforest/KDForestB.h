#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "retrieval/BoundedHeap.h"
#include "retrieval/DescriptorDataset.h"

namespace kelm {

class BinaryReader;
class BinaryWriter;

/// KD trees over the byte descriptors of a dataset, whose indices are the trees' items.
///
/// The trees form a grid: that of column c and row r has the index c + r × `columnCount()`. Each column splits on and
/// compares its own number of leading descriptor bytes. A tree that does not exist is empty. The dataset must outlive
/// the forest; an item that it lacks, or whose descriptor is null, is never found.
class KDForestB {
public:
    /// No node, item or pool entry.
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    static constexpr uint32_t kMaxColumns = 100;
    static constexpr uint8_t kNoDepthLimit = 255;

    /// The trees that a search looks at, and how hard: `checks` is about the number of items that it compares.
    struct SearchScope {
        uint32_t column = 0;
        uint32_t firstRow = 0;
        uint32_t rowCount = 1;
        int checks = 1;
    };

    struct Neighbour {
        uint32_t index = kNone;
        float distance = std::numeric_limits<float>::max();  ///< Squared, and not normalised.

        bool operator==(const Neighbour&) const = default;
    };

    virtual ~KDForestB() = default;

    KDForestB(const KDForestB&) = delete;
    KDForestB& operator=(const KDForestB&) = delete;

    [[nodiscard]] uint32_t columnCount() const { return static_cast<uint32_t>(columnBytes_.size()); }

    /// The byte count of each column; 0 until one is given.
    [[nodiscard]] std::span<const uint8_t> columnBytes() const { return columnBytes_; }

    [[nodiscard]] virtual uint32_t treeCount() const = 0;
    [[nodiscard]] virtual bool isPointerless() const = 0;

    /// Drops all trees. The columns stay.
    virtual void clear() = 0;

    /// Empties the row's trees.
    virtual void resetRow(uint32_t row) = 0;

    /// Announces a number of items, to a forest that plans its room.
    virtual void reserve(uint32_t /*itemCount*/) {}
    [[nodiscard]] virtual uint32_t capacity() const { return std::numeric_limits<uint32_t>::max(); }

    /// Adds items to one tree, with at most `depthLimit` splits above a leaf. A `byteCount` other than 0 becomes the
    /// column's.
    virtual void build(std::span<const uint32_t> items, uint32_t column, uint32_t row, uint8_t depthLimit,
                       uint8_t byteCount) = 0;

    /// Removes the items from `first` up to but excluding `end` from all trees of the row.
    virtual void remove(uint32_t row, uint32_t first, uint32_t end) = 0;

    /// A number for the leaf that a descriptor falls into.
    [[nodiscard]] virtual uint32_t leafOf(ByteDescriptor descriptor, uint32_t column, uint32_t row) const = 0;

    /// The nearest item found that is strictly nearer than `best`, or else `best`'s index.
    [[nodiscard]] virtual Neighbour nearest(ByteDescriptor descriptor, const SearchScope& scope,
                                            Neighbour best) const = 0;

    /// Offers the nearest items found, keyed by normalised distance, to the heap as it stands.
    virtual void kNearest(ByteDescriptor descriptor, const SearchScope& scope, BoundedHeap& heap) const = 0;

    virtual void save(std::ostream& stream) const = 0;

    /// A stream that runs short or holds no sound forest is left failed, and the forest as it was.
    virtual void load(std::istream& stream) = 0;

    [[nodiscard]] virtual std::string_view name() const = 0;

protected:
    /// There are 1 to `kMaxColumns` columns. Those that `columnBytes` does not cover have no byte count yet.
    KDForestB(const DescriptorDataset& dataset, uint32_t columns, std::span<const uint8_t> columnBytes);

    [[nodiscard]] const DescriptorDataset& dataset() const { return dataset_; }

    /// The index that the tree has or would have; `kNone` when there can be no such tree.
    [[nodiscard]] uint32_t treeIndex(uint32_t column, uint64_t row) const;

    /// Calls `visit` with the index of each existing tree of a column, in the order of the rows.
    template <typename Visit>
    void forEachTreeOfColumn(uint32_t column, uint32_t firstRow, uint32_t rowCount, Visit visit) const {
        for (uint64_t row = firstRow; row - firstRow < rowCount; ++row) {
            const uint32_t tree = treeIndex(column, row);
            if (tree >= treeCount()) return;
            visit(tree);
        }
    }

    /// Calls `visit` with the index of each existing tree of a row, in the order of the columns.
    template <typename Visit>
    void forEachTreeOfRow(uint32_t row, Visit visit) const {
        for (uint32_t column = 0; column < columnCount(); ++column) {
            if (const uint32_t tree = treeIndex(column, row); tree < treeCount()) visit(tree);
        }
    }

    [[nodiscard]] bool hasSameColumns(const KDForestB& other) const { return columnBytes_ == other.columnBytes_; }

    /// `column` exists.
    void setColumnBytes(uint32_t column, uint8_t byteCount) { columnBytes_[column] = byteCount; }

    /// Every stored form starts with the number of columns (u32) and their byte counts (u8).
    void saveColumns(BinaryWriter& writer) const;

    /// Fails the reader, and keeps the columns, when the stored ones are incomplete, none or too many.
    void loadColumns(BinaryReader& reader);

    /// Puts back columns that a failed `loadColumns` replaced.
    void restoreColumns(std::vector<uint8_t> columns) { columnBytes_ = std::move(columns); }

private:
    const DescriptorDataset& dataset_;
    std::vector<uint8_t> columnBytes_;
};

}  // namespace kelm
