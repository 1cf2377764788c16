/*
 * Scores the sharpness of the sharpest part of an image. Edge tiles are counted into a grid of
 * regions, and the counts become integral tables, so any rectangle of regions can be judged at a
 * small fixed cost. An exhaustive search picks the rectangle whose gradual edges are least often
 * blurred. The answer is then the `per` score of that rectangle, which is a different measure from
 * the ratio that chose it.
 */
#include "quality/measures/CropBlur.h"

#include "image/filters/Integral.h"
#include "math/shapes/Rect.h"

namespace kelm::core {
namespace {

constexpr float kNotMeasured = -1;

/// The edge counts of any rectangle of regions, each from four reads.
class RegionCounts {
public:
    // Classifies each tile once, from its values on the three scales, into the region that
    // contains it. The tables are built afterwards, as they need the finished counts.
    RegionCounts(const WaveletEdgeMaps& maps, const RegionGrid& grid, int threshold) {
        Matrix<WaveletEdgeCounts> regions(grid.down, grid.across);
        for (int y = 0; y < maps.fine.rows(); ++y) {
            const int row = regionOf(y, maps.fine.rows(), grid.down);
            for (int x = 0; x < maps.fine.cols(); ++x) {
                WaveletEdgeCounts& counts = regions(row, regionOf(x, maps.fine.cols(), grid.across));
                classifyEdgePoint(maps.fine(y, x), maps.middle(y, x), maps.coarse(y, x), threshold, counts);
            }
        }
        edges_ = integralOf(regions, &WaveletEdgeCounts::edges);
        sharp_ = integralOf(regions, &WaveletEdgeCounts::diracAStep);
        gradual_ = integralOf(regions, &WaveletEdgeCounts::roofGStep);
        blurred_ = integralOf(regions, &WaveletEdgeCounts::blurredRoofGStep);
    }

    [[nodiscard]] WaveletEdgeCounts within(Rect area) const {
        return {sum(edges_, area), sum(sharp_, area), sum(gradual_, area), sum(blurred_, area)};
    }

    /// The share of the gradual edges that are blurred; 1 without any.
    [[nodiscard]] float blurRatio(Rect area) const {
        const uint32_t gradual = sum(gradual_, area);
        // 1 is the ratio of a fully blurred area, so a rectangle without gradual edges does not
        // beat one with some unblurred ones.
        return gradual == 0 ? 1 : static_cast<float>(sum(blurred_, area)) / static_cast<float>(gradual);
    }

private:
    // With 23 tiles and 5 regions there are 4.6 tiles to a region: tile 4 falls in region 0, tile
    // 5 in region 1 and tile 22 in region 4. Regions may therefore differ by a tile.
    static int regionOf(int tile, int tiles, int regions) {
        const float tilesPerRegion = static_cast<float>(tiles) / static_cast<float>(regions);
        return static_cast<int>(static_cast<float>(tile) / tilesPerRegion);
    }

    static Matrix<uint32_t> integralOf(MatrixView<WaveletEdgeCounts> regions, uint32_t WaveletEdgeCounts::*counter) {
        Matrix<uint32_t> values(regions.rows(), regions.cols());
        for (size_t i = 0; i < values.count(); ++i) values.elements()[i] = regions.elements()[i].*counter;
        return integralImageU32(values);
    }

    // Entry (y, x) of a table holds the sum of all regions above and to the left of it, so `x1`
    // and `y1` are exclusive. The strips above and to the left are subtracted, and their common
    // corner, removed twice, is added back.
    static uint32_t sum(const Matrix<uint32_t>& table, Rect area) {
        return table.unchecked(area.y1, area.x1) - table.unchecked(area.y0, area.x1) -
               table.unchecked(area.y1, area.x0) + table.unchecked(area.y0, area.x0);
    }

    Matrix<uint32_t> edges_;
    Matrix<uint32_t> sharp_;
    Matrix<uint32_t> gradual_;
    Matrix<uint32_t> blurred_;
};

Rect sharpestRectangle(const RegionCounts& counts, const RegionGrid& grid) {
    constexpr float kSameRatio = 1e-6f;
    Rect best;
    float bestRatio = 1;
    const auto consider = [&](Rect candidate) {
        const float ratio = counts.blurRatio(candidate);
        // A higher ratio loses whatever its size. Within the tolerance the larger rectangle wins,
        // and of equal areas the later: after 0.30 on 4 regions, 0.30 on 6 replaces it but 0.30 on
        // 3 does not.
        if (ratio > bestRatio || (bestRatio - ratio < kSameRatio && best.area() > candidate.area())) return;
        best = candidate;
        bestRatio = ratio;
    };

    // At least 1, so that no candidate is empty.
    const int cluster = std::max(grid.cluster, 1);
    for (int top = 0; top + cluster <= grid.down; ++top) {
        for (int left = 0; left + cluster <= grid.across; ++left) {
            // Tries every rectangle of at least `cluster` regions each way. A 5 by 5 grid with a
            // cluster of 2 has 4 + 3 + 2 + 1 = 10 spans on each axis, so 100 candidates.
            for (int bottom = top + cluster; bottom <= grid.down; ++bottom) {
                for (int right = left + cluster; right <= grid.across; ++right) consider({left, top, right, bottom});
            }
        }
    }
    return best;
}

}  // namespace

float cropBlur(const WaveletEdgeMaps& maps, const RegionGrid& grid, int threshold) {
    if (!grid.isValid()) return kNotMeasured;

    const RegionCounts counts(maps, grid, threshold);
    const Rect sharpest = sharpestRectangle(counts, grid);
    // The rectangle's share of the pixels, taken from its share of the regions: 6 of 25 regions of
    // 150000 pixels count as 36000. Multiplying before dividing keeps the share from being
    // truncated to 0.
    const uint64_t pixelCount = maps.pixelCount * sharpest.area() / (grid.down * grid.across);
    return waveletBlurScores(counts.within(sharpest), pixelCount).per;
}

float cropBlur(const Image& image, const RegionGrid& grid, int threshold) {
    const std::optional<WaveletEdgeMaps> maps = waveletEdgeMaps(image);
    return maps ? cropBlur(*maps, grid, threshold) : kNotMeasured;
}

}  // namespace kelm::core
