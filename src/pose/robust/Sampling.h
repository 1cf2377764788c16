#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "math/Random.h"

/// What the robust searches have in common.
namespace kelm {

inline constexpr int kMaxSampleSize = 9;

/// The cost that a search's first hypothesis has to beat.
inline constexpr float kInitialCost = 1e10f;

[[nodiscard]] constexpr bool canSample(int sampleSize, int count) {
    return sampleSize >= 1 && sampleSize <= kMaxSampleSize && sampleSize <= count;
}

[[nodiscard]] constexpr float ratioOf(int part, int whole) {
    return static_cast<float>(part) / static_cast<float>(whole);
}

/// Fills `sample`, past its first `given` elements, with random indices below `count` such that all are distinct.
/// `count` is at least the size of the sample.
inline void drawDistinct(std::span<int> sample, int count, size_t given = 0) {
    for (auto slot = sample.begin() + static_cast<ptrdiff_t>(given); slot != sample.end(); ++slot) {
        do {
            *slot = static_cast<int>(core::randomInt(static_cast<uint32_t>(count)));
        } while (std::find(sample.begin(), slot, *slot) != slot);
    }
}

}  // namespace kelm
