/*
 * Sets up a block of pixels in aligned memory of its own or over a caller's, with `data_` pointing
 * at whichever is in use.
 */
#include "image/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace kelm {

Ref<PixelBuffer> PixelBuffer::create(const void* source, int width, int height, PixelFormat format) {
    if (!isValidImageSize(format, width, height)) return {};
    auto buffer = makeRef<PixelBuffer>(Size(width, height), format);

    // Either size can be the larger: for `PIXEL_YUV_SUB4`, 8 × 8 gives 80 and 72 bytes, but 5 × 5
    // gives 31 and 33.
    const size_t capacity = std::max<size_t>(buffer->byteSize(), imageByteSize(format, width, height));
    // An area of 0 is no failure, so the handle is not empty.
    if (capacity == 0) return buffer;
    buffer->owned_ = makeAlignedArray<uint8_t>(capacity);
    if (!buffer->owned_) return {};
    buffer->data_ = buffer->owned_.get();

    const size_t planes = planeByteSize(format, width, height);
    if (source) std::memcpy(buffer->data_, source, planes);
    std::memset(buffer->data_ + planes, 0, capacity - planes);
    return buffer;
}

Ref<PixelBuffer> PixelBuffer::wrap(void* pixels, int width, int height, PixelFormat format) {
    if (!isValidImageSize(format, width, height)) return {};
    auto buffer = makeRef<PixelBuffer>(Size(width, height), format);
    buffer->data_ = static_cast<uint8_t*>(pixels);
    buffer->external_ = true;
    return buffer;
}

size_t PixelBuffer::byteSize() const {
    return static_cast<size_t>(int64_t{size_.width} * size_.height * bitsPerPixel(format_) / 8);
}

void PixelBuffer::setExternalData(void* pixels) {
    // Going on would free owned memory that `data_` must keep pointing at.
    if (pixels == data_) return;
    owned_.reset();
    data_ = static_cast<uint8_t*>(pixels);
    external_ = true;
}

}  // namespace kelm
