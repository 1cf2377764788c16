#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Memory.h"
#include "core/Ref.h"
#include "image/PixelFormat.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// A block of pixels that images share: either its own, 64-byte aligned, or a caller's, which it never frees.
class PixelBuffer final : public RefCounted {
public:
    /// Owns a copy of the planes at `source`, or uninitialised planes if that is null; the bytes past them are 0.
    /// Empty for a size that cannot exist (`isValidImageSize`) or when memory runs out.
    [[nodiscard]] static Ref<PixelBuffer> create(const void* source, int width, int height, PixelFormat format);

    /// Refers to `pixels`, which may be null. Empty for a size that cannot exist.
    [[nodiscard]] static Ref<PixelBuffer> wrap(void* pixels, int width, int height, PixelFormat format);

    /// A buffer without memory yet. Use `create` or `wrap`.
    PixelBuffer(Size size, PixelFormat format) : format_(format), size_(size) {}

    /// The format it was made for. A grey image may hold the buffer of any format that starts with luminance.
    [[nodiscard]] PixelFormat format() const { return format_; }
    [[nodiscard]] Size size() const { return size_; }

    /// Null when there is nothing to hold.
    [[nodiscard]] uint8_t* data() const { return data_; }
    [[nodiscard]] bool isExternal() const { return external_; }

    /// The nominal size, width · height · bits / 8. To copy pixels use `planeByteSize` or `imageByteSize`.
    [[nodiscard]] size_t byteSize() const;

    /// Frees the owned memory and refers to `pixels` instead. Its own address changes nothing.
    void setExternalData(void* pixels);

private:
    PixelFormat format_;
    Size size_;
    AlignedArray<uint8_t> owned_;
    uint8_t* data_ = nullptr;
    bool external_ = false;
};

}  // namespace kelm
