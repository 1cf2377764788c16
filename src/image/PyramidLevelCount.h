#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace kelm::core {

/// How often an image must be halved until neither side exceeds its minimum. A negative minimum leaves that side out.
[[nodiscard]] constexpr int pyramidLevelCount(int width, int height, int minWidth, int minHeight) {
    const auto ratio = [](int side, int minSide) {
        return side > 0 && minSide >= 0 ? static_cast<uint32_t>(side) / (static_cast<uint32_t>(minSide) + 1) : 0u;
    };
    return static_cast<int>(std::bit_width(std::max(ratio(width, minWidth), ratio(height, minHeight))));
}

/// How often an area must be quartered until it no longer exceeds `minArea`; 0 if either is below 1.
[[nodiscard]] constexpr int pyramidLevelCountForArea(int area, int minArea) {
    if (area < 1 || minArea < 1) return 0;
    return (pyramidLevelCount(area, 0, minArea, -1) + 1) / 2;
}

}  // namespace kelm::core
