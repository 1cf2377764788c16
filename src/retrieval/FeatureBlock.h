#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/BinaryStream.h"
#include "features/PackedFeature.h"
#include "math/AlignedBuffer.h"

namespace kelm {

/// The features that fell into one visual word, document after document, in one aligned array.
///
/// An entry is a 32-bit head and `codeBytes()` of code. A feature's head is its packed word. A head whose scale field
/// is 0 is a marker instead: the entries after it belong to the document that many after the previous one, counting
/// from document 0.
class FeatureBlock {
public:
    explicit FeatureBlock(uint32_t codeBytes = 0) : codeBytes_(codeBytes) {}

    /// The number of entries, markers included.
    [[nodiscard]] size_t count() const { return count_; }
    [[nodiscard]] uint32_t codeBytes() const { return codeBytes_; }

    [[nodiscard]] uint32_t head(size_t entry) const { return loadLittleEndian<uint32_t>(entryAt(entry)); }
    [[nodiscard]] bool isMarker(size_t entry) const { return kPackedScale.of(head(entry)) == 0; }

    [[nodiscard]] std::span<const uint8_t> code(size_t entry) const {
        return {entryAt(entry) + kPackedWordSize, codeBytes_};
    }

    /// Calls `visit(document, entry)` for every feature in order.
    template <typename Visitor>
    void forEachFeature(Visitor visit) const {
        uint32_t document = 0;
        for (size_t entry = 0; entry < count_; ++entry) {
            if (isMarker(entry)) {
                document += head(entry);
            } else {
                visit(document, entry);
            }
        }
    }

    /// Returns the new feature's code, all zeros, to be filled before the next append. A scale field of 0 is stored as
    /// 1, so that the feature cannot be taken for a marker.
    std::span<uint8_t> appendFeature(uint32_t packedWord);

    /// Appends the entries of another block, which has no markers, with their codes cut or zero-filled to this one's
    /// size.
    void appendFeatures(const FeatureBlock& features);

    /// `gap` is below 2²⁷, where the scale field begins.
    void appendMarker(uint32_t gap) { appendEntry(gap); }

    /// Whether all entries belong to documents below `documentCount` and end on `lastDocument`. An empty block ends on
    /// 0.
    [[nodiscard]] bool isValid(uint32_t documentCount, uint32_t lastDocument) const;

    /// The stored form is a u32 count and the entries; the reader has to know their size.
    void save(BinaryWriter& writer) const;
    void load(BinaryReader& reader);

private:
    [[nodiscard]] size_t entryBytes() const { return kPackedWordSize + codeBytes_; }
    [[nodiscard]] const uint8_t* entryAt(size_t entry) const { return storage_.data() + entry * entryBytes(); }

    std::span<uint8_t> appendEntry(uint32_t entryHead);

    AlignedBuffer<uint8_t> storage_;  ///< Zeros beyond the entries.
    size_t count_ = 0;
    uint32_t codeBytes_;
};

}  // namespace kelm
