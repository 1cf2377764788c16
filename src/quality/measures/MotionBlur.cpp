/*
 * Scores defocus and motion blur from the gradients inside a frame that is left out on every side.
 * `motionBlur` takes one tensor of the whole inner area and can replace its anisotropy by one
 * measured on projection histograms. `blockGradientEllipse` adds up the tensors of only those
 * blocks whose first principal moment stays below a limit. Both end in
 * `GradientScores::ofMoments`, and both return before dividing if the total weight is 0.
 */
#include "quality/measures/MotionBlur.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "image/filters/Measures.h"
#include "math/geometry/Angles.h"
#include "quality/measures/LineFit.h"

namespace kelm::core {
namespace {

// Pixels left out along each side: a 100 × 80 image keeps 90 × 70.
constexpr int kFrame = 5;

constexpr int kProjectionBins = 100;
using ProjectionHistogram = std::array<uint32_t, kProjectionBins>;

Size sizeInsideFrame(const Image& image) {
    return {image.width() - 2 * kFrame, image.height() - 2 * kFrame};
}

/// Empty also if nothing lies inside the frame.
ImagePtr gradientsOf(const Image& image) {
    const Size inner = sizeInsideFrame(image);
    // The size is tested first, so a tiny image never has its gradients computed.
    return inner.width > 0 && inner.height > 0 ? image.getGradient() : nullptr;
}

/// The angle at which the tail of the logarithmic histogram falls; nothing if it has fewer than two filled bins.
std::optional<float> tailAngle(const ProjectionHistogram& histogram) {
    constexpr int kFirstTailBin = 5;
    constexpr float kLogScale = 5;
    std::vector<Vector2D> points;
    for (int bin = kFirstTailBin; bin < kProjectionBins; ++bin) {
        // An empty bin has no logarithm.
        if (histogram[bin] == 0) continue;
        points.push_back({static_cast<float>(bin), kLogScale * std::log(static_cast<float>(histogram[bin]))});
    }
    // A single point does not determine a slope.
    if (points.size() < 2) return std::nullopt;
    return std::atan(lineFitSlope(points));
}

float projectionAnisotropy(const Image& gradients, float angle) {
    constexpr float kBinsPerUnit = 0.1f;
    constexpr float kNearlyOne = 0.999999f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);

    ProjectionHistogram first{};
    ProjectionHistogram second{};
    // Covers the whole gradient image, frame included, unlike the tensor that supplied the angle.
    const std::span<const int16_t> pairs = gradients.elements<int16_t>();
    for (size_t i = 0; i < pairs.size(); i += 2) {
        const float dx = pairs[i];
        const float dy = pairs[i + 1];
        // Ten units make a bin, and truncation towards 0 comes before the absolute value: -57
        // becomes -5 and then bin 5. Bin 0 therefore takes both signs.
        const int u = std::abs(static_cast<int>((c * dy + s * dx) * kBinsPerUnit));
        const int v = std::abs(static_cast<int>((c * dx - s * dy) * kBinsPerUnit));
        // A gradient out of range on one axis is left out of both histograms, so the two count the
        // same gradients.
        if (u >= kProjectionBins || v >= kProjectionBins) continue;
        ++first[v];
        ++second[u];
    }

    const std::optional<float> firstAngle = tailAngle(first);
    const std::optional<float> secondAngle = tailAngle(second);
    if (!firstAngle || !secondAngle) return 0;
    // Slopes of -0.5 and -2 give angles of about -0.46 and -1.11, a difference of 0.64. The result
    // is in radians and is capped at 1.
    const float difference = std::fabs(*secondAngle - *firstAngle);
    return difference > kNearlyOne ? 1 : difference;
}

PrincipalAxes axesOf(const GradientTensor& tensor) {
    const float mixed = tensor.xy / tensor.weight;
    // The symmetric 2 × 2 matrix row by row, as weighted means. The weight must not be 0.
    const std::array moments{tensor.xx / tensor.weight, mixed, mixed, tensor.yy / tensor.weight};
    return principalAxes({moments.data(), 2, 2});
}

}  // namespace

GradientScores motionBlur(const Image& image, AnisotropyMeasure measure) {
    const ImagePtr gradients = gradientsOf(image);
    if (!gradients) return {};
    const GradientTensor tensor = GradientTensor::of(*gradients, kFrame, kFrame, sizeInsideFrame(image));
    if (tensor.weight == 0) return {};

    const float angle = tensor.principalAngle();
    // The principal axes are perpendicular, so a quarter turn leads from one moment to the other.
    GradientScores scores = GradientScores::ofMoments(tensor.momentAlong(angle), tensor.momentAlong(angle + kPi / 2));
    // Only the anisotropy depends on the chosen measure; the energy still comes from the moments.
    if (measure == AnisotropyMeasure::Projections) scores.anisotropy = projectionAnisotropy(*gradients, angle);
    return scores;
}

GradientScores blockGradientEllipse(const Image& image) {
    constexpr int kBlock = 30;
    constexpr float kSharpMoment = 90000;
    const ImagePtr gradients = gradientsOf(image);
    if (!gradients) return {-1, -1};

    const Size inner = sizeInsideFrame(image);
    GradientTensor total;
    // Only whole blocks count: an inner height of 100 has blocks at 0, 30 and 60, and the last 10
    // rows are not used.
    for (int y = 0; y + kBlock <= inner.height; y += kBlock) {
        for (int x = 0; x + kBlock <= inner.width; x += kBlock) {
            const GradientTensor block = GradientTensor::of(*gradients, kFrame + y, kFrame + x, {kBlock, kBlock});
            // The weight is tested first because `axesOf` divides by it. Blocks at or above the
            // limit are left out, so strong edges do not hide blur elsewhere.
            if (block.weight > 0 && axesOf(block).moment1 < kSharpMoment) total += block;
        }
    }
    // No block qualified. This gives zeros, which callers can tell from the -1 for an image
    // without gradients.
    if (total.weight == 0) return {};

    const PrincipalAxes axes = axesOf(total);
    return GradientScores::ofMoments(axes.moment1, axes.moment2);
}

}  // namespace kelm::core
