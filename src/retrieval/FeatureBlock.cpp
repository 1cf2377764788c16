/*
 * Appends, checks and stores the entries of a block. Features and markers alike go through
 * `appendEntry`, which writes only the head, so a code that nobody fills stays zero. An entry's
 * place follows from its index and `entryBytes()` alone.
 */
#include "retrieval/FeatureBlock.h"

#include <algorithm>
#include <vector>

namespace kelm {

std::span<uint8_t> FeatureBlock::appendFeature(uint32_t packedWord) {
    if (kPackedScale.of(packedWord) == 0) packedWord |= kPackedScale.holding(1);
    return appendEntry(packedWord);
}

void FeatureBlock::appendFeatures(const FeatureBlock& features) {
    const size_t sharedBytes = std::min(codeBytes_, features.codeBytes_);
    for (size_t entry = 0; entry < features.count_; ++entry) {
        std::copy_n(features.code(entry).begin(), sharedBytes, appendFeature(features.head(entry)).begin());
    }
}

std::span<uint8_t> FeatureBlock::appendEntry(uint32_t entryHead) {
    const size_t usedBytes = count_ * entryBytes();
    if (usedBytes + entryBytes() > storage_.count()) {
        // Room for twice the bytes needed now: when two 8-byte entries fill 16 bytes, the third
        // gets 48. The entries move, so a span from an earlier append is no longer valid.
        AlignedBuffer<uint8_t> larger(2 * (usedBytes + entryBytes()));
        std::copy_n(storage_.data(), usedBytes, larger.data());
        storage_.swap(larger);
    }
    uint8_t* entry = storage_.data() + usedBytes;
    storeLittleEndian<uint32_t>(entry, entryHead);
    ++count_;
    return {entry + kPackedWordSize, codeBytes_};
}

bool FeatureBlock::isValid(uint32_t documentCount, uint32_t lastDocument) const {
    // 64 bits wide, so that a 32-bit gap added to a document below `documentCount` cannot wrap
    // round to a valid one.
    uint64_t document = 0;
    for (size_t entry = 0; entry < count_; ++entry) {
        if (isMarker(entry)) document += head(entry);
        if (document >= documentCount) return false;
    }
    return document == lastDocument;
}

void FeatureBlock::save(BinaryWriter& writer) const {
    writer.write<uint32_t>(static_cast<uint32_t>(count_));
    writer.writeArray(std::span(storage_.data(), count_ * entryBytes()));
}

void FeatureBlock::load(BinaryReader& reader) {
    const uint64_t storedCount = reader.read<uint32_t>();
    const std::vector<uint8_t> bytes = reader.readVector<uint8_t>(storedCount * entryBytes());
    storage_.freeStorage();
    storage_.assign(bytes.size(), bytes.data());
    // Counted from the bytes that were read, so that no entry lies beyond the storage.
    count_ = bytes.size() / entryBytes();
}

}  // namespace kelm
