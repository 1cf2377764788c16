#pragma once

#include "core/Ref.h"

namespace kelm {

class Image;

namespace core {

/// Rewrites the pixels of `source` in the format of `destination`, through its `getWritableData`. The pairs are:
///
///     to         from
///     RGBA8888   BGRA8888  ARGB8888  RGB565  GRAY8  YUYV  YUV_SUB4  I420  NV21  YUV422P
///     BGRA8888   GRAY8  YUYV (with alpha 0)  I420
///     ARGB8888   RGBA8888
///     RGB565     RGBA8888  YUYV
///     GRAY8      RGBA8888  BGRA8888  ARGB8888  RGB888  RGB565  YUV_SUB4
///     YUV_SUB4   RGBA8888  GRAY8  NV21
///     I420       RGBA8888  ARGB8888  NV21
///     NV21       RGBA8888  BGRA8888  ARGB8888  RGB888  RGB565  YUYV  YUV_SUB4  I420  YUV422P
///     LAB888     RGBA8888  NV21
///
/// False, with nothing written, for any other pair (equal formats too), for sizes that differ, and for an image that
/// has an area but no pixels.
[[nodiscard]] bool convertPixels(const Image& source, Image& destination);

/// `convertPixels` for an NV21 destination and a source of `sourceBits` per pixel: 32 for RGBA8888, 24 for RGB888.
[[nodiscard]] bool convertRGBToNV21(const Image& source, Image& destination, int sourceBits);
[[nodiscard]] bool convertRGBA8888ToNV21(const Image& source, Image& destination);
[[nodiscard]] bool convertRGB888ToNV21(const Image& source, Image& destination);

/// Converts into a `destination` of another size, normally a smaller one: GRAY8 from RGBA8888 or RGB565, or NV21 from
/// RGB565. The source is averaged over the largest 2ᵏ × 2ᵏ blocks that leave it no smaller than the destination, and
/// then resampled. An NV21 destination with an odd side is replaced by a new image with that side one shorter, unless
/// it has the source's size.
///
/// False, with `destination` as it was, for any other pair, for an image without pixels, and when memory runs out.
[[nodiscard]] bool convertPixelsReduced(const Image& source, Ref<Image>& destination);

/// `convertPixelsReduced` for one pair each.
[[nodiscard]] bool reduceRGBAToGray(const Image& source, Image& destination);
[[nodiscard]] bool reduceRGB565ToGray(const Image& source, Image& destination);
[[nodiscard]] bool reduceRGB565ToNV21(const Image& source, Ref<Image>& destination);

}  // namespace core
}  // namespace kelm
