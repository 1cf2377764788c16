/*
 * Judges blur by how the strength of edges changes between an image, its half and its quarter.
 * Edge maps of the three sizes are reduced to one value per tile, the tiles are counted by the
 * pattern of their three strengths, and the counts become two scores. The maps do not depend on
 * the threshold, so one set of them can be scored with several.
 */
#include "quality/measures/WaveletBlur.h"

#include <algorithm>
#include <cmath>

#include "image/filters/MaxPool.h"

namespace kelm::core {
namespace {

void haarEdgeRow(const uint8_t* top, const uint8_t* bottom, ptrdiff_t count, uint8_t* __restrict edges) {
    for (ptrdiff_t x = 0; x < count; ++x) {
        const int a = top[2 * x];
        const int b = top[2 * x + 1];
        const int c = bottom[2 * x];
        const int d = bottom[2 * x + 1];
        const auto horizontal = static_cast<int16_t>((b + d) - (a + c));
        const auto vertical = static_cast<int16_t>((a + b) - (c + d));
        const auto diagonal = static_cast<int16_t>((a + d) - (b + c));
        const auto energy = static_cast<float>(horizontal * horizontal + vertical * vertical + diagonal * diagonal);
        // Fits a byte: the energy is largest for two pixels of 255 and two of 0, at 510², and half
        // its root is 255.
        edges[x] = static_cast<uint8_t>(static_cast<int>(0.5f * std::sqrt(energy) + 0.5f));
    }
}

Matrix<uint8_t> pooledEdges(const Image& level, int block) {
    Matrix<uint8_t> pooled;
    maxPool(haarEdgeMap(level.luminance()), block, pooled);
    return pooled;
}

float shareOf(uint32_t part, uint32_t whole, float ofNothing) {
    return whole == 0 ? ofNothing : static_cast<float>(part) / static_cast<float>(whole);
}

}  // namespace

Matrix<uint8_t> haarEdgeMap(MatrixView<uint8_t> plane) {
    Matrix<uint8_t> edges(plane.rows() / 2, plane.cols() / 2);
    if (edges.empty()) return edges;
    for (int y = 0; y < edges.rows(); ++y) {
        haarEdgeRow(plane.row(2 * y), plane.row(2 * y + 1), edges.cols(), edges.row(y));
    }
    return edges;
}

std::optional<WaveletEdgeMaps> waveletEdgeMaps(const Image& image) {
    // Halving the half, rather than asking for level 2, leaves the quarter cached where the half's own maps look.
    const ImagePtr half = image.getHalfSize();
    const ImagePtr quarter = half ? half->getHalfSize() : nullptr;
    if (!quarter) return std::nullopt;
    // A map cell spans 2, 4 or 8 pixels of the original, and pooling by 8, 4 or 2 brings each to
    // 16, so that equal positions mean the same tile.
    return WaveletEdgeMaps{pooledEdges(image, 8), pooledEdges(*half, 4), pooledEdges(*quarter, 2),
                           image.luminance().count()};
}

void classifyEdgePoint(int fine, int middle, int coarse, int threshold, WaveletEdgeCounts& counts) {
    if (std::max({fine, middle, coarse}) < threshold) return;

    ++counts.edges;
    if (fine > middle && middle > coarse) ++counts.diracAStep;
    // Equal strengths fit neither pattern: 20, 20, 50 counts as an edge alone. With a threshold of
    // 35, the strengths 10, 50, 30 count as gradual and, since 10 < 35, as blurred.
    if (fine < middle && middle != coarse) {
        ++counts.roofGStep;
        if (fine < threshold) ++counts.blurredRoofGStep;
    }
}

WaveletBlurScores waveletBlurScores(const WaveletEdgeCounts& counts, uint64_t pixelCount) {
    constexpr float kMillion = 1e6f;
    constexpr float kScarceDensity = 200;
    constexpr float kSteepness = 0.03f;

    const float density =
        pixelCount == 0 ? 0 : static_cast<float>(counts.edges) * kMillion / static_cast<float>(pixelCount);
    // A logistic curve: 0.5 at 200 edges per million pixels, about 0.95 at 300 and 0.05 at 100.
    const float abundance = 1 / (1 + std::exp((kScarceDensity - density) * kSteepness));
    return {shareOf(counts.diracAStep, counts.edges, 0) * abundance,
            shareOf(counts.blurredRoofGStep, counts.roofGStep, 1 - abundance)};
}

WaveletBlurScores waveletBlur(const WaveletEdgeMaps& maps, int threshold) {
    WaveletEdgeCounts counts;
    // The fine map sets the bounds, so the other two must be at least as large.
    for (int y = 0; y < maps.fine.rows(); ++y) {
        for (int x = 0; x < maps.fine.cols(); ++x) {
            classifyEdgePoint(maps.fine(y, x), maps.middle(y, x), maps.coarse(y, x), threshold, counts);
        }
    }
    return waveletBlurScores(counts, maps.pixelCount);
}

WaveletBlurScores waveletBlur(const Image& image, int threshold) {
    const std::optional<WaveletEdgeMaps> maps = waveletEdgeMaps(image);
    return maps ? waveletBlur(*maps, threshold) : WaveletBlurScores();
}

}  // namespace kelm::core
