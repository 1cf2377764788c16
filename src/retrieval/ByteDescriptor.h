#pragma once

#include <cstdint>
#include <optional>

namespace kelm {

/// The address of a vector of 1 to 255 byte components. Its length is a property of the clustering or forest that it
/// is handed to, and descriptors are compared by the sum of their squared component differences.
using ByteDescriptor = const uint8_t*;

/// The squared distance that counts as a normalised distance of 1: one component that differs by its whole range.
inline constexpr float kUnitSquaredDistance = 255.0f * 255.0f;

[[nodiscard]] constexpr float normalisedDistance(int32_t squaredDistance) {
    return static_cast<float>(squaredDistance) / kUnitSquaredDistance;
}

[[nodiscard]] inline int32_t squaredDistance(ByteDescriptor a, ByteDescriptor b, int length) {
    int32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        const int difference = a[i] - b[i];
        sum += difference * difference;
    }
    return sum;
}

/// The squared distance when it is strictly below `bound`. Gives up as soon as a part of the sum reaches the bound.
[[nodiscard]] inline std::optional<int32_t> boundedSquaredDistance(ByteDescriptor a, ByteDescriptor b, int length,
                                                                   int32_t bound) {
    constexpr int kStage = 32;  // Two vector registers of components.
    int32_t sum = 0;
    for (; length > kStage; length -= kStage, a += kStage, b += kStage) {
        sum += squaredDistance(a, b, kStage);
        if (sum >= bound) return std::nullopt;
    }
    sum += squaredDistance(a, b, length);
    if (sum >= bound) return std::nullopt;
    return sum;
}

}  // namespace kelm
