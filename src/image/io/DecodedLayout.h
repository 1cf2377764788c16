#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/PixelFormat.h"
#include "image/convert/ColorMath.h"

namespace kelm {

/// How the file readers store a pixel in the format that they were asked for.
struct DecodedLayout {
    size_t pixelBytes = 0;
    void (*store)(uint8_t* pixel, color::RGBA) = nullptr;

    /// The readers deliver RGBA8888, BGRA8888, RGB888, BGR888 and GRAY8; any other format gives nothing.
    [[nodiscard]] static std::optional<DecodedLayout> of(PixelFormat format);
};

}  // namespace kelm
