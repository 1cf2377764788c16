#pragma once

#include <cstdint>

#include "image/PixelFormat.h"

namespace kelm {

enum class ImageContainerType : int32_t {
    Unknown = -1,
    BMP = 0,
    PNG = 1,
    JPEG = 2,
    PNM = 3,         ///< PGM or PPM.
    VectorText = 4,  ///< For saving only: it is never detected.
};

/// What the header of an image file says. The size is as the file gives it, so it may be one that cannot exist.
struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    PixelFormat format = PIXEL_NONE;
    ImageContainerType container = ImageContainerType::Unknown;

    [[nodiscard]] uint64_t area() const { return uint64_t{width} * height; }

    bool operator==(const ImageInfo&) const = default;
};

}  // namespace kelm
