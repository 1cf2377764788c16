#include "image/filters/Gradient.h"

#include <bit>
#include <cassert>
#include <cmath>

#include "image/filters/PlaneOperations.h"

namespace kelm::core {
namespace {

/// `sobelAt` for a loop over x that vectorises. The window moves by one byte, but its column stride is left a variable:
/// Clang would otherwise carry two columns over in registers, and then find the loop too tangled.
SobelGradient sobelInRow(MatrixView<uint8_t> plane, int y, ptrdiff_t x) {
    assert(plane.colStride() == 1);
    return sobelAt({plane.row(y - 1) + x - 1, 3, 3, plane.rowStride(), plane.colStride()}, 1, 1);
}

template <typename T>
void sobelRow(MatrixView<uint8_t> source, int y, T* __restrict pairs) {
    const int last = source.cols() - 1;
    for (ptrdiff_t x = 1; x < last; ++x) {
        const auto [dx, dy] = sobelInRow(source, y, x);
        pairs[2 * x] = dx;
        pairs[2 * x + 1] = dy;
    }
    pairs[0] = pairs[1] = pairs[2 * last] = pairs[2 * last + 1] = 0;
}

template <typename T>
bool sobel(MatrixView<uint8_t> source, Matrix<T>& gradients) {
    const int rows = source.rows();
    if (rows < 3 || source.cols() < 3) return false;
    if (gradients.rows() != rows || gradients.cols() != 2 * source.cols()) return false;

    std::fill_n(gradients.row(0), gradients.cols(), T{0});
    for (int y = 1; y < rows - 1; ++y) sobelRow(source, y, gradients.row(y));
    std::fill_n(gradients.row(rows - 1), gradients.cols(), T{0});
    return true;
}

/// Halves the exponent and lets the mantissa follow linearly: exact for powers of 4, otherwise high.
float roughSquareRoot(float value) {
    return std::bit_cast<float>((std::bit_cast<uint32_t>(value) + std::bit_cast<uint32_t>(1.0f)) >> 1);
}

void sobelMagnitudeRow(MatrixView<uint8_t> source, int y, uint8_t* __restrict magnitudes) {
    // Maps the longest gradient that pixels can produce, (1020, 510), to 255.
    constexpr int kScaleIn256ths = 57;
    for (int x = 1; x < source.cols() - 1; ++x) {
        const auto [dx, dy] = sobelInRow(source, y, x);
        const auto length = static_cast<int>(roughSquareRoot(static_cast<float>(dx * dx + dy * dy)));
        magnitudes[x] = static_cast<uint8_t>((length * kScaleIn256ths) >> 8);
    }
}

float scharrLength(MatrixView<uint8_t> plane, int y, int x) {
    const auto p = [&](int dy, int dx) -> float { return plane.unchecked(y + dy, x + dx); };
    const float gx = 3 * (p(-1, -1) + p(1, -1) - p(-1, 1) - p(1, 1)) + 10 * (p(0, -1) - p(0, 1));
    const float gy = 3 * (p(-1, -1) + p(-1, 1) - p(1, -1) - p(1, 1)) + 10 * (p(-1, 0) - p(1, 0));
    return std::sqrt(gx * gx + gy * gy);
}

}  // namespace

bool sobelS16(MatrixView<uint8_t> source, Matrix<int16_t>& gradients) {
    return sobel(source, gradients);
}

bool sobelF32(MatrixView<uint8_t> source, Matrix<float>& gradients) {
    return sobel(source, gradients);
}

bool sobelMagnitudeU8(MatrixView<uint8_t> source, Matrix<uint8_t>& magnitudes) {
    if (!magnitudes.hasShapeOf(source) || source.rows() < 3 || source.cols() < 3) return false;
    fillBorder(magnitudes, 0);
    for (int y = 1; y < source.rows() - 1; ++y) sobelMagnitudeRow(source, y, magnitudes.row(y));
    return true;
}

bool gradientMagnitude(MatrixView<uint8_t> source, Matrix<uint8_t>& magnitudes) {
    constexpr float kScale = 255.0f / 4700;
    if (!magnitudes.hasShapeOf(source) || source.rows() < 4 || source.cols() < 4) return false;
    for (int y = 1; y < source.rows() - 1; ++y) {
        for (int x = 1; x < source.cols() - 1; ++x) {
            magnitudes.unchecked(y, x) = saturateCast<uint8_t>(scharrLength(source, y, x) * kScale);
        }
    }
    return true;
}

}  // namespace kelm::core
