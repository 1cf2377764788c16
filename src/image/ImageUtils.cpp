/*
 * Measures how far two images differ, and flips or mirrors images in place. Both differences take
 * their byte count from `comparableBytes` and scale their sum through `normalisedRms`. The flips
 * check format and size before they call `getWritableData`, since that call marks derived images
 * stale and may copy the pixels. They then swap whole rows or pixel pairs within that memory.
 */
#include "image/ImageUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "image/Image.h"
#include "math/Correlation.h"

namespace kelm {
namespace core {
namespace {

constexpr float kUndefinedDifference = std::numeric_limits<float>::quiet_NaN();

/// The number of bytes that a difference is taken over; 0 if there is none.
size_t comparableBytes(const Image& a, const Image& b) {
    // Only the number of bytes matters, not the shape: a 4 × 4 image can be compared with a 2 × 8
    // one.
    const size_t count = a.pixelRange().size();
    return b.bytes().size() >= count ? count : 0;
}

float normalisedRms(float sumOfSquares, size_t count) {
    return std::sqrt(sumOfSquares / static_cast<float>(count)) / 255.0f;
}

/// Returns the end of the plane.
uint8_t* reverseRows(uint8_t* plane, size_t rowBytes, size_t rows) {
    // Of 5 rows, 0 swaps with 4 and 1 with 3, while row 2 stays.
    for (size_t y = 0; y < rows / 2; ++y) {
        uint8_t* row = plane + y * rowBytes;
        std::swap_ranges(row, row + rowBytes, plane + (rows - 1 - y) * rowBytes);
    }
    return plane + rows * rowBytes;
}

/// Reverses `count` groups (Y0, U, Y1, V), and the two pixels within each.
void mirrorPixelPairs(uint8_t* row, size_t count) {
    constexpr size_t kPairBytes = 4;
    for (size_t i = 0; i < count / 2; ++i) {
        uint8_t* pair = row + i * kPairBytes;
        std::swap_ranges(pair, pair + kPairBytes, row + (count - 1 - i) * kPairBytes);
    }
    // Moving whole groups keeps Y0 before Y1, so these two still change places while U and V stay:
    // (1, u, 2, v) becomes (2, u, 1, v). With an odd count the middle group needs this too.
    for (size_t i = 0; i < count; ++i) std::swap(row[i * kPairBytes], row[i * kPairBytes + 2]);
}

}  // namespace

float rmsDifference(const Image& a, const Image& b) {
    const size_t count = comparableBytes(a, b);
    if (count == 0) return kUndefinedDifference;
    return normalisedRms(static_cast<float>(sumSquaredDifferencesU8(a.pixelRange(), b.bytes().first(count))), count);
}

float rmsDifferenceZeroMean(const Image& a, const Image& b) {
    const size_t count = comparableBytes(a, b);
    if (count == 0) return kUndefinedDifference;

    const uint8_t* first = a.data();
    const uint8_t* second = b.data();
    int64_t sum = 0;
    // The sum has 64 bits because differences of 255 outgrow 32 after some 8.4 million pixels.
    for (size_t i = 0; i < count; ++i) sum += second[i] - first[i];
    const float mean = static_cast<float>(sum) / static_cast<float>(count);

    float sumOfSquares = 0;
    for (size_t i = 0; i < count; ++i) {
        const float deviation = static_cast<float>(second[i] - first[i]) - mean;
        sumOfSquares = std::fma(deviation, deviation, sumOfSquares);
    }
    return normalisedRms(sumOfSquares, count);
}

bool flipVertical32(Image& image) {
    if (bitsPerPixel(image.format()) != 32 || image.height() < 2) return false;
    uint8_t* pixels = image.getWritableData();
    if (!pixels) return false;

    reverseRows(pixels, size_t{4} * image.width(), image.height());
    return true;
}

bool mirrorYUYV(Image& image) {
    if (image.format() != PIXEL_YUYV) return false;
    // Nothing needs mirroring here, and the null that `getWritableData` can give for an area of 0
    // would look like a failure.
    if (image.width() == 0 || image.height() == 0) return true;
    uint8_t* pixels = image.getWritableData();
    if (!pixels) return false;

    const size_t width = image.width();
    for (int y = 0; y < image.height(); ++y) mirrorPixelPairs(pixels + 2 * width * y, width / 2);
    return true;
}

bool flipPlanar420(Image& image) {
    const size_t width = image.width();
    const size_t height = image.height();
    if (image.format() != PIXEL_I420 || image.bytes().empty() || width % 2 != 0 || height % 2 != 0) return false;
    uint8_t* luminance = image.getWritableData();
    if (!luminance) return false;

    // Each call returns the start of the next plane: at 4 × 4, U begins at byte 16 and V at byte
    // 20.
    uint8_t* uPlane = reverseRows(luminance, width, height);
    uint8_t* vPlane = reverseRows(uPlane, width / 2, height / 2);
    reverseRows(vPlane, width / 2, height / 2);
    return true;
}

}  // namespace core

bool Image::flipVertical() {
    return core::flipVertical32(*this);
}

bool Image::mirrorYUYV() {
    return core::mirrorYUYV(*this);
}

}  // namespace kelm
