#include "features/descriptors/FeatureDescriptor.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/ScratchPool.h"
#include "core/Settings.h"

namespace kelm {

void FeatureDescriptor::setImage(ImagePtr image) {
    image_ = std::move(image);
}

void FeatureDescriptor::setFrame(FramePtr frame) {
    frame_ = std::move(frame);
}

void FeatureDescriptor::reserveRecords(int count) {
    if (frame_) core::scratchRegister(frame_.get(), blockSize() * std::max(count, 0));
}

DescriptorRecord* FeatureDescriptor::allocateRecord() const {
    void* block = frame_ ? core::scratchAllocate(frame_.get(), blockSize()) : nullptr;
    return block ? std::construct_at(static_cast<DescriptorRecord*>(block)) : nullptr;
}

bool FeatureDescriptor::saveParameters(std::string_view section, Settings& settings) const {
    return settings.setGroupInt("", section, "descriptorLength", recordLength());
}

std::span<uint8_t> FeatureDescriptor::beginRecord(DescriptorRecord& record) const {
    const std::span data(reinterpret_cast<uint8_t*>(&record + 1), recordLength());
    std::fill(data.begin(), data.end(), 0);
    record.data = data;
    return data;
}

// Blocks lie back to back, so each is rounded up to keep the next one's head aligned.
size_t FeatureDescriptor::blockSize() const {
    constexpr size_t kSpareBytes = 8;
    constexpr size_t kAlignment = alignof(DescriptorRecord);
    const size_t size = sizeof(DescriptorRecord) + recordLength() + kSpareBytes;
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace kelm
