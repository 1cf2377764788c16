#pragma once

#include <cstdint>

#include "core/Saturate.h"

/// The fixed-point formulas between R, G, B and full-range Y, U, V.
namespace kelm::color {

struct RGBA {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

/// The default is no colour.
struct Chroma {
    uint8_t u = 128;
    uint8_t v = 128;
};

/// What one chroma sample adds to the Y of its pixels to give their R, G and B.
struct ChromaOffsets {
    int16_t r = 0;
    int16_t g = 0;
    int16_t b = 0;
};

/// Y = (19595 R + 38470 G + 7471 B + 32768) >> 16 in the upper byte of a `uint16_t`, or of each lane of a vector.
/// With each weight split into its two bytes, every term fits 16 bits.
template <typename U16>
[[nodiscard]] constexpr U16 luminanceInUpperByte(U16 r, U16 g, U16 b) {
    const auto high = static_cast<U16>(76 * r + 150 * g + 29 * b + 128);
    const auto low = static_cast<U16>(139 * r + 70 * g + 47 * b);
    return static_cast<U16>(high + (low >> 8));
}

[[nodiscard]] constexpr uint8_t luminance(RGBA c) {
    return static_cast<uint8_t>(luminanceInUpperByte<uint16_t>(c.r, c.g, c.b) >> 8);
}

/// The weights keep both results inside a byte.
[[nodiscard]] constexpr Chroma chroma(RGBA c) {
    return {static_cast<uint8_t>((-43 * c.r - 85 * c.g + 128 * c.b + 32768) >> 8),
            static_cast<uint8_t>((128 * c.r - 107 * c.g - 21 * c.b + 32768) >> 8)};
}

/// For every YUV format but `PIXEL_YUV_SUB4`.
[[nodiscard]] constexpr ChromaOffsets chromaOffsets(Chroma c) {
    const int u = c.u - 128;
    const int v = c.v - 128;
    return {static_cast<int16_t>((45931 * v - 30 * u) >> 15), static_cast<int16_t>((-23378 * v - 11258 * u) >> 15),
            static_cast<int16_t>((58050 * u - 90 * v) >> 15)};
}

[[nodiscard]] constexpr ChromaOffsets sub4ChromaOffsets(Chroma c) {
    const int u = c.u - 128;
    const int v = c.v - 128;
    return {static_cast<int16_t>((359 * v) >> 8), static_cast<int16_t>((-183 * v - 88 * u) >> 8),
            static_cast<int16_t>((454 * u) >> 8)};
}

[[nodiscard]] constexpr RGBA addOffsets(uint8_t y, ChromaOffsets offsets) {
    const auto add = [y](int16_t offset) { return saturateCast<uint8_t>(static_cast<int16_t>(y + offset)); };
    return {add(offsets.r), add(offsets.g), add(offsets.b)};
}

/// The mean of four samples, rounded half up.
[[nodiscard]] constexpr uint8_t roundedMean(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint8_t>((a + b + c + d + 2) >> 2);
}

}  // namespace kelm::color
