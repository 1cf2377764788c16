#pragma once

#include <cstddef>
#include <cstdint>

#include "core/BinaryStream.h"
#include "image/convert/CIELAB.h"
#include "image/convert/ColorMath.h"

/// A packed layout keeps each pixel in `kBytes` bytes of its own. Its `load` reads a pixel as a colour, and its
/// `store` writes one.
namespace kelm::layout {

/// One byte for each channel, at the given offsets. Without an alpha byte a pixel is opaque.
template <int R, int G, int B, int A = -1>
struct ByteChannels {
    static constexpr int kRed = R;
    static constexpr int kGreen = G;
    static constexpr int kBlue = B;
    static constexpr bool kHasAlpha = A >= 0;
    static constexpr size_t kBytes = kHasAlpha ? 4 : 3;

    static color::RGBA load(const uint8_t* pixel) {
        color::RGBA c{pixel[R], pixel[G], pixel[B]};
        if constexpr (kHasAlpha) c.a = pixel[A];
        return c;
    }

    static void store(uint8_t* pixel, color::RGBA c) {
        pixel[R] = c.r;
        pixel[G] = c.g;
        pixel[B] = c.b;
        if constexpr (kHasAlpha) pixel[A] = c.a;
    }
};

using RGBA8888 = ByteChannels<0, 1, 2, 3>;
using BGRA8888 = ByteChannels<2, 1, 0, 3>;
using ARGB8888 = ByteChannels<1, 2, 3, 0>;
using RGB888 = ByteChannels<0, 1, 2>;
using BGR888 = ByteChannels<2, 1, 0>;

struct BGRA8888ZeroAlpha : BGRA8888 {
    static void store(uint8_t* pixel, color::RGBA c) { BGRA8888::store(pixel, {c.r, c.g, c.b, 0}); }
};

struct Gray8 {
    static constexpr size_t kBytes = 1;

    static color::RGBA load(const uint8_t* pixel) { return {*pixel, *pixel, *pixel}; }
    static void store(uint8_t* pixel, color::RGBA c) { *pixel = color::luminance(c); }
};

struct RGB565 {
    static constexpr size_t kBytes = 2;

    /// Repeats the top bits of each field below it, so that a full field gives 255.
    static color::RGBA load(const uint8_t* pixel) {
        const auto word = loadLittleEndian<uint16_t>(pixel);
        const int r = word >> 11;
        const int g = (word >> 5) & 0x3F;
        const int b = word & 0x1F;
        return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                static_cast<uint8_t>(b << 3 | b >> 2)};
    }

    /// Scales each channel, so that only 255 fills its field.
    static void store(uint8_t* pixel, color::RGBA c) {
        storeFields(pixel, c.r * 31 / 255, c.g * 63 / 255, c.b * 31 / 255);
    }

    static void storeFields(uint8_t* pixel, int r, int g, int b) {
        storeLittleEndian<uint16_t>(pixel, static_cast<uint16_t>(r << 11 | g << 5 | b));
    }
};

/// Keeps the top bits of each channel.
struct RGB565Truncated : RGB565 {
    static void store(uint8_t* pixel, color::RGBA c) { storeFields(pixel, c.r >> 3, c.g >> 2, c.b >> 3); }
};

/// Written only.
struct Lab888 {
    static constexpr size_t kBytes = 3;

    static void store(uint8_t* pixel, color::RGBA c) {
        const LabColor lab = core::rgbToLab(c.r, c.g, c.b);
        pixel[0] = lab.l;
        pixel[1] = lab.a;
        pixel[2] = lab.b;
    }
};

/// Rewrites `count` consecutive pixels in another layout.
template <typename To, typename From>
void convertRun(const uint8_t* source, uint8_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) To::store(destination + i * To::kBytes, From::load(source + i * From::kBytes));
}

/// The truncated mean colour of `width` × `height` pixels, at least one, in an image whose rows hold `rowLength`.
template <typename From>
[[nodiscard]] color::RGBA blockMean(const uint8_t* topLeft, size_t rowLength, size_t width, size_t height) {
    uint64_t r = 0;
    uint64_t g = 0;
    uint64_t b = 0;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const color::RGBA c = From::load(topLeft + (y * rowLength + x) * From::kBytes);
            r += c.r;
            g += c.g;
            b += c.b;
        }
    }
    const size_t count = width * height;
    return {static_cast<uint8_t>(r / count), static_cast<uint8_t>(g / count), static_cast<uint8_t>(b / count)};
}

}  // namespace kelm::layout
