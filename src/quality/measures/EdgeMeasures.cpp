/*
 * Measures edge strength on a reduced pyramid level and how much of the frame the edges take up.
 * Grey images go straight through the Sobel step; RGB888 ones are split into planes, filtered one
 * by one and averaged. `edgeExtent` then projects the edge map onto each axis and compares the
 * central box with the whole level.
 */
#include "quality/measures/EdgeMeasures.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/Saturate.h"
#include "image/filters/Gradient.h"
#include "math/Histogram.h"

namespace kelm::core {
namespace {

constexpr size_t kColours = 3;

bool greyEdgeMagnitude(const Image& image, Matrix<uint8_t>& edges, uint32_t size) {
    const int side = saturateCast<int>(size);
    // The request is for a level that fits a square of `size`, so the longer side decides.
    const ImagePtr level = image.getPyramidLevel(image.pyramidLevelCount(side, side));
    if (!level) return false;
    edges.reshape(level->height(), level->width());
    return sobelMagnitudeU8(level->luminance(), edges);
}

ImagePtr colourPlane(const Image& rgb, size_t colour) {
    ImagePtr plane = Image::create(nullptr, rgb.width(), rgb.height(), PIXEL_GRAY8);
    if (!plane) return {};
    const std::span<const uint8_t> source = rgb.bytes();
    const std::span<uint8_t> levels = plane->pixelRange();
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = source[kColours * i + colour];
    return plane;
}

/// How many columns hold the central `share` of the sum of all elements.
int centralColumns(MatrixView<uint8_t> edges, float share) {
    Histogram projection(0, edges.cols(), edges.cols());
    for (int y = 0; y < edges.rows(); ++y) {
        for (int x = 0; x < edges.cols(); ++x) projection.addToBin(x, edges.unchecked(y, x));
    }
    // A share of 0.9 takes the columns between the quantiles 0.05 and 0.95.
    return projection.quantile((1 + share) / 2) - projection.quantile((1 - share) / 2);
}

}  // namespace

bool rgbEdgeMagnitude(const Image& image, Matrix<uint8_t>& edges, uint32_t size) {
    if (image.format() != PIXEL_RGB888 || image.bytes().empty()) return false;

    // Local planes keep a failure at a later colour from touching the caller's `edges`.
    std::array<Matrix<uint8_t>, kColours> planes;
    for (size_t colour = 0; colour < kColours; ++colour) {
        const ImagePtr plane = colourPlane(image, colour);
        if (!plane || !greyEdgeMagnitude(*plane, planes[colour], size)) return false;
    }

    auto& [red, green, blue] = planes;
    for (size_t i = 0; i < red.count(); ++i) {
        // The sum is formed in `int`, so three bytes cannot overflow it. The division rounds down:
        // 10, 11 and 11 give 10.
        red.data()[i] = static_cast<uint8_t>((red.data()[i] + green.data()[i] + blue.data()[i]) / kColours);
    }
    edges = std::move(red);
    return true;
}

float edgeExtent(const Image& image, uint32_t size, float share) {
    constexpr float kSmallestShare = 1e-6f;
    constexpr float kLargestShare = 0.999999f;
    const bool isGrey = image.format() == PIXEL_GRAY8;
    if (!isGrey && image.format() != PIXEL_RGB888) return 0;
    // Written as a negation so that a NaN share is rejected too.
    if (!(share >= kSmallestShare && share <= kLargestShare)) return 0;

    // The projections use one bin per column or row, so no side may exceed the histogram's limit.
    size = std::min<uint32_t>(size, Histogram::kMaxBins);
    Matrix<uint8_t> edges;
    if (!(isGrey ? greyEdgeMagnitude(image, edges, size) : rgbEdgeMagnitude(image, edges, size))) return -1;

    const int area = centralColumns(edges, share) * centralColumns(edges.transposed(), share);
    // A box of 50 × 40 in a level of 100 × 80 gives 2000 / 8000 = 0.25.
    return static_cast<float>(area) / static_cast<float>(edges.count());
}

}  // namespace kelm::core
