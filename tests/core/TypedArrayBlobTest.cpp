/*
 * Checks a container that packs arrays into one buffer and saves it as a small header, an index
 * and the payloads. The tests fill a blob from descriptors, compare its saved bytes with a
 * hand-written image and load that image back. Refusals are provoked by patching fields of the
 * image and loading the result into a blob that already has content, which must be empty
 * afterwards. The last test covers a separate list that owns its objects.
 */
#include "core/TypedArrayBlob.h"

#include <numeric>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "core/BinaryStream.h"
#include "core/PointerList.h"

namespace kelm {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

// Id, element size and count. The array without elements gets no index entry, so these three
// descriptors are stored as two entries.
constexpr ArrayDescriptor kArrays[] = {{3, 4, 2}, {5, 8, 0}, {7, 2, 3}};

// The byte size leaves out the 8 bytes of the header: 2 * 16 of index + 8 + 6 of payload = 46.
// Offsets count from the start of the index, so 32 is the first byte behind it.
const Bytes kStored = {
    2,  0,  0,  0,  46, 0,  0, 0,                           // Entry count and byte size.
    3,  0,  0,  0,  4,  0,  0, 0, 2, 0, 0, 0, 32, 0, 0, 0,  // Id, element size, count and offset.
    7,  0,  0,  0,  2,  0,  0, 0, 3, 0, 0, 0, 40, 0, 0, 0,  //
    1,  2,  3,  4,  5,  6,  7, 8,                           // Payloads.
    11, 12, 13, 14, 15, 16,
};

Bytes saved(const TypedArrayBlob& blob) {
    std::ostringstream stream;
    EXPECT_TRUE(blob.save(stream));
    const std::string text = stream.str();
    return {text.begin(), text.end()};
}

bool load(TypedArrayBlob& blob, const Bytes& bytes) {
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    return blob.load(stream);
}

Bytes copyOf(std::span<const uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

void expectRefused(const Bytes& bytes) {
    // The blob starts with content, so a failed load that leaves the old arrays in place is
    // noticed.
    TypedArrayBlob blob(kArrays);
    EXPECT_FALSE(load(blob, bytes));
    EXPECT_EQ(saved(blob), Bytes(8, 0));
}

TEST(TypedArrayBlob, SavesTheIndexAndThePayloadsWithoutPadding) {
    TypedArrayBlob blob(kArrays);
    // The spans point into the blob, so filling them changes what is saved.
    const std::span first = blob.findEntry(3).bytes;
    const std::span second = blob.findEntry(7).bytes;
    EXPECT_THAT(copyOf(first), Each(0));
    std::iota(first.begin(), first.end(), 1);
    std::iota(second.begin(), second.end(), 11);
    EXPECT_EQ(saved(blob), kStored);

    std::ostringstream ended;
    // With this bit alone, good() is false while fail() is false too; the save must still report
    // failure.
    ended.setstate(std::ios::eofbit);
    EXPECT_FALSE(blob.save(ended));
}

TEST(TypedArrayBlob, FindsLoadedArraysByTheirWholeId) {
    TypedArrayBlob blob;
    ASSERT_TRUE(load(blob, kStored));
    const auto array = std::as_const(blob).findEntry(7);
    ASSERT_TRUE(array);
    EXPECT_EQ(array.count, 3);
    EXPECT_THAT(copyOf(array.element(2)), ElementsAre(15, 16));
    // 259 and -253 share their lowest byte with the stored id 3, so comparing that byte alone
    // would find them.
    for (const int id : {5, 259, -253}) EXPECT_FALSE(blob.findEntry(id)) << id;

    EXPECT_TRUE(load(blob, Bytes(8, 0)));
    EXPECT_FALSE(blob.findEntry(7));
}

TEST(TypedArrayBlob, RefusesEveryTruncation) {
    // Tries the lengths 0 to 53 of the 54 bytes.
    for (auto end = kStored.begin(); end != kStored.end(); ++end) expectRefused({kStored.begin(), end});
}

TEST(TypedArrayBlob, RefusesAnIndexThatDoesNotFitTheBuffer) {
    // Position 0 is the entry count, 4 the byte size, 16 and 20 the first entry's count and
    // offset, 36 the second's offset. The wrapping values come out small in 32 bits: 0x10000000 *
    // 16 and 0x40000000 * 4 are both 2^32, which becomes 0. An offset of 41 plus 6 bytes ends at
    // 47, one past the 46.
    const struct {
        const char* fault;
        size_t position;
        uint32_t value;
    } cases[] = {
        {"an entry too many", 0, 3},
        {"an index size that wraps in 32 bits", 0, 0x10000000},
        {"entries without a buffer", 4, 0},
        {"a buffer of 4 GiB", 4, 0xffffffff},
        {"a payload size that wraps in 32 bits", 16, 0x40000000},
        {"a payload in the index", 20, 31},
        {"a payload past the end", 36, 41},
        {"an offset that wraps in 32 bits", 36, 0xffffffff},
    };
    for (const auto& [fault, position, value] : cases) {
        SCOPED_TRACE(fault);
        Bytes bytes = kStored;
        storeLittleEndian<uint32_t>(&bytes[position], value);
        expectRefused(bytes);
    }
}

TEST(TypedArrayBlob, RefusesPayloadsThatShareBytes) {
    // The first payload takes bytes 32 to 39, so a second one at 39 overlaps it by a single byte.
    const struct {
        const char* fault;
        uint32_t secondOffset, secondCount;
    } cases[] = {
        {"the same payload twice", 32, 8},
        {"a payload inside another", 34, 3},
        {"a payload that starts inside another", 39, 3},
        {"a payload that holds another", 32, 14},
    };
    for (const auto& [fault, offset, count] : cases) {
        SCOPED_TRACE(fault);
        Bytes bytes = kStored;
        storeLittleEndian<uint32_t>(&bytes[28], 1);  // The second entry's elements are bytes.
        storeLittleEndian<uint32_t>(&bytes[32], count);
        storeLittleEndian<uint32_t>(&bytes[36], offset);
        expectRefused(bytes);
    }

    // Half of 16 KiB is an index of 512 entries, each of which claims the other half as its bytes.
    constexpr uint32_t kByteSize = 16384;
    constexpr uint32_t kEntries = kByteSize / 2 / 16;
    // If this were accepted, 16 KiB of input would stand for 512 * 8 KiB = 4 MiB of payload.
    Bytes bytes(8 + kByteSize);
    storeLittleEndian<uint32_t>(&bytes[0], kEntries);
    storeLittleEndian<uint32_t>(&bytes[4], kByteSize);
    for (uint32_t i = 0; i < kEntries; ++i) {
        uint8_t* entry = &bytes[8 + 16 * i];
        storeLittleEndian<uint32_t>(entry + 4, 1);
        storeLittleEndian<uint32_t>(entry + 8, kByteSize / 2);
        storeLittleEndian<uint32_t>(entry + 12, kByteSize / 2);
    }
    expectRefused(bytes);
}

TEST(TypedArrayBlob, LoadsDisjointPayloadsInAnyOrder) {
    Bytes bytes = kStored;
    storeLittleEndian<uint32_t>(&bytes[20], 38);  // The first entry's payload moves behind the second's.
    storeLittleEndian<uint32_t>(&bytes[36], 32);
    TypedArrayBlob blob;
    ASSERT_TRUE(load(blob, bytes));
    // The payload bytes themselves stay put, so the first entry now reads from byte 38 on, where
    // the old 7 and 8 are.
    EXPECT_THAT(copyOf(blob.findEntry(3).bytes), ElementsAre(7, 8, 11, 12, 13, 14, 15, 16));
    EXPECT_THAT(copyOf(blob.findEntry(7).bytes), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST(TypedArrayBlob, StaysEmptyWhenItsSizeWouldWrap) {
    TypedArrayBlob blob(kArrays);
    // 0x10000 * 0x10000 is 2^32, which is 0 in 32 bits. The arrays from the constructor must be
    // gone as well.
    blob.build({{{1, 1, 1}, {2, 0x10000, 0x10000}}});
    EXPECT_EQ(saved(blob), Bytes(8, 0));
}

TEST(TypedArrayBlob, IndexesElementsById) {
    const ArrayDescriptor arrays[] = {{2, 4, 2}, {0, 1, 1}, {2, 3, 1}, {1, 0, 0xffffffff}};
    TypedArrayBlob blob(arrays);
    uint8_t* first = blob.findEntry(2).bytes.data();
    // Both arrays with id 2 share a slot, in descriptor order. The payloads are packed as 8 + 1 +
    // 3 bytes, so the second array with id 2 starts at 9; id 1 has elements of no size and gets an
    // empty slot.
    EXPECT_THAT(blob.elementIndex().elementsById,
                ElementsAre(ElementsAre(first + 8), IsEmpty(), ElementsAre(first, first + 4, first + 9)));
}

TEST(PointerList, OwnsItsObjectsUntilCleared) {
    using Witness = std::shared_ptr<int>;
    const Witness witness = std::make_shared<int>();
    PointerList<Witness> list;
    EXPECT_EQ(list.add(nullptr), 0);
    EXPECT_EQ(list.add(std::make_unique<Witness>(witness)), 1);
    EXPECT_EQ(*list.at(1), witness);
    EXPECT_EQ(list.at(2), nullptr);

    list.clear();
    EXPECT_EQ(list.size(), 0);
    // The count falls back to 1 once the list has destroyed the copy that it owned.
    EXPECT_EQ(witness.use_count(), 1);
}

}  // namespace
}  // namespace kelm
