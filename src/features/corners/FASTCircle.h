#pragma once

#include <array>

#include "math/shapes/Point2D.h"

namespace kelm {

inline constexpr int kFastRadius = 3;
inline constexpr int kFastDiameter = 2 * kFastRadius + 1;
inline constexpr int kFastCirclePoints = 16;

/// The circle that a segment test looks at, from the point below its centre through the one to the right of it.
// clang-format off
inline constexpr std::array<Point2D, kFastCirclePoints> kFastCircle = {{
    { 0,  3}, { 1,  3}, { 2,  2}, { 3,  1},
    { 3,  0}, { 3, -1}, { 2, -2}, { 1, -3},
    { 0, -3}, {-1, -3}, {-2, -2}, {-3, -1},
    {-3,  0}, {-3,  1}, {-2,  2}, {-1,  3},
}};
// clang-format on

/// Where the circle's points lie in memory, from its centre, in rows that are `stride` bytes apart.
template <int Count = kFastCirclePoints>
[[nodiscard]] constexpr std::array<int, Count> fastCircleOffsets(int stride) {
    std::array<int, Count> offsets{};
    for (int i = 0; i < Count; ++i) {
        const Point2D point = kFastCircle[i % kFastCirclePoints];
        offsets[i] = point.y * stride + point.x;
    }
    return offsets;
}

/// Twice round the circle, so that no arc has to wrap.
using CircleOffsets32 = std::array<int, 2 * kFastCirclePoints>;

[[nodiscard]] constexpr CircleOffsets32 fastCircleOffsets32(int stride) {
    return fastCircleOffsets<2 * kFastCirclePoints>(stride);
}

}  // namespace kelm
