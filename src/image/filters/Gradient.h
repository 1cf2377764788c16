#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/Saturate.h"
#include "math/Matrix.h"

namespace kelm {

/// The response to the Sobel kernels: positive where the image brightens to the right (dx) and downwards (dy), eight
/// times the slope of a ramp, and at most 1020 in magnitude.
struct SobelGradient {
    int16_t dx = 0;
    int16_t dy = 0;
};

namespace core {

/// The gradient at a pixel that has all eight neighbours, in a plane with any strides.
[[nodiscard]] inline SobelGradient sobelAt(MatrixView<uint8_t> plane, int y, int x) {
    const auto p = [&](int dy, int dx) -> int { return plane.unchecked(y + dy, x + dx); };
    const int falling = p(1, 1) - p(-1, -1);
    const int rising = p(-1, 1) - p(1, -1);
    return {static_cast<int16_t>(falling + rising + 2 * (p(0, 1) - p(0, -1))),
            static_cast<int16_t>(falling - rising + 2 * (p(1, 0) - p(-1, 0)))};
}

/// √(a² + b²), up to 12 % high, as the larger magnitude plus half the smaller.
[[nodiscard]] inline int32_t approxMagnitude(int32_t a, int32_t b) {
    const auto [smaller, larger] = std::minmax({std::abs(int64_t{a}), std::abs(int64_t{b})});
    return saturateCast<int32_t>(larger + smaller / 2);
}

/// Writes the gradient of pixel (y, x) to the columns 2x (dx) and 2x + 1 (dy) of row y, and zeros for the border.
/// False, with nothing written, unless `source` is at least 3 × 3 and `gradients` has its rows and twice its columns.
[[nodiscard]] bool sobelS16(MatrixView<uint8_t> source, Matrix<int16_t>& gradients);
[[nodiscard]] bool sobelF32(MatrixView<uint8_t> source, Matrix<float>& gradients);

/// Writes 57/256 of the Sobel gradient's length, taken by a square root that is up to 6 % high, and zeros for the
/// border. False, with nothing written, unless both planes have the same shape of at least 3 × 3.
[[nodiscard]] bool sobelMagnitudeU8(MatrixView<uint8_t> source, Matrix<uint8_t>& magnitudes);

/// Writes 255/4700 of the Scharr gradient's length, at most 255, and leaves the border as it is. Both planes may have
/// any strides. False, with nothing written, unless they have the same shape of at least 4 × 4.
[[nodiscard]] bool gradientMagnitude(MatrixView<uint8_t> source, Matrix<uint8_t>& magnitudes);

}  // namespace core
}  // namespace kelm
