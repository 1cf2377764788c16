// Image records and conversions. A byte picks the format and the next bytes the size, then a byte how much of the
// record's memory is missing and three the formats to convert it to in turn; the rest, repeated, are the pixels.
// Through the C API a conversion must either leave the record as it was or give the new format in enough memory. The
// image module then converts the same pixels to every format, and its reduced conversions to a smaller size.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "image/Image.h"
#include "kelm/image.h"

namespace kelm::fuzz {
namespace {

constexpr PixelFormat kFormats[] = {PIXEL_NONE,   PIXEL_RGBA8888,     PIXEL_BGRA8888, PIXEL_RGB888,   PIXEL_BGR888,
                                    PIXEL_RGB565, PIXEL_GRADIENT_S16, PIXEL_GRAY8,    PIXEL_YUYV,     PIXEL_YUV_SUB4,
                                    PIXEL_I420,   PIXEL_NV21,         PIXEL_YUV422P,  PIXEL_ARGB8888, PIXEL_LAB888};

/// Mostly small sides, and now and then a long, thin image like the frames of some cameras.
Size sizeFrom(FuzzInput& input) {
    if (!input.flag()) return {input.between(0, 80), input.between(0, 80)};
    const int thin = input.between(0, 8);
    const int tall = input.between(0, 2600);
    return input.flag() ? Size(tall, thin) : Size(thin, tall);
}

/// `pattern` over and over, or zeros without one.
std::vector<uint8_t> pixelsFrom(std::span<const uint8_t> pattern, size_t count) {
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; !pattern.empty() && i < count; ++i) pixels[i] = pattern[i % pattern.size()];
    return pixels;
}

/// A record of its own in memory from `malloc`, as `kelm_image_convert` asks.
struct OwnedRecord {
    OwnedRecord(uint32_t format, Size size, std::span<const uint8_t> pixels) {
        record.width = static_cast<uint32_t>(size.width);
        record.height = static_cast<uint32_t>(size.height);
        record.format = format;
        record.capacity = static_cast<uint32_t>(pixels.size());
        record.data = static_cast<uint8_t*>(std::malloc(std::max<size_t>(pixels.size(), 1)));
        if (record.data && !pixels.empty()) std::memcpy(record.data, pixels.data(), pixels.size());
    }
    ~OwnedRecord() { std::free(record.data); }
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;

    kelm_image record{};
};

void convertRecord(kelm_image& record, uint32_t format) {
    const kelm_image before = record;
    if (kelm_image_convert(&record, format) == 0) {
        return require(
            record.format == before.format && record.data == before.data && record.capacity == before.capacity,
            "a record that fails to convert is unchanged");
    }
    require(record.format == format, "a converted record has the format asked for");
    // A record that has the format already is taken as it is.
    if (before.format == format) return;
    require(record.capacity >= kelm_image_byte_size(format, record.width, record.height),
            "a converted record has the memory of its format");
    touch(std::span(record.data, kelm_image_byte_size(format, record.width, record.height)));
}

void convertThroughCAPI(FuzzInput& input, uint32_t format, Size size, std::span<const uint8_t> pattern) {
    const uint32_t needed =
        kelm_image_byte_size(format, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
    const uint32_t missing = std::min<uint32_t>(needed, input.flag() ? input.between(0, 16) : 0);
    OwnedRecord owned(format, size, pixelsFrom(pattern, needed - missing));
    if (!owned.record.data) return;

    for (int step = 0; step < 3; ++step) convertRecord(owned.record, input.between(0, KELM_FORMAT_UNKNOWN));
}

void checkConverted(const ImagePtr& converted, PixelFormat format, Size size) {
    if (!converted) return;
    require(converted->format() == format && converted->size() == size, "a conversion keeps the size");
    touch(converted->bytes());
}

void convertThroughImages(FuzzInput& input, PixelFormat format, Size size, std::span<const uint8_t> pattern) {
    const std::vector<uint8_t> pixels = pixelsFrom(pattern, imageByteSize(format, size.width, size.height));
    const ImagePtr image = Image::create(pixels.data(), size.width, size.height, format);
    if (!image) return;

    for (const PixelFormat target : kFormats) checkConverted(image->convertTo(target), target, size);

    const Size reduced(input.between(0, size.width), input.between(0, size.height));
    const PixelFormat target = input.oneOf(kFormats);
    const ImagePtr converted = image->convertResized(target, reduced.width, reduced.height);
    // NV21 loses an odd last column or row unless the size stays.
    const bool evened = target == PIXEL_NV21 && reduced != size;
    checkConverted(converted, target, evened ? Size(reduced.width & ~1, reduced.height & ~1) : reduced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const PixelFormat format = input.oneOf(kFormats);
    const Size imageSize = sizeFrom(input);
    const std::span<const uint8_t> choiceBytes = input.bytes(8);
    FuzzInput choices(choiceBytes.data(), choiceBytes.size());
    const std::span<const uint8_t> pattern = input.rest();

    convertThroughCAPI(choices, kelm_image_format_index(format), imageSize, pattern);
    convertThroughImages(choices, format, imageSize, pattern);
    return 0;
}

}  // namespace kelm::fuzz
