/*
 * Checks how the C API sizes, numbers and converts image records. The helpers build heap records
 * whose buffers are exactly as large as their capacity says, filled with repeatable noise, and the
 * owning pointer releases them at the end of a test. `kelm_image_convert` rewrites a record in
 * place, so a test copies the bytes or takes a `Snapshot` first and compares afterwards. The pair
 * test runs a grid of formats and small sizes against a table of permitted conversions; the last
 * test covers records whose fields do not match their pixels.
 */
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/CApi.h"
#include "support/Images.h"

namespace kelm {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAreArray;

/// A record that owns a copy of `bytes` in a buffer of exactly their size, as `kelm_image_release` frees it.
ImageRecord recordWith(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, uint32_t format) {
    // `calloc` leaves the fields that are not set below at zero, so `description` is null when the
    // record is released. Record and pixels are two separate C allocations, not `new`, because a
    // conversion may replace the buffer and the release function frees both.
    ImageRecord image(static_cast<kelm_image*>(std::calloc(1, sizeof(kelm_image))));
    image->width = width;
    image->height = height;
    image->format = format;
    image->capacity = static_cast<uint32_t>(bytes.size());
    // At least one byte is requested because `malloc(0)` may return null. A format that takes no
    // bytes thus still has a non-null `data` beside a capacity of 0.
    image->data = static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes.size(), 1)));
    std::copy(bytes.begin(), bytes.end(), image->data);
    return image;
}

/// Noise in every byte that an image of that format and size takes.
ImageRecord noiseRecord(uint32_t width, uint32_t height, uint32_t format, uint32_t seed = 1) {
    // A format or size that the library gives 0 bytes yields an empty buffer here rather than an
    // error.
    return recordWith(noiseBytes(kelm_image_byte_size(format, width, height), seed), width, height, format);
}

// Copies the whole capacity, which may exceed what the current format needs once a conversion has
// kept a larger buffer. `data` must not be null unless the capacity is 0.
std::vector<uint8_t> bytesOf(const kelm_image& image) {
    return {image.data, image.data + image.capacity};
}

/// All fields, and the bytes of the buffer.
struct Snapshot {
    uint32_t width, height, capacity, format;
    const uint8_t* data;
    std::vector<uint8_t> bytes;

    // A null `data` is recorded as no bytes, because such a record may still claim a capacity, and
    // reading that many bytes from null would crash.
    explicit Snapshot(const kelm_image& image)
        : width(image.width),
          height(image.height),
          capacity(image.capacity),
          format(image.format),
          data(image.data),
          bytes(image.data ? bytesOf(image) : std::vector<uint8_t>()) {}

    // The buffer's address is compared too, so moving identical pixels to another allocation
    // counts as a change.
    bool operator==(const Snapshot&) const = default;
};

// Products are listed with their rounding and overflow edges. `KELM_FORMAT_YUV_SUB4` rounds each
// side up to a multiple of four: 5 x 5 takes 25 + 2 * (2 * 2) = 33 bytes, and 1 x 1 takes 1 + 2 =
// 3. I420 and NV21 round 1.5 bytes a pixel up, so 3 x 3 takes 14. Grey at 65536 x 65535 is the
// largest listed size that fits in 32 bits, while RGBA at 32768 x 32768 needs exactly 2^32 bytes
// and gives 0.
TEST(ImageRecordApi, ByteSizesFollowTheFormatTable) {
    const struct {
        uint32_t format, width, height, bytes;
    } kCases[] = {
        {KELM_FORMAT_RGBA, 640, 480, 1228800},
        {KELM_FORMAT_BGRA, 3, 5, 60},
        {KELM_FORMAT_RGB, 3, 5, 45},
        {KELM_FORMAT_NONE, 640, 480, 0},
        {KELM_FORMAT_RGB565, 3, 5, 30},
        {KELM_FORMAT_GRADIENT, 3, 5, 60},
        {KELM_FORMAT_GRAY8, 3, 5, 15},
        {KELM_FORMAT_YUYV, 3, 5, 30},
        {KELM_FORMAT_YUV_SUB4, 5, 5, 33},
        {KELM_FORMAT_YUV_SUB4, 640, 480, 345600},
        {KELM_FORMAT_YUV_SUB4, 1, 1, 3},
        {KELM_FORMAT_I420, 3, 3, 14},
        {KELM_FORMAT_NV21, 3, 3, 14},
        {KELM_FORMAT_NV21, 640, 480, 460800},
        {KELM_FORMAT_YUV422P, 3, 5, 30},
        {KELM_FORMAT_ARGB, 3, 5, 60},
        {KELM_FORMAT_UNKNOWN, 640, 480, 0},
        {1000, 640, 480, 0},
        {KELM_FORMAT_RGBA, 0, 480, 0},
        {KELM_FORMAT_GRAY8, 65536, 65535, 4294901760},
        // No longer fits in 32 bits.
        {KELM_FORMAT_RGBA, 32768, 32768, 0},
        {KELM_FORMAT_GRAY8, 65536, 65536, 0},
        {KELM_FORMAT_NV21, 65536, 65535, 0},
        {KELM_FORMAT_YUV_SUB4, 65536, 65535, 0},
        {KELM_FORMAT_RGBA, UINT32_MAX, UINT32_MAX, 0},
        {KELM_FORMAT_I420, UINT32_MAX, UINT32_MAX, 0},
    };
    for (const auto& [format, width, height, bytes] : kCases) {
        EXPECT_EQ(kelm_image_byte_size(format, width, height), bytes) << format << ": " << width << " x " << height;
    }
}

TEST(ImageRecordApi, FormatIndicesMapToTheLibrarysCodesAndBack) {
    // The code is 1 shifted left by the index, as 4096 for index 12, except that index 3 has code
    // 0. Code 8 therefore belongs to no format and is among the unknown codes below. An index past
    // 12 also gives 0, so a flag of 0 alone does not tell index 3 from a bad index.
    const uint32_t kCodes[] = {1, 2, 4, 0, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};
    for (uint32_t index = 0; index < 13; ++index) {
        EXPECT_EQ(kelm_image_format_flag(index), kCodes[index]) << index;
        EXPECT_EQ(kelm_image_format_index(kCodes[index]), index) << index;
    }
    for (const uint32_t index : {13u, 14u, UINT32_MAX}) EXPECT_EQ(kelm_image_format_flag(index), 0u) << index;
    for (const uint32_t code : {8u, 3u, 8192u, UINT32_MAX}) {
        EXPECT_EQ(kelm_image_format_index(code), uint32_t{KELM_FORMAT_UNKNOWN}) << code;
    }
}

TEST(ImageRecordApi, ConvertsRgbaToArgbAndBackExactly) {
    const ImageRecord image = noiseRecord(7, 5, KELM_FORMAT_RGBA);
    const std::vector<uint8_t> rgba = bytesOf(*image);
    ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_ARGB), 1);
    EXPECT_EQ(image->format, uint32_t{KELM_FORMAT_ARGB});
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Alpha moves from the last byte to the first: (10, 20, 30, 40) becomes (40, 10, 20, 30).
        const uint8_t argb[] = {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]};
        ASSERT_THAT(std::vector(image->data + i, image->data + i + 4), ElementsAreArray(argb)) << "pixel " << i / 4;
    }
    ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_RGBA), 1);
    EXPECT_EQ(bytesOf(*image), rgba);
}

TEST(ImageRecordApi, GreyOfALuminanceFormatIsItsFirstPlaneInTheSameBuffer) {
    for (const uint32_t format : {KELM_FORMAT_NV21, KELM_FORMAT_I420, KELM_FORMAT_YUV_SUB4, KELM_FORMAT_YUV422P}) {
        SCOPED_TRACE(format);
        const ImageRecord image = noiseRecord(6, 4, format);
        const std::vector<uint8_t> before = bytesOf(*image);
        const uint8_t* const buffer = image->data;
        ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_GRAY8), 1);
        EXPECT_EQ(image->format, uint32_t{KELM_FORMAT_GRAY8});
        EXPECT_EQ(image->data, buffer);
        // 6 x 4 has 24 luminance samples. What follows them in the buffer is left open.
        EXPECT_EQ(std::vector(image->data, image->data + 24), std::vector(before.begin(), before.begin() + 24));
    }
}

TEST(ImageRecordApi, ConversionGrowsTheBufferOnlyWhenItMust) {
    const ImageRecord image = recordWith(noiseBytes(16), 4, 4, KELM_FORMAT_GRAY8);
    const std::vector<uint8_t> grey = bytesOf(*image);

    ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_GRAY8), 1);
    EXPECT_EQ(bytesOf(*image), grey) << "the same format changes nothing";

    ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_RGBA), 1);
    // 16 grey pixels need 64 bytes as RGBA, more than the 16 at hand, so this step has to enlarge
    // the buffer.
    EXPECT_EQ(image->capacity, 64u);
    EXPECT_EQ(image->format, uint32_t{KELM_FORMAT_RGBA});
    for (size_t i = 0; i < 16; ++i) {
        ASSERT_THAT(std::vector(image->data + 4 * i, image->data + 4 * i + 4),
                    ElementsAreArray({grey[i], grey[i], grey[i], uint8_t{255}}))
            << i;
    }

    const uint8_t* const buffer = image->data;
    ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_GRAY8), 1);
    EXPECT_EQ(image->capacity, 64u) << "a smaller result keeps the buffer";
    EXPECT_EQ(image->data, buffer);
    EXPECT_EQ(std::vector(image->data, image->data + 16), grey);
}

TEST(ImageRecordApi, ConversionZeroesTheBytesThatOddSidesLeaveWithoutChroma) {
    // 3 × 3 NV21 has 9 + 2 samples of chroma, but callers are given 14 bytes.
    const ImageRecord image = noiseRecord(3, 3, KELM_FORMAT_RGBA);
    std::fill(image->data + 14, image->data + image->capacity, 0xAB);
    ASSERT_EQ(kelm_image_convert(image.get(), KELM_FORMAT_NV21), 1);
    EXPECT_EQ(image->capacity, 36u);
    // Luminance fills bytes 0 to 8 and the single whole 2 x 2 block one chroma pair, bytes 9 and
    // 10. Bytes 11 to 13 belong to no sample, and without the zeroing they would still hold parts
    // of the RGBA noise.
    EXPECT_THAT(std::vector(image->data + 11, image->data + 14), Each(0));

    const ImageRecord i420 = noiseRecord(5, 3, KELM_FORMAT_RGBA);
    ASSERT_EQ(kelm_image_convert(i420.get(), KELM_FORMAT_I420), 1);
    // 5 x 3 has 15 luminance samples and two chroma planes of 2 x 1, which end at byte 19. The
    // size rounds 22.5 up to 23, so four bytes remain.
    EXPECT_THAT(std::vector(i420->data + 15 + 2 * 2, i420->data + 23), Each(0));
}

/// The pairs that kelm/image.h lists, from the format after `to`.
std::set<std::pair<uint32_t, uint32_t>> documentedConversions() {
    // Each row is a target followed by its sources, the reverse of the (from, to) pairs returned.
    // The relation is not symmetric: RGB converts to grey, but grey does not convert to RGB. A
    // format's conversion to itself is not listed, so callers must allow for it.
    const std::pair<uint32_t, std::vector<uint32_t>> kTable[] = {
        {KELM_FORMAT_RGBA,
         {KELM_FORMAT_BGRA, KELM_FORMAT_ARGB, KELM_FORMAT_RGB565, KELM_FORMAT_GRAY8, KELM_FORMAT_YUYV,
          KELM_FORMAT_YUV_SUB4, KELM_FORMAT_I420, KELM_FORMAT_NV21, KELM_FORMAT_YUV422P}},
        {KELM_FORMAT_BGRA, {KELM_FORMAT_GRAY8, KELM_FORMAT_YUYV, KELM_FORMAT_I420}},
        {KELM_FORMAT_ARGB, {KELM_FORMAT_RGBA}},
        {KELM_FORMAT_RGB565, {KELM_FORMAT_RGBA, KELM_FORMAT_YUYV}},
        {KELM_FORMAT_GRAY8,
         {KELM_FORMAT_RGBA, KELM_FORMAT_BGRA, KELM_FORMAT_ARGB, KELM_FORMAT_RGB, KELM_FORMAT_RGB565,
          KELM_FORMAT_YUV_SUB4, KELM_FORMAT_I420, KELM_FORMAT_NV21, KELM_FORMAT_YUV422P}},
        {KELM_FORMAT_YUV_SUB4, {KELM_FORMAT_RGBA, KELM_FORMAT_GRAY8, KELM_FORMAT_NV21}},
        {KELM_FORMAT_I420, {KELM_FORMAT_RGBA, KELM_FORMAT_ARGB, KELM_FORMAT_NV21}},
        {KELM_FORMAT_NV21,
         {KELM_FORMAT_RGBA, KELM_FORMAT_BGRA, KELM_FORMAT_ARGB, KELM_FORMAT_RGB, KELM_FORMAT_RGB565, KELM_FORMAT_YUYV,
          KELM_FORMAT_YUV_SUB4, KELM_FORMAT_I420, KELM_FORMAT_YUV422P}},
    };
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (const auto& [to, froms] : kTable) {
        for (const uint32_t from : froms) pairs.emplace(from, to);
    }
    return pairs;
}

/// On buffers of exactly the table's size, which the address sanitizer guards, every pair converts as documented or
/// changes nothing.
TEST(ImageRecordApi, ConvertsEveryDocumentedPairAtSmallSizesAndRefusesTheRest) {
    const std::set<std::pair<uint32_t, uint32_t>> documented = documentedConversions();
    // One even size, one with odd sides, and a single row and a single column, where halved chroma
    // sides round down to 0.
    for (const auto& [width, height] : {std::pair(4u, 4u), std::pair(5u, 5u), std::pair(3u, 1u), std::pair(1u, 3u)}) {
        for (uint32_t from = 0; from < 13; ++from) {
            for (uint32_t to = 0; to < 13; ++to) {
                SCOPED_TRACE(testing::Message() << from << " to " << to << " at " << width << " x " << height);
                const ImageRecord image = noiseRecord(width, height, from, 7 * from + to);
                const Snapshot before(*image);
                const bool converts = from == to || documented.contains({from, to});

                ASSERT_EQ(kelm_image_convert(image.get(), to), converts ? 1 : 0);
                // A refusal and a conversion to the same format return different values, but both
                // must leave fields, address and bytes as they were.
                if (!converts || from == to) {
                    EXPECT_TRUE(Snapshot(*image) == before);
                    continue;
                }
                EXPECT_EQ(image->format, to);
                EXPECT_EQ(image->width, width);
                EXPECT_EQ(image->height, height);
                // The capacity may be larger than needed, because a smaller result keeps its
                // buffer: RGBA at 4 x 4 turned grey needs 16 bytes of its 64.
                EXPECT_GE(image->capacity, kelm_image_byte_size(to, width, height));
            }
        }
    }
}

TEST(ImageRecordApi, ConversionRefusesRecordsThatLackTheirPixels) {
    ImageRecord shortBuffer = noiseRecord(4, 4, KELM_FORMAT_RGBA);
    // One byte less than the 64 that 4 x 4 RGBA takes.
    shortBuffer->capacity = 63;
    ImageRecord noData = noiseRecord(4, 4, KELM_FORMAT_RGBA);
    // The pointer is cleared as the buffer is freed, so that releasing the record does not free it
    // again. The capacity still says 64.
    std::free(std::exchange(noData->data, nullptr));
    ImageRecord huge = noiseRecord(4, 4, KELM_FORMAT_RGBA);
    // These sides need 2^32 bytes, which wraps to 0 in 32 bits. A check against a wrapped size
    // would accept the 64 bytes present.
    huge->width = huge->height = 32768;
    ImageRecord noFormat = noiseRecord(4, 4, KELM_FORMAT_RGBA);
    noFormat->format = 13;

    const std::pair<const char*, const ImageRecord*> kRecords[] = {
        {"short", &shortBuffer}, {"no data", &noData}, {"huge", &huge}, {"no format", &noFormat}};
    for (const auto& [name, image] : kRecords) {
        SCOPED_TRACE(name);
        const Snapshot before(**image);
        // RGBA is left out because converting a record to the format it already has succeeds even
        // without pixels, as the end of this test shows.
        for (const uint32_t to : {KELM_FORMAT_GRAY8, KELM_FORMAT_NV21, KELM_FORMAT_ARGB, KELM_FORMAT_NONE}) {
            EXPECT_EQ(kelm_image_convert(image->get(), to), 0) << to;
            EXPECT_TRUE(Snapshot(**image) == before) << to;
        }
    }
    EXPECT_EQ(kelm_image_convert(nullptr, KELM_FORMAT_GRAY8), 0);

    // An image without pixels may change its format, but never its buffer.
    for (const uint32_t to : {KELM_FORMAT_GRAY8, KELM_FORMAT_NV21, KELM_FORMAT_YUV_SUB4}) {
        // The result of the conversion is not checked here, just that the buffer's address and
        // contents survive.
        const ImageRecord empty = noiseRecord(4, 4, KELM_FORMAT_RGBA);
        empty->width = 0;
        const std::vector<uint8_t> bytes = bytesOf(*empty);
        const uint8_t* const buffer = empty->data;
        (void)kelm_image_convert(empty.get(), to);
        EXPECT_EQ(empty->data, buffer);
        EXPECT_EQ(bytesOf(*empty), bytes);
    }

    // Even without pixels, converting to the format it has succeeds.
    EXPECT_EQ(kelm_image_convert(noData.get(), KELM_FORMAT_RGBA), 1);
}

}  // namespace
}  // namespace kelm
