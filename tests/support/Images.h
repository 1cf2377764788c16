#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/Image.h"
#include "support/TestRandom.h"

namespace kelm::test {

/// A grey image whose pixel (x, y) is `value(x, y)`, clamped to 0…255 and truncated.
template <typename Function>
ImagePtr greyImage(int width, int height, Function value) {
    ImagePtr image = Image::create(nullptr, width, height, PIXEL_GRAY8);
    uint8_t* pixel = image->getWritableData();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) *pixel++ = static_cast<uint8_t>(std::clamp<double>(value(x, y), 0, 255));
    }
    return image;
}

inline ImagePtr flatImage(int width, int height, int value) {
    return greyImage(width, height, [value](int, int) { return value; });
}

/// Uniform bytes that depend only on the seed, on every platform.
inline std::vector<uint8_t> noiseBytes(size_t count, uint32_t seed = 1) {
    return TestRandom(seed).bytes(count);
}

/// An image with `noiseBytes` in all its planes.
inline ImagePtr noiseImage(int width, int height, uint32_t seed = 1, PixelFormat format = PIXEL_GRAY8) {
    return Image::create(noiseBytes(planeByteSize(format, width, height), seed).data(), width, height, format);
}

/// A copy of all planes as values of type `T`; nothing for an empty handle.
template <typename T>
std::vector<T> elementsOf(const ImagePtr& image) {
    if (!image) return {};
    return {image->elements<T>().begin(), image->elements<T>().end()};
}

inline std::vector<uint8_t> bytesOf(const ImagePtr& image) {
    return elementsOf<uint8_t>(image);
}

}  // namespace kelm::test
