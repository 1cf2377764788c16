/*
 * Shrinks an image and changes its format in two stages. If both sides shrink at least by half,
 * whole blocks of source pixels are first averaged into an RGB888 image. That image, or else the
 * source itself, is converted to the target format and resampled to the exact size. The public
 * functions check the formats and choose the layout with which `reduce` reads the source.
 */
#include <algorithm>
#include <bit>

#include "image/Image.h"
#include "image/convert/ConvertPixels.h"
#include "image/convert/PackedLayouts.h"
#include "image/filters/PlaneOperations.h"
#include "image/filters/Resample.h"

namespace kelm::core {
namespace {

/// The largest power of two by which `source` can be divided without becoming smaller than `target`; at least 1.
int blockSideFor(Size source, Size target) {
    // The tighter direction decides: from 1000 × 900 to 200 × 100 the quotients are 5 and 9, so
    // the side is 4 and the coarse image 250 × 225. Neither side of the target may be zero.
    const int ratio = std::min(source.width / target.width, source.height / target.height);
    return static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(ratio, 1))));
}

/// An RGB888 image of the mean colours of the whole `side` × `side` blocks.
template <typename From>
ImagePtr blockMeans(const Image& source, int side) {
    ImagePtr means = Image::create(nullptr, source.width() / side, source.height() / side, PIXEL_RGB888);
    if (!means) return {};

    const size_t rowLength = source.width();
    uint8_t* pixel = means->getWritableData();
    for (int y = 0; y < means->height(); ++y) {
        for (int x = 0; x < means->width(); ++x, pixel += layout::RGB888::kBytes) {
            // Block (x, y) starts at row y · side and column x · side. With rows of 100 pixels,
            // side 4, x = 2 and y = 3, that is pixel (300 + 2) · 4 = 1208, or row 12, column 8.
            const uint8_t* block = source.data() + (y * rowLength + x) * side * From::kBytes;
            layout::RGB888::store(pixel, layout::blockMean<From>(block, rowLength, side, side));
        }
    }
    return means;
}

/// `source` in the format of `destination`, and as near to its size as block means come.
template <typename From>
ImagePtr coarseCopy(const Image& source, const Image& destination) {
    const int side = blockSideFor(source.size(), destination.size());
    if (side == 1) return source.convertTo(destination.format());
    const ImagePtr means = blockMeans<From>(source, side);
    return means ? means->convertTo(destination.format()) : ImagePtr();
}

/// `destination` is GRAY8 or NV21.
template <typename From>
bool reduce(const Image& source, Image& destination) {
    if (source.bytes().empty() || destination.bytes().empty()) return false;
    if (source.size() == destination.size()) return convertPixels(source, destination);

    const ImagePtr coarse = coarseCopy<From>(source, destination);
    if (!coarse) return false;
    // Asked for only once the coarse copy exists, so a failure up to there leaves the
    // destination's pixels as they were.
    const std::span<uint8_t> pixels = destination.writableElements<uint8_t>();
    if (pixels.empty()) return false;

    if (destination.format() == PIXEL_NV21) {
        resampleNV21(coarse->bytes(), coarse->size(), pixels, destination.size());
    } else {
        resampleU8(planeOver(coarse->bytes(), coarse->size()), pixels, destination.size());
    }
    return true;
}

}  // namespace

bool reduceRGBAToGray(const Image& source, Image& destination) {
    return source.format() == PIXEL_RGBA8888 && destination.format() == PIXEL_GRAY8 &&
           reduce<layout::RGBA8888>(source, destination);
}

bool reduceRGB565ToGray(const Image& source, Image& destination) {
    return source.format() == PIXEL_RGB565 && destination.format() == PIXEL_GRAY8 &&
           reduce<layout::RGB565>(source, destination);
}

bool reduceRGB565ToNV21(const Image& source, ImagePtr& destination) {
    if (source.format() != PIXEL_RGB565 || !destination || destination->format() != PIXEL_NV21) return false;

    const Size even(destination->width() & ~1, destination->height() & ~1);
    const bool keepsSize = destination->size() == even || destination->size() == source.size();
    // When the size is kept, `target` is the caller's own image and is written in place. Otherwise
    // the caller keeps the old image until the new one is complete.
    const ImagePtr target = keepsSize ? destination : Image::create(nullptr, even.width, even.height, PIXEL_NV21);
    if (!target || !reduce<layout::RGB565>(source, *target)) return false;
    destination = target;
    return true;
}

bool convertPixelsReduced(const Image& source, ImagePtr& destination) {
    if (!destination) return false;
    if (destination->format() == PIXEL_NV21) return reduceRGB565ToNV21(source, destination);
    if (source.format() == PIXEL_RGB565) return reduceRGB565ToGray(source, *destination);
    // The format tests in the callee turn down the pairs that have no branch here.
    return reduceRGBAToGray(source, *destination);
}

}  // namespace kelm::core
