#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "math/Matrix.h"
#include "math/shapes/Rect.h"

namespace kelm {

class Image;

/// Scales for gradient energies: the square of the largest Sobel component of an 8-bit image, and of its whole range.
inline constexpr int32_t kGradientScale1020Sq = 1020 * 1020;
inline constexpr int32_t kGradientScale2040Sq = 2040 * 2040;

/// A mixture of two zero-mean Gaussians over the bins of a histogram: seeded by `core::histogramStatistics`, refined by
/// its user.
struct MixtureRecord {
    /// Its density at bin i is weight · exp(-i² / 2 scale²) / (√(2π) scale).
    struct Component {
        float weight = 0;
        float scale = 0;
        std::vector<float> table;  ///< The user's working space, one entry for each used bin.
    };

    std::span<const int32_t> histogram;
    int used = 0;       ///< The bins up to and including the last that is not zero.
    int64_t total = 0;  ///< The sum of all bins.
    std::array<Component, 2> components;
};

/// The two perpendicular axes of a second-moment matrix, as angles in radians, with `moment1` ≤ `moment2`.
struct PrincipalAxes {
    float angle1 = 0;
    float angle2 = 0;
    float moment1 = 0;
    float moment2 = 0;
};

namespace core {

/// Counts `record.histogram` and starts both components at weight ½, one as wide as the root mean square of the bin
/// index and one a fifth of that. Their tables are resized, not cleared.
/// False for a total of 0, which is stored while the rest is left as it was.
[[nodiscard]] bool histogramStatistics(MixtureRecord& record);

/// The axes of a 2 × 2 matrix with any strides. Its two off-diagonal elements count as their mean.
[[nodiscard]] PrincipalAxes principalAxes(MatrixView<float> moments);

/// From 0 (flat) to 1 (sharp): the squared norm of the mean structure tensor of central differences over `area`,
/// against a bar that rises with the number of pixels. The plane's first row and column and its last two are left out,
/// and an area with no pixel left gives 1.
[[nodiscard]] float patchSharpness(MatrixView<uint8_t> plane, Rect area);

/// `patchSharpness` of the luminance of a grey or planar YUV image.
[[nodiscard]] float imageSharpness(const Image& image, Rect area);

/// The mean length of the Sobel gradient inside the border of a plane with any strides. NaN for 2 rows or columns.
[[nodiscard]] float meanSobelMagnitude(MatrixView<uint8_t> plane);

}  // namespace core
}  // namespace kelm
