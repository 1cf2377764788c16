#pragma once

#include <cstdint>
#include <optional>

#include "image/Image.h"
#include "math/Matrix.h"

/// Sharpness from three levels of the Haar wavelet: a sharp edge (an impulse or an abrupt step) is strongest at the
/// finest level, and a gradual one (a roof or a ramp) grows towards the coarser ones.
namespace kelm {

/// The strongest edge in each tile of 16 × 16 pixels, at each level.
struct WaveletEdgeMaps {
    Matrix<uint8_t> fine;
    Matrix<uint8_t> middle;
    Matrix<uint8_t> coarse;
    /// Of the whole image, with what is left over beside the tiles.
    uint64_t pixelCount = 0;
};

struct WaveletEdgeCounts {
    uint32_t edges = 0;             ///< Strong at some level.
    uint32_t diracAStep = 0;        ///< Sharp: weaker from each level to the next.
    uint32_t roofGStep = 0;         ///< Gradual: stronger at the middle level than at the finest.
    uint32_t blurredRoofGStep = 0;  ///< Gradual, and no edge at the finest level.

    bool operator==(const WaveletEdgeCounts&) const = default;
};

/// The defaults stand for an image that could not be measured.
struct WaveletBlurScores {
    /// The share of the edges that are sharp, faded to 0 where edges are scarce.
    float per = -1;
    /// The share of the gradual edges that are blurred. Without any, the scarcity of edges.
    float extent = -1;
};

namespace core {

/// The rounded length of the three detail coefficients of each 2 × 2 block. An odd last row or column is ignored.
[[nodiscard]] Matrix<uint8_t> haarEdgeMap(MatrixView<uint8_t> plane);

/// Nothing for an image without pyramid levels.
[[nodiscard]] std::optional<WaveletEdgeMaps> waveletEdgeMaps(const Image& image);

/// Counts one tile by its strengths at the three levels, of which `threshold` or more make an edge.
void classifyEdgePoint(int fine, int middle, int coarse, int threshold, WaveletEdgeCounts& counts);

/// Edges are scarce below about 200 in a million pixels, and in an area of no pixels.
[[nodiscard]] WaveletBlurScores waveletBlurScores(const WaveletEdgeCounts& counts, uint64_t pixelCount);

/// The scores of a whole image.
[[nodiscard]] WaveletBlurScores waveletBlur(const WaveletEdgeMaps& maps, int threshold);
[[nodiscard]] WaveletBlurScores waveletBlur(const Image& image, int threshold);

}  // namespace core
}  // namespace kelm
