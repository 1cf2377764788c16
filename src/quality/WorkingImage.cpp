/*
 * Makes the grey working copy of an image in three steps: it derives both sides from the source's
 * shape, picks source pixels through one index table for each axis, and turns the result grey
 * where needed. Colour is converted after sampling, so the conversion handles about 150000 pixels
 * however large the source is.
 */
#include "quality/WorkingImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Saturate.h"

namespace kelm {
namespace {

// The two sides keep the ratio of the source and multiply to about 150000. A 4000 by 3000 image
// gives √200000 ≈ 447 and √112500 ≈ 335. The product is formed in float because it would overflow
// an int for sides above 14316.
int workingSide(int side, int otherSide) {
    constexpr float kWorkingArea = 150000;
    return saturateCast<int>(std::sqrt(static_cast<float>(side) * kWorkingArea / static_cast<float>(otherSide)));
}

/// Two halvings must leave a pixel, and features have 16-bit positions.
bool isUsableSide(int side) {
    return side >= 4 && side <= std::numeric_limits<int16_t>::max();
}

/// For each of `count` positions along a side, the pixel that it takes of the `sourceCount` there.
std::vector<uint32_t> sourceIndices(int count, int sourceCount) {
    const float step = static_cast<float>(sourceCount) / static_cast<float>(count);
    std::vector<uint32_t> indices(count);
    for (int i = 0; i < count; ++i) {
        // Ten source pixels for four positions give a step of 2.5 and the indices 0, 2, 5 and 7.
        // The minimum keeps a rounded-up product inside the source.
        indices[i] = std::min(static_cast<int>(static_cast<float>(i) * step), sourceCount - 1);
    }
    return indices;
}

template <size_t PixelBytes>
ImagePtr sampleNearest(const Image& source, Size size, PixelFormat format) {
    ImagePtr sample = Image::create(nullptr, size.width, size.height, format);
    if (!sample) return {};

    const std::vector<uint32_t> columns = sourceIndices(size.width, source.width());
    uint8_t* destination = sample->rawData();
    for (const size_t y : sourceIndices(size.height, source.height())) {
        // Source rows are addressed as if they follow each other without padding.
        const uint8_t* row = source.data() + y * static_cast<size_t>(source.width()) * PixelBytes;
        for (const size_t x : columns) {
            std::memcpy(destination, row + x * PixelBytes, PixelBytes);
            destination += PixelBytes;
        }
    }
    return sample;
}

}  // namespace

ImagePtr sampleWorkingImage(const Image& image) {
    if (image.bytes().empty()) return {};
    const Size size(workingSide(image.width(), image.height()), workingSide(image.height(), image.width()));
    if (!isUsableSide(size.width) || !isUsableSide(size.height)) return {};

    if (hasLuminanceView(image.format())) return sampleNearest<1>(image, size, PIXEL_GRAY8);
    if (!isFourByteColour(image.format())) return {};
    const ImagePtr colour = sampleNearest<4>(image, size, image.format());
    return colour ? colour->convertTo(PIXEL_GRAY8) : nullptr;
}

}  // namespace kelm
