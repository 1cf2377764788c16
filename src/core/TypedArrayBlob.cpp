/*
 * Packs arrays into one buffer headed by an index, and finds them again through that index alone.
 * `build` computes the total size, then writes the entries; `save` writes the buffer out
 * unchanged. `load` adopts a buffer only once `indexFits` has checked every entry, which is why
 * the lookups use stored offsets without checking them again.
 */
#include "core/TypedArrayBlob.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <utility>

#include "core/BinaryStream.h"

namespace kelm {
namespace {

constexpr uint64_t kEntrySize = 16;
constexpr size_t kElementSizeField = 4;
constexpr size_t kCountField = 8;
constexpr size_t kOffsetField = 12;

struct IndexEntry {
    ArrayDescriptor array;
    uint32_t offset;
};

uint64_t payloadSize(const ArrayDescriptor& array) {
    // Widening comes before the multiplication: 65536 elements of 65536 bytes would wrap to 0 in
    // 32 bits.
    return uint64_t{array.elementSize} * array.count;
}

IndexEntry readEntry(std::span<const uint8_t> buffer, uint32_t index) {
    const uint8_t* entry = &buffer[index * kEntrySize];
    return {.array = {.id = entry[0],
                      .elementSize = loadLittleEndian<uint32_t>(entry + kElementSizeField),
                      .count = loadLittleEndian<uint32_t>(entry + kCountField)},
            .offset = loadLittleEndian<uint32_t>(entry + kOffsetField)};
}

void writeEntry(std::span<uint8_t> buffer, uint32_t index, const IndexEntry& value) {
    uint8_t* entry = &buffer[index * kEntrySize];
    // The three bytes after the id are not written; they are zero because `layOut` has just
    // zero-filled the buffer.
    entry[0] = value.array.id;
    storeLittleEndian<uint32_t>(entry + kElementSizeField, value.array.elementSize);
    storeLittleEndian<uint32_t>(entry + kCountField, value.array.count);
    storeLittleEndian<uint32_t>(entry + kOffsetField, value.offset);
}

/// Whether the index lies in the buffer, and every payload between the index and the buffer's end in bytes of its own.
/// Were payloads to overlap, a small stream could list its bytes as elements any number of times.
bool indexFits(std::span<const uint8_t> buffer, uint32_t entryCount) {
    const uint64_t indexSize = entryCount * kEntrySize;
    // This has to precede the loop, since `readEntry` does not check bounds. It also keeps the
    // reservation below in proportion to the buffer.
    if (indexSize > buffer.size()) return false;

    std::vector<std::pair<uint64_t, uint64_t>> payloads;  // From the first byte to the one after the last.
    payloads.reserve(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
        const auto [array, offset] = readEntry(buffer, i);
        // Even with all three fields at their 32-bit maximum, this sum stays below 2^64 and cannot
        // wrap.
        const uint64_t end = offset + payloadSize(array);
        if (offset < indexSize || end > buffer.size()) return false;
        // Empty payloads hold no bytes. If listed, one at offset 40 would count as overlapping a
        // payload that spans 32 to 48.
        if (end > offset) payloads.emplace_back(offset, end);
    }
    std::sort(payloads.begin(), payloads.end());
    const auto overlap = [](const auto& earlier, const auto& later) { return earlier.second > later.first; };
    // Once sorted by start, comparing neighbours is enough to find an overlap. 32–48 and 48–60
    // pass, 32–48 and 40–60 do not.
    return std::adjacent_find(payloads.begin(), payloads.end(), overlap) == payloads.end();
}

template <typename Byte>
TypedArray<Byte> findArray(std::span<Byte> buffer, uint32_t entryCount, int id) {
    for (uint32_t i = 0; i < entryCount; ++i) {
        const auto [array, offset] = readEntry(buffer, i);
        // An array of zero-size elements yields an empty span that still points into the buffer,
        // so its view tests true, unlike the one for a missing id.
        if (array.id == id) return {buffer.subspan(offset, payloadSize(array)), array.elementSize, array.count};
    }
    return {};
}

}  // namespace

void TypedArrayBlob::build(std::span<const ArrayDescriptor> descriptors) {
    // `clear` is virtual, so a derived class's override runs here too.
    clear();
    layOut(descriptors);
}

void TypedArrayBlob::layOut(std::span<const ArrayDescriptor> descriptors) {
    std::vector<ArrayDescriptor> arrays;
    uint64_t size = 0;
    for (const ArrayDescriptor& array : descriptors) {
        if (array.count == 0) continue;
        size += kEntrySize + payloadSize(array);
        // Checking after each array keeps the 64-bit sum from wrapping. No member has been touched
        // yet, so returning leaves the blob as empty as it was.
        if (size > std::numeric_limits<uint32_t>::max()) return;
        arrays.push_back(array);
    }

    buffer_.assign(size, 0);
    entryCount_ = static_cast<uint32_t>(arrays.size());
    // Payloads start right after the index. Three 4-byte and five 2-byte elements make 54 bytes,
    // with payloads at 32 and 44.
    uint64_t offset = entryCount_ * kEntrySize;
    for (uint32_t i = 0; i < entryCount_; ++i) {
        writeEntry(buffer_, i, {arrays[i], static_cast<uint32_t>(offset)});
        offset += payloadSize(arrays[i]);
    }
}

void TypedArrayBlob::clear() {
    // Assigning a new vector also releases the storage, which `buffer_.clear()` would keep.
    buffer_ = std::vector<uint8_t>();
    entryCount_ = 0;
}

bool TypedArrayBlob::save(std::ostream& stream) const {
    if (!stream.good()) return false;

    BinaryWriter writer(stream);
    writer.write<uint32_t>(entryCount());
    writer.write<uint32_t>(byteSize());
    writer.writeArray(std::span(buffer_));
    return writer.ok();
}

bool TypedArrayBlob::load(std::istream& stream) {
    clear();

    BinaryReader reader(stream);
    const auto storedEntryCount = reader.read<uint32_t>();
    const auto storedByteSize = reader.read<uint32_t>();
    std::vector<uint8_t> buffer = reader.readVector<uint8_t>(storedByteSize);
    // A bad index is turned into a reader failure, so the single test below covers it along with
    // read errors. The members are set only after that.
    if (!indexFits(buffer, storedEntryCount)) reader.fail();
    if (!reader.ok()) return false;

    buffer_ = std::move(buffer);
    entryCount_ = storedEntryCount;
    return true;
}

TypedArray<uint8_t> TypedArrayBlob::findEntry(int id) {
    return findArray(std::span(buffer_), entryCount(), id);
}

TypedArray<const uint8_t> TypedArrayBlob::findEntry(int id) const {
    return findArray(std::span(buffer_), entryCount(), id);
}

ElementIndex TypedArrayBlob::elementIndex() {
    ElementIndex index;
    for (uint32_t i = 0; i < entryCount(); ++i) {
        const auto [array, offset] = readEntry(buffer_, i);
        // The slots only grow: id 5 makes six, and a later id 2 leaves them. The addition is done
        // in `int`, so id 255 gives 256 and not 0.
        index.elementsById.resize(std::max<size_t>(index.elementsById.size(), array.id + 1));

        std::vector<uint8_t*>& slot = index.elementsById[array.id];
        const uint64_t end = offset + payloadSize(array);
        // With an element size of 0, `end` equals `offset`, so the loop never starts and cannot
        // get stuck on a zero step.
        for (uint64_t at = offset; at < end; at += array.elementSize) slot.push_back(&buffer_[at]);
    }
    return index;
}

}  // namespace kelm
