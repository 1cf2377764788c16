/*
 * Copies square patches out of an image, straight or through a transform, and measures how much
 * two patches differ. The three distances share the sums above them and vary in what they ignore:
 * nothing, a brightness offset, or offset and contrast together.
 */
#include "features/corners/Patch9x9.h"

#include <cmath>
#include <numeric>

#include "math/Correlation.h"
#include "math/shapes/PixelGeometry.h"

namespace kelm {
namespace {

constexpr int kRadius = Patch9x9::kRadius;
constexpr double kArea = Patch9x9::kArea;

// Fills the patch row by row through an unchecked iterator, so `pixels` must hold (2 · `kRadius` +
// 1)² values.
template <typename Sampler>
Patch9x9 sampleAround(Point2D centre, Sampler valueAt) {
    Patch9x9 patch;
    auto pixel = patch.pixels.begin();
    for (int y = centre.y - kRadius; y <= centre.y + kRadius; ++y) {
        for (int x = centre.x - kRadius; x <= centre.x + kRadius; ++x) *pixel++ = valueAt(x, y);
    }
    return patch;
}

int sumOf(const Patch9x9& patch) {
    return std::accumulate(patch.pixels.begin(), patch.pixels.end(), 0);
}

int sumOfSquaredDifferences(const Patch9x9& a, const Patch9x9& b) {
    return static_cast<int>(core::sumSquaredDifferencesU8(a.pixels, b.pixels));
}

/// Σ (aᵢ − ā)(bᵢ − b̄).
double centredProduct(const Patch9x9& a, const Patch9x9& b) {
    // The expanded form Σab − Σa · Σb / n needs no means beforehand. Dividing by a double keeps
    // the fraction.
    return std::inner_product(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), 0) - sumOf(a) * sumOf(b) / kArea;
}

}  // namespace

void Patch9x9::extract(MatrixView<uint8_t> image, Point2D centre) {
    *this = extractPatch9x9(image, centre);
}

Patch9x9 extractPatch9x9(MatrixView<uint8_t> image, Point2D centre) {
    // Two opposite corners inside the image imply the whole square, which permits the unchecked
    // reads.
    const bool fits = image.contains(centre.y - kRadius, centre.x - kRadius) &&
                      image.contains(centre.y + kRadius, centre.x + kRadius);
    return fits ? sampleAround(centre, [&](int x, int y) { return image.unchecked(y, x); }) : Patch9x9();
}

Patch9x9 extractPatch9x9Warped(MatrixView<uint8_t> image, Point2D centre, const Matrix3x3& transform) {
    constexpr float kIdentityTolerance = 1e-6f;
    const Point2D warpedCentre = core::transformPoint16(transform, centre);
    if (transform.approxEqual(Matrix3x3::identity(), kIdentityTolerance)) {
        return sampleAround(warpedCentre, [&](int x, int y) { return image(y, x); });
    }

    const Matrix3x3 inverse = transform.inverse();
    // Walks the patch in the warped frame and maps each position back, so every patch pixel gets
    // one value and no gaps arise. For a shift by 5 to the right, centre (20, 20) moves to (25,
    // 20), whose value comes from (20, 20) again.
    return sampleAround(warpedCentre, [&](int x, int y) {
        const Point2D source = core::transformPoint16(inverse, {x, y});
        return image(source.y, source.x);
    });
}

int patchSsd(const Patch9x9& a, const Patch9x9& b) {
    return sumOfSquaredDifferences(a, b) / Patch9x9::kArea;
}

int patchZeroMeanSsd(const Patch9x9& a, const Patch9x9& b) {
    const int difference = sumOf(a) - sumOf(b);
    // If `a` is `b` plus 10 everywhere, both terms are 100 · `kArea` and the distance is 0.
    return static_cast<int>((sumOfSquaredDifferences(a, b) - difference * difference / kArea) / kArea);
}

int patchNccDistance(const Patch9x9& a, const Patch9x9& b) {
    constexpr double kMinNorm = 1e-5;
    const double covariance = centredProduct(a, b);
    const double norm = std::sqrt(centredProduct(a, a) * centredProduct(b, b));
    // Leaves before the division when a patch is flat, since its norm is 0.
    if (covariance <= 0 || norm < kMinNorm) return patchMaxDistance();
    // A correlation of 1 gives 0 and one of 0.75 a quarter of the maximum, rounded to nearest.
    return static_cast<int>(std::fma(1 - covariance / norm, patchMaxDistance(), 0.5));
}

}  // namespace kelm
