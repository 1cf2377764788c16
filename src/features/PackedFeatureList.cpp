/*
 * Builds a list from a frame in two passes, one that counts the packable features of each kind to
 * size the arrays and one that fills them. Both passes select by the same test, which keeps the
 * writes within the counted elements. Saving and loading put the image size behind the blob, width
 * first.
 */
#include "features/PackedFeatureList.h"

#include <algorithm>
#include <vector>

#include "core/BinaryStream.h"
#include "core/Saturate.h"
#include "features/Frame.h"
#include "features/PackedFeature.h"

namespace kelm {
namespace {

bool belongsToArray(const FeaturePoint& feature, uint8_t id) {
    return isPackable(feature) && feature.kind == static_cast<FeatureKind>(id);
}

std::vector<ArrayDescriptor> arraysFor(std::span<const FeaturePoint> features, std::span<const uint32_t> lengths) {
    std::vector<ArrayDescriptor> arrays;
    for (uint8_t id = 0; id < kFeatureKindCount && id < lengths.size(); ++id) {
        const auto count = std::count_if(features.begin(), features.end(),
                                         [id](const FeaturePoint& feature) { return belongsToArray(feature, id); });
        // Added in 64 bits and then capped, as a length near the 32-bit limit would otherwise wrap
        // to a tiny element size.
        const auto elementSize = saturateCast<uint32_t>(uint64_t{lengths[id]} + kPackedWordSize);
        // A kind without features gets no array, and the constructor below passes over it.
        if (count > 0) arrays.push_back({id, elementSize, static_cast<uint32_t>(count)});
    }
    return arrays;
}

}  // namespace

// The delegated constructor sets up the arrays and the size before the body runs, which relies on
// both.
PackedFeatureList::PackedFeatureList(const Frame& frame, std::span<const uint32_t> lengths)
    : PackedFeatureList(arraysFor(frame.features(), lengths), saturateCast<uint16_t>(frame.camera().width()),
                        saturateCast<uint16_t>(frame.camera().height())) {
    for (uint8_t id = 0; id < kFeatureKindCount; ++id) {
        const TypedArray<uint8_t> array = findEntry(id);
        if (!array) continue;

        // Starts again for each kind, as it indexes that kind's array.
        size_t written = 0;
        for (const FeaturePoint& feature : frame.features()) {
            if (belongsToArray(feature, id)) writePackedRecord(array.element(written++), feature, imageSize());
        }
    }
}

bool PackedFeatureList::save(std::ostream& stream) const {
    if (!TypedArrayBlob::save(stream)) return false;

    BinaryWriter writer(stream);
    writer.write<uint16_t>(width_);
    writer.write<uint16_t>(height_);
    return writer.ok();
}

bool PackedFeatureList::load(std::istream& stream) {
    if (TypedArrayBlob::load(stream)) {
        BinaryReader reader(stream);
        width_ = reader.read<uint16_t>();
        height_ = reader.read<uint16_t>();
        // A stream that ends within the size fails as a whole, even though the blob was read.
        if (reader.ok()) return true;
    }
    *this = {};
    return false;
}

}  // namespace kelm
