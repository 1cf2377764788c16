#pragma once

#include <cstdint>

#include "core/Saturate.h"
#include "image/Image.h"

// Each function fills `destination`, which has its size and format already, from a different image `source`. False
// means that either lacks pixels, that their sizes or formats do not suit each other, or what the function states.
// The chroma of `PIXEL_YUV_SUB4` is carried along by the pyramid, resize, crop and pad when both images have it.

namespace kelm::core {

/// An image with uninitialised pixels, or an empty handle as from `Image::create`.
[[nodiscard]] ImagePtr newImage(Size size, PixelFormat format);

/// Each side halved, rounded down.
[[nodiscard]] constexpr Size pyramidLevelSize(Size source) {
    return {source.width / 2, source.height / 2};
}

/// Each side doubled `steps` times, at most 31.
[[nodiscard]] constexpr Size enlargedLevelSize(Size source, int steps) {
    return {saturateCast<int>(int64_t{source.width} << steps), saturateCast<int>(int64_t{source.height} << steps)};
}

[[nodiscard]] constexpr Size integralSize(Size source, int border) {
    const int64_t margin = border < 0 ? 0 : 2 * int64_t{border} + 1;
    return {saturateCast<int>(source.width + margin), saturateCast<int>(source.height + margin)};
}

/// Resizes neither enlarge a side nor make it vanish.
[[nodiscard]] constexpr bool canReduce(Size source, Size target) {
    return target.width > 0 && target.height > 0 && target.width <= source.width && target.height <= source.height;
}

[[nodiscard]] constexpr bool canCrop(Size source, const Rect& rect) {
    return rect.isValid() && rect.x0 >= 0 && rect.y0 >= 0 && rect.x1 <= source.width && rect.y1 <= source.height;
}

/// Truncating 2 × 2 means, into an image of `pyramidLevelSize`.
[[nodiscard]] bool buildPyramidLevel(const Image& source, Image& destination);

/// The same with edge-preserving means for the luminance.
[[nodiscard]] bool buildBilateralPyramidLevel(const Image& source, Image& destination);

/// Every pixel repeated 2 × 2 times.
[[nodiscard]] bool buildUpsampledLevel(const Image& source, Image& destination);

/// Bilinear reduction from the smallest level of the source's pyramid that is still large enough.
[[nodiscard]] bool resizeLuminance(const Image& source, Image& destination);

/// The sizes and contents of these are described with their getters in `Image`.
[[nodiscard]] bool buildIntegral(const Image& source, Image& destination, int border);
[[nodiscard]] bool buildLineSums(const Image& source, Image& destination, float angle);
[[nodiscard]] bool buildLoGSharpened(const Image& source, Image& destination, float sigma);
[[nodiscard]] bool gaussianBlur(const Image& source, Image& destination, float sigma);
[[nodiscard]] bool buildGradient(const Image& source, Image& destination);
[[nodiscard]] bool meanNormalise(const Image& source, Image& destination);
[[nodiscard]] bool buildCanny(const Image& source, Image& destination, uint32_t low, uint32_t high);

/// `rect` must have the destination's size.
[[nodiscard]] bool cropImage(const Image& source, Image& destination, const Rect& rect);

/// The source in the middle, between borders of 0. False if it is larger on either side.
[[nodiscard]] bool padImageCentred(const Image& source, Image& destination);

/// Reduces without distortion. False for modes other than `FillAndCrop` and `FitAndPad`, and if a side would grow.
[[nodiscard]] bool resizeImage(const Image& source, Image& destination, ResizeMode mode);

/// Whether an image in format `to` can read the buffer of one in format `from` as it is.
[[nodiscard]] constexpr bool canSharePixels(PixelFormat from, PixelFormat to) {
    return from == to || (to == PIXEL_GRAY8 && hasLuminanceView(from));
}

/// Shares the source's buffer where `canSharePixels`, and otherwise is `convertImage`.
[[nodiscard]] bool convertOrShare(const Image& source, Image& destination);

/// `convertPixels` and `convertPixelsReduced` as builders.
[[nodiscard]] bool convertImage(const Image& source, Image& destination);
[[nodiscard]] bool convertImageReduced(const Image& source, ImagePtr& destination);

}  // namespace kelm::core
