/*
 * Maps the C API's format indices to `PixelFormat` flags and back, and converts records in place.
 * A conversion wraps the record's bytes, makes the converted image and copies it back unless it
 * already lies in the record's buffer. The format is changed last, so a failed conversion leaves
 * the record as it was.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "bindings/Guarded.h"
#include "bindings/capi/ImageRecord.h"
#include "core/Saturate.h"
#include "image/Image.h"
#include "kelm/image.h"

using namespace kelm;

namespace {

// The position is the C API's index, so the order must not change. Index 3 has no format: looking
// up `PIXEL_NONE` gives 3, while a flag that is not listed gives `KELM_FORMAT_UNKNOWN`.
constexpr std::array<PixelFormat, KELM_FORMAT_UNKNOWN> kFormatOfIndex = {
    PIXEL_RGBA8888, PIXEL_BGRA8888, PIXEL_RGB888, PIXEL_NONE, PIXEL_RGB565,  PIXEL_GRADIENT_S16, PIXEL_GRAY8,
    PIXEL_YUYV,     PIXEL_YUV_SUB4, PIXEL_I420,   PIXEL_NV21, PIXEL_YUV422P, PIXEL_ARGB8888};

/// Empty if the record lacks pixels or the pair has no conversion. Grey from a luminance format is a view of the
/// record's own bytes; no other result refers to them.
ImagePtr convertedPixels(const kelm_image& image, PixelFormat target) {
    const PixelFormat source = pixelFormatOf(image.format);
    // `Image::wrap` is given no length, so the record must be known to hold enough bytes before it
    // is called.
    if (source == PIXEL_NONE || target == PIXEL_NONE || !image.data || !pixelsOf(image)) return {};

    const ImagePtr wrapped =
        Image::wrap(image.data, saturateCast<int>(image.width), saturateCast<int>(image.height), source);
    return wrapped ? wrapped->convertTo(target) : ImagePtr();
}

bool convert(kelm_image& image, uint32_t format) {
    if (image.format == format) return true;

    const ImagePtr converted = convertedPixels(image, pixelFormatOf(format));
    if (!converted) return false;

    // A view already starts where the record's pixels do, so only the format has to change.
    if (converted->data() != image.data) {
        const uint32_t size = kelm_image_byte_size(format, image.width, image.height);
        // This may free the bytes that were wrapped. The converted image has its own by now, so it
        // can still be copied.
        if (!reserveData(image, size)) return false;

        // With an odd side the planes take fewer bytes than callers are given.
        const std::span<const uint8_t> planes = converted->bytes();
        std::fill(std::copy(planes.begin(), planes.end(), image.data), image.data + size, 0);
    }
    image.format = format;
    return true;
}

}  // namespace

void kelm_image_release(kelm_image* image) {
    if (!image) return;
    std::free(image->data);
    std::free(image->description);
    std::free(image);
}

uint32_t kelm_image_byte_size(uint32_t format, uint32_t width, uint32_t height) {
    const uint64_t size = imageByteSize(pixelFormatOf(format), width, height);
    // A size that does not fit 32 bits is reported as 0 instead of being cut to its low bits.
    return std::in_range<uint32_t>(size) ? static_cast<uint32_t>(size) : 0;
}

int32_t kelm_image_convert(kelm_image* image, uint32_t format) {
    return image && guarded(false, [&] { return convert(*image, format); }) ? 1 : 0;
}

uint32_t kelm_image_format_flag(uint32_t format) {
    return format < kFormatOfIndex.size() ? kFormatOfIndex[format] : PIXEL_NONE;
}

uint32_t kelm_image_format_index(uint32_t flag) {
    const auto found = std::find(kFormatOfIndex.begin(), kFormatOfIndex.end(), flag);
    return static_cast<uint32_t>(found - kFormatOfIndex.begin());
}
