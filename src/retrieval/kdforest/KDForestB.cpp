#include "retrieval/kdforest/KDForestB.h"

#include <algorithm>
#include <utility>

#include "core/BinaryStream.h"
#include "core/Saturate.h"

namespace kelm {

KDForestB::KDForestB(const DescriptorDataset& dataset, uint32_t columns, std::span<const uint8_t> columnBytes)
    : dataset_(dataset), columnBytes_(columnBytes.begin(), columnBytes.end()) {
    columnBytes_.resize(std::min(columns, kMaxColumns));
    if (columnBytes_.empty()) columnBytes_.push_back(0);
}

uint32_t KDForestB::treeIndex(uint32_t column, uint64_t row) const {
    return column < columnCount() ? saturateCast<uint32_t>(column + row * columnCount()) : kNone;
}

void KDForestB::saveColumns(BinaryWriter& writer) const {
    writer.write<uint32_t>(columnCount());
    writer.writeArray(columnBytes());
}

void KDForestB::loadColumns(BinaryReader& reader) {
    const auto count = reader.read<uint32_t>();
    if (count == 0 || count > kMaxColumns) return reader.fail();

    std::vector<uint8_t> stored = reader.readVector<uint8_t>(count);
    if (reader.ok()) columnBytes_ = std::move(stored);
}

}  // namespace kelm
