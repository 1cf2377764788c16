/*
 * Packs a frame's features into records laid end to end in a caller's buffer, and rebuilds a
 * frame's features from a list of such records. Packing hands back addresses into that buffer,
 * grouped by kind, so the groups can be used only while the buffer stays in place. Unpacking
 * counts the records first, to reserve features and scratch memory, and then appends them kind by
 * kind.
 */
#include <algorithm>
#include <memory>
#include <optional>

#include "core/BinaryStream.h"
#include "core/ScratchPool.h"
#include "features/Frame.h"
#include "features/PackedFeatureList.h"

namespace kelm {
namespace {

/// The descriptor bytes to pack for each kind; nothing for a kind that is left out.
using LengthsByKind = std::array<std::optional<uint32_t>, kFeatureKindCount>;

/// Returns whether every record found room.
bool packRecords(const Frame& frame, const LengthsByKind& lengths, std::span<uint8_t> buffer,
                 PackedFeatureGroups& out) {
    out.groups.clear();
    out.objectHint = frame.objectHint();

    const Size imageSize = frame.imageSize();
    for (const FeaturePoint& feature : frame.features()) {
        const auto kind = static_cast<size_t>(feature.kind);
        // A feature skipped here takes no room in the buffer.
        if (!isPackable(feature) || !lengths[kind]) continue;

        const size_t recordSize = *lengths[kind] + kPackedWordSize;
        // The first record that does not fit ends the packing: those before it stay in `out`, and
        // later ones are not tried even if they are shorter.
        if (recordSize > buffer.size()) return false;

        writePackedRecord(buffer.first(recordSize), feature, imageSize);
        // The groups reach only to the highest kind met. If the first record is of kind 2, three
        // groups exist and the first two are empty.
        if (kind >= out.groups.size()) out.groups.resize(kind + 1);
        out.groups[kind].push_back(buffer.data());
        buffer = buffer.subspan(recordSize);
    }
    return true;
}

/// A list may come from a stream, so an array whose elements cannot hold a word counts as absent.
TypedArray<const uint8_t> recordsOfKind(const PackedFeatureList& list, int kind) {
    const TypedArray<const uint8_t> records = list.findEntry(kind);
    return records.elementSize >= kPackedWordSize ? records : TypedArray<const uint8_t>{};
}

}  // namespace

Frame::Frame(const PackedFeatureList& list) {
    setImageSize(list.width(), list.height());

    // This must count by the same rule as the loop below, since the scratch memory is registered
    // for exactly this many descriptor records.
    size_t count = 0;
    for (int kind = 0; kind < kFeatureKindCount; ++kind) count += recordsOfKind(list, kind).count;
    features_.reserve(count);
    core::scratchRegister(this, count * sizeof(DescriptorRecord));

    for (int kind = 0; kind < kFeatureKindCount; ++kind) {
        const TypedArray<const uint8_t> records = recordsOfKind(list, kind);
        for (size_t i = 0; i < records.count; ++i) appendPackedFeature(records.element(i), list.imageSize());
    }
    storedFeatureCount_ = featureCount();
}

void Frame::appendPackedFeature(std::span<const uint8_t> record, Size packedSize) {
    FeaturePoint& point = features_.emplace_back();
    decodePackedFeature(loadLittleEndian<uint32_t>(record.last(kPackedWordSize).data()), point, packedSize);
    // Without a scratch cell the feature still stays in the frame, with its geometry but no
    // descriptor set here.
    if (void* cell = core::scratchAllocate(this, sizeof(DescriptorRecord))) {
        point.setDescriptor(std::construct_at(static_cast<DescriptorRecord*>(cell),
                                              DescriptorRecord{record.first(record.size() - kPackedWordSize)}));
    }
}

// True says only that there was a buffer; `out` holds as many records as fitted. A length of 0
// packs bare words here, whereas in the overload below it leaves the kind out.
bool Frame::packFeatures(uint32_t recordLength, std::span<uint8_t> buffer, PackedFeatureGroups& out) const {
    if (!buffer.data()) return false;

    LengthsByKind lengths;
    lengths.fill(recordLength);
    packRecords(*this, lengths, buffer, out);
    return true;
}

bool Frame::packFeatures(std::span<const uint32_t> recordLengths, std::span<uint8_t> buffer,
                         PackedFeatureGroups& out) const {
    if (!buffer.data()) return false;

    LengthsByKind lengths;
    for (size_t kind = 0; kind < std::min(lengths.size(), recordLengths.size()); ++kind) {
        // Kinds with length 0, like those past the end of `recordLengths`, stay without a value
        // and are skipped.
        if (recordLengths[kind] > 0) lengths[kind] = recordLengths[kind];
    }
    return packRecords(*this, lengths, buffer, out);
}

}  // namespace kelm
