/*
 * Converts angles between degrees and radians in single precision, usable in constant expressions;
 * 180° corresponds to kPi.
 */
#pragma once

#include <numbers>

namespace kelm {

inline constexpr float kPi = std::numbers::pi_v<float>;

[[nodiscard]] constexpr float toRadians(float degrees) {
    return degrees * kPi / 180.0f;
}

[[nodiscard]] constexpr float toDegrees(float radians) {
    return radians * 180.0f / kPi;
}

}  // namespace kelm
