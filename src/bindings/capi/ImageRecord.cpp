/*
 * Allocates and fills `kelm_image` records, and presents them as the views that measuring and
 * converting need. Replacement blocks are allocated before the old ones are freed, so a failure
 * leaves the record whole. The views borrow the record's bytes and must not outlive its buffer.
 */
#include "bindings/capi/ImageRecord.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Saturate.h"

namespace kelm {
namespace {

std::span<const uint8_t> bufferOf(const kelm_image& image) {
    // A null pointer gives an empty span, whatever the capacity says.
    return {image.data, image.data ? image.capacity : 0};
}

}  // namespace

ImageRecordPtr makeImageRecord() {
    return ImageRecordPtr(static_cast<kelm_image*>(std::calloc(1, sizeof(kelm_image))));
}

bool reserveData(kelm_image& image, uint32_t size) {
    if (size <= image.capacity) return true;

    auto* data = static_cast<uint8_t*>(std::malloc(size));
    if (!data) return false;
    std::free(std::exchange(image.data, data));
    image.capacity = size;
    return true;
}

void setDescription(kelm_image& image, const char* text) {
    // Copied before the old description is freed, so `text` may be that description itself.
    char* copy = text ? strdup(text) : nullptr;
    if (text && !copy) return;
    std::free(std::exchange(image.description, copy));
}

std::optional<std::span<const uint8_t>> pixelsOf(const kelm_image& image) {
    const uint64_t size = imageByteSize(pixelFormatOf(image.format), image.width, image.height);
    if (size > bufferOf(image).size()) return std::nullopt;
    // Spare capacity is cut off: a 4 by 2 grey image in a buffer of 10 bytes gives the first 8.
    return bufferOf(image).first(size);
}

StillImage stillImageOf(const kelm_image& image) {
    return {bufferOf(image), saturateCast<int>(image.width), saturateCast<int>(image.height),
            pixelFormatOf(image.format)};
}

kelm_image borrowedImage(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, uint32_t formatIndex) {
    return {.width = width,
            .height = height,
            .data = const_cast<uint8_t*>(pixels.data()),
            .capacity = saturateCast<uint32_t>(pixels.size()),
            .format = formatIndex,
            .description = nullptr};
}

}  // namespace kelm
