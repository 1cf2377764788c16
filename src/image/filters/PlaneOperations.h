#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "core/Saturate.h"
#include "math/Matrix.h"
#include "math/shapes/Point2D.h"

/// Conventions of all the filters in this folder:
///
/// - A plane is a matrix of height × width pixels; x grows to the right and y downwards.
/// - The pixels of a row are adjacent (`colStride` is 1) unless a function says that it takes any strides.
/// - A destination span receives its rows without gaps, and the caller makes it large enough.
/// - Source and destination do not overlap unless a function allows it.
/// - Kernels are applied as correlations, without flipping.
namespace kelm::core {

/// The filters of colour images take pixels of three channels and an alpha byte, which they make opaque.
inline constexpr int kBytesPerRGBA = 4;
inline constexpr uint8_t kOpaqueAlpha = 255;

[[nodiscard]] constexpr uint8_t clampByte(int32_t value) {
    return saturateCast<uint8_t>(value);
}

inline void fillU8(uint8_t value, std::span<uint8_t> destination) {
    std::fill(destination.begin(), destination.end(), value);
}

inline void fillU32(uint32_t value, std::span<uint32_t> destination) {
    std::fill(destination.begin(), destination.end(), value);
}

/// Copies as many bytes as both spans have room for.
inline void copyU8(std::span<const uint8_t> source, std::span<uint8_t> destination) {
    std::copy_n(source.begin(), std::min(source.size(), destination.size()), destination.begin());
}

/// The first `size.height` rows of `size.width` bytes in `bytes`, which must hold them, as a plane.
[[nodiscard]] MatrixView<uint8_t> planeOver(std::span<const uint8_t> bytes, Size size);
[[nodiscard]] Matrix<uint8_t> writablePlaneOver(std::span<uint8_t> bytes, Size size);

/// The chroma of an NV21 image of `size`: behind the luminance, height / 2 rows of width / 2 pairs, two columns each.
[[nodiscard]] MatrixView<uint8_t> chromaOfNV21(std::span<const uint8_t> image, Size size);
[[nodiscard]] Matrix<uint8_t> writableChromaOfNV21(std::span<uint8_t> image, Size size);

/// Whether a pixel of the plane lacks any of its eight neighbours.
[[nodiscard]] constexpr bool isOnBorder(MatrixView<uint8_t> plane, int y, int x) {
    return y == 0 || x == 0 || y == plane.rows() - 1 || x == plane.cols() - 1;
}

/// Sets the first and last `width` rows and columns of a plane with any strides.
void fillBorder(Matrix<uint8_t>& plane, uint8_t value, int width = 1);

inline void clearBorder(Matrix<uint8_t>& plane, int width) {
    fillBorder(plane, 0, width);
}

/// Copies the `size` pixels at `origin`, which lie inside `source`.
void copyRegion(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size, Point2D origin);

/// Puts `source` in the middle of a plane of `size`, which is no smaller on either side, with zeros around it. An odd
/// margin has its larger part to the right or below.
void padCentred(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size);

/// `padCentred`, or false with nothing written when `source` is wider or higher than `size`.
[[nodiscard]] bool padCentredChecked(MatrixView<uint8_t> source, std::span<uint8_t> destination, Size size);

}  // namespace kelm::core
