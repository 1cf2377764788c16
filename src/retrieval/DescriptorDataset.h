#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "retrieval/ByteDescriptor.h"

namespace kelm {

/// A read-only view of a vector of descriptors, by index or through a cursor. The vector and the descriptors must
/// outlive the view; the vector may change meanwhile. A subclass can supply descriptors from elsewhere.
class DescriptorDataset {
public:
    explicit DescriptorDataset(const std::vector<ByteDescriptor>& descriptors) : descriptors_(descriptors) {}
    explicit DescriptorDataset(std::vector<ByteDescriptor>&&) = delete;
    virtual ~DescriptorDataset() = default;

    DescriptorDataset(const DescriptorDataset&) = delete;
    DescriptorDataset& operator=(const DescriptorDataset&) = delete;

    [[nodiscard]] virtual uint32_t size() const { return static_cast<uint32_t>(descriptors_.size()); }

    /// `index` is below `size()`.
    [[nodiscard]] virtual ByteDescriptor item(uint32_t index) const { return descriptors_[index]; }

    /// As `item`, but null beyond the end.
    [[nodiscard]] ByteDescriptor find(uint32_t index) const { return index < size() ? item(index) : nullptr; }

    virtual void rewind() { cursor_ = 0; }
    [[nodiscard]] virtual bool atEnd() const { return cursor_ >= descriptors_.size(); }

    /// The descriptor under the cursor, which is not at the end and then moves on.
    virtual ByteDescriptor next() { return descriptors_[cursor_++]; }

    /// A database calls these around rebuilding its vocabulary from the dataset.
    virtual void beforeBuild() {}
    virtual void afterBuild() {}

private:
    const std::vector<ByteDescriptor>& descriptors_;
    size_t cursor_ = 0;
};

}  // namespace kelm
