#pragma once

#include <algorithm>

#include "quality/measures/WaveletBlur.h"

namespace kelm {

/// A division of an image into `down` × `across` regions, of which at least `cluster` × `cluster` are taken together.
struct RegionGrid {
    /// The search takes time in the fourth power of this.
    static constexpr int kMaxRegions = 100;

    int down = 0;
    int across = 0;
    int cluster = 0;  ///< 0 acts as 1.

    [[nodiscard]] constexpr bool isValid() const {
        const int fewer = std::min(down, across);
        return fewer >= 1 && std::max(down, across) <= kMaxRegions && cluster >= 0 && cluster <= fewer;
    }
};

namespace core {

/// The `per` score of the rectangle of regions in which the smallest share of the gradual edges is blurred; of equal
/// ones the largest. -1 for a grid that is not valid or an image without pyramid levels.
[[nodiscard]] float cropBlur(const WaveletEdgeMaps& maps, const RegionGrid& grid, int threshold);
[[nodiscard]] float cropBlur(const Image& image, const RegionGrid& grid, int threshold);

}  // namespace core
}  // namespace kelm
