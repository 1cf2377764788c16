#pragma once

#include "image/Image.h"

namespace kelm {

/// Whether `format` is RGBA, BGRA or ARGB.
[[nodiscard]] constexpr bool isFourByteColour(PixelFormat format) {
    return format == PIXEL_RGBA8888 || format == PIXEL_BGRA8888 || format == PIXEL_ARGB8888;
}

/// The grey image on which quality is measured: the shape of `image`, reduced or enlarged to about 150000 pixels.
/// It takes the nearest pixel and does not filter, which is what stored classifiers were trained on.
///
/// Empty unless `image` has four-byte colour pixels or a luminance plane, and if a side would fall outside 4 to 32767.
[[nodiscard]] ImagePtr sampleWorkingImage(const Image& image);

}  // namespace kelm
