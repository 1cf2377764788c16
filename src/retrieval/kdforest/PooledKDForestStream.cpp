/*
 * Writes the forest to a stream and reads it back, taking the nodes from a file mapping where
 * possible. Loading sets the current state aside, reads the parts in the order in which save wrote
 * them, and keeps the result only if the reader is fine and isSound accepts the indices; otherwise
 * the old state returns. The columns and roots must be read before the nodes, because their sizes
 * determine where the node block lies in the file.
 */
#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

#include "core/BinaryStream.h"
#include "core/linux/MappedMemoryManagerImpl.h"
#include "retrieval/kdforest/PooledKDForestB.h"

namespace kelm {
namespace {

constexpr size_t kWordBytes = sizeof(uint32_t);
constexpr size_t kNodeBytes = 4 * kWordBytes;

/// The number of spaces before the nodes. The position is negative for a stream that has none.
size_t paddingAt(std::streamoff position) {
    constexpr std::streamoff kAlignment = 8;
    // At least one space is written even at a multiple of 8: position 16 gives 8 spaces, position
    // 21 gives 3.
    return position < 0 ? 1 : static_cast<size_t>(kAlignment - position % kAlignment);
}

void writeIndices(BinaryWriter& writer, std::span<const uint32_t> indices) {
    writer.write<uint32_t>(static_cast<uint32_t>(indices.size()));
    writer.writeArray(indices);
}

std::vector<uint32_t> readIndices(BinaryReader& reader) {
    return reader.readVector<uint32_t>(reader.read<uint32_t>());
}

}  // namespace

void PooledKDForestB::save(std::ostream& stream) const {
    BinaryWriter writer(stream);
    saveColumns(writer);
    writer.write<uint32_t>(itemBudget_);
    writeIndices(writer, roots_);

    writer.write<uint32_t>(static_cast<uint32_t>(nodes_.size()));
    if (!nodes_.empty()) {
        for (size_t padding = paddingAt(stream.tellp()); padding > 0; --padding) writer.write<uint8_t>(' ');
        // Released nodes are written too, since roots, children and free list refer to nodes by
        // their place in the pool.
        for (const Node& stored : nodes_) writer.writeArray(stored.words());
    }
    writeIndices(writer, freeList_);
}

void PooledKDForestB::load(std::istream& stream, const std::string& fileName, uint64_t baseOffset) {
    std::vector<uint8_t> columns(columnBytes().begin(), columnBytes().end());
    // Moving the members out leaves them empty, so a stored form without nodes loads as an empty
    // pool and not as the previous one.
    std::vector<uint32_t> roots = std::exchange(roots_, {});
    std::vector<uint32_t> freeList = std::exchange(freeList_, {});
    std::vector<Node> nodes = std::exchange(nodes_, {});
    const uint32_t itemBudget = itemBudget_;

    BinaryReader reader(stream);
    loadColumns(reader);
    itemBudget_ = reader.read<uint32_t>();
    roots_ = readIndices(reader);
    readNodes(stream, fileName, baseOffset);
    freeList_ = readIndices(reader);

    if (reader.ok() && isSound()) return;
    reader.fail();
    restoreColumns(std::move(columns));
    roots_ = std::move(roots);
    freeList_ = std::move(freeList);
    nodes_ = std::move(nodes);
    itemBudget_ = itemBudget;
}

void PooledKDForestB::readNodes(std::istream& stream, const std::string& fileName, uint64_t baseOffset) {
    BinaryReader reader(stream);
    const auto count = reader.read<uint32_t>();
    if (count == 0) return;

    const std::streamoff position = stream.tellg();
    const size_t padding = paddingAt(position);
    if (!reader.skip(padding)) return;

    constexpr size_t kFixedWords = 4;  // The item budget, and the counts of columns, trees and nodes.
    // With base offset 0, two columns and two roots, the nodes' count ends at 2 + (4 + 2) * 4 =
    // 26. Six spaces follow, so the block starts at 32.
    const uint64_t blockOffset = baseOffset + columnCount() + (kFixedWords + roots_.size()) * kWordBytes + padding;
    const uint64_t blockBytes = uint64_t{count} * kNodeBytes;
    if (fileName.empty() || !mapNodes(fileName, blockOffset, count)) {
        assignNodes(reader.readVector<uint8_t>(blockBytes));
    } else if (position >= 0) {
        // Mapping does not move the stream, which must still pass the nodes to reach the free
        // list.
        stream.seekg(static_cast<std::streamoff>(blockBytes), std::ios::cur);
    } else {
        reader.skip(blockBytes);
    }
}

bool PooledKDForestB::mapNodes(const std::string& fileName, uint64_t offset, uint32_t count) {
    const size_t blockBytes = count * kNodeBytes;
    const MappedMemoryRegion region(fileName, blockBytes, MappingMode::ReadOnly, offset, blockBytes);
    if (region.data() == nullptr) return false;

    // The words are copied into the pool, so nothing refers to the region after the return.
    assignNodes({region.data(), blockBytes});
    return true;
}

void PooledKDForestB::assignNodes(std::span<const uint8_t> block) {
    // The pool gets as many nodes as the block holds whole, so a block that came back short leaves
    // later indices out of range for isSound to reject.
    nodes_.resize(block.size() / kNodeBytes);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const auto word = [&](size_t w) { return loadLittleEndian<uint32_t>(&block[i * kNodeBytes + w * kWordBytes]); };
        nodes_[i] = Node({word(0), word(1), word(2), word(3)});
    }
}

// Marks each node when it is first reached and fails on a second visit, so even a cycle ends the
// walk. A child of kNone fails as an index outside the pool, while a root of kNone is left out
// beforehand. The free list comes last and shares the marks, so a node that is both in a tree and
// free is rejected. Nodes that nothing refers to are accepted.
bool PooledKDForestB::isSound() const {
    std::vector<bool> reached(nodes_.size());
    const auto reach = [&](uint32_t index) {
        if (index >= nodes_.size() || reached[index]) return false;
        reached[index] = true;
        return true;
    };

    std::vector<uint32_t> pending;
    std::remove_copy(roots_.begin(), roots_.end(), std::back_inserter(pending), kNone);
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        if (!reach(index)) return false;

        const Node& current = nodes_[index];
        if (current.isInner()) {
            pending.insert(pending.end(), {current.left(), current.right()});
            continue;
        }
        // An inner node in a chain fails too, since its first word is no index.
        for (uint32_t link = current.next(); link != kNone; link = nodes_[link].next()) {
            if (!reach(link)) return false;
        }
    }
    return std::all_of(freeList_.begin(), freeList_.end(), reach);
}

}  // namespace kelm
