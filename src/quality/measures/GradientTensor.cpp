/*
 * Sums length-weighted second moments of gradients over a rectangle and reduces them to an energy
 * and an anisotropy. Tensors hold plain sums, so those of several rectangles can be added before
 * anything is divided by the weight. `principalAngle` finds the main axis, `momentAlong` gives the
 * mean square along it or across it, and `ofMoments` turns those two values into scores.
 */
#include "quality/measures/GradientTensor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "image/filters/Measures.h"

namespace kelm {
namespace {

/// Partial sums side by side. A single running sum would fix the order of the additions and so keep the loop scalar.
class LaneSums {
public:
    static constexpr int kLanes = 128;

    /// At most `kLanes` pairs (dx, dy).
    void add(const int16_t* pairs, ptrdiff_t count) {
        for (ptrdiff_t i = 0; i < count; ++i) {
            const float dx = pairs[2 * i];
            const float dy = pairs[2 * i + 1];
            const float length = std::sqrt(dx * dx + dy * dy);
            // The moments below carry the same factor, so dividing them by this sum gives a
            // weighted mean.
            weight_[i] += length;
            xx_[i] += length * (dx * dx);
            xy_[i] += length * (dx * dy);
            yy_[i] += length * (dy * dy);
        }
    }

    [[nodiscard]] GradientTensor total() const { return {sum(weight_), sum(xx_), sum(xy_), sum(yy_)}; }

private:
    using Lanes = std::array<float, kLanes>;

    static float sum(const Lanes& lanes) { return std::accumulate(lanes.begin(), lanes.end(), 0.0f); }

    Lanes weight_{};
    Lanes xx_{};
    Lanes xy_{};
    Lanes yy_{};
};

}  // namespace

GradientTensor GradientTensor::of(const Image& gradients, int top, int left, Size size) {
    // Each pixel is a pair of values, so a row has twice as many elements as the image has
    // columns.
    const MatrixView<int16_t> pairs(gradients.elements<int16_t>().data(), gradients.height(), 2 * gradients.width());
    LaneSums sums;
    for (int y = top; y < top + size.height; ++y) {
        for (int x = 0; x < size.width; x += LaneSums::kLanes) {
            // A width of 300 is added in runs of 128, 128 and 44. The last must be cut short to
            // stay within the lanes and the rectangle.
            sums.add(&pairs.unchecked(y, 2 * (left + x)), std::min(LaneSums::kLanes, size.width - x));
        }
    }
    return sums.total();
}

GradientTensor& GradientTensor::operator+=(const GradientTensor& other) {
    weight += other.weight;
    xx += other.xx;
    xy += other.xy;
    yy += other.yy;
    return *this;
}

float GradientTensor::principalAngle() const {
    // Closed form for the main axis of a symmetric 2 × 2 matrix. With xx = yy and a positive xy,
    // `atan2` gives π/2 and the result is π/4. The weakest direction lies at a right angle to it.
    return 0.5f * std::atan2(2 * xy, xx - yy);
}

float GradientTensor::momentAlong(float angle) const {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return (c * c * xx + 2 * c * s * xy + s * s * yy) / weight;
}

GradientScores GradientScores::ofMoments(float first, float second) {
    // Across gradients of a single direction, rounding leaves a moment of 0 or a little less.
    constexpr float kSmallestMoment = 1e-12f;
    const float lesser = std::max(std::min(first, second), kSmallestMoment);
    const float greater = std::max(first, second);
    // Moments of 1 and 4 give an anisotropy of 0.75. The greater one is a divisor, so callers rule
    // out a total weight of 0 first.
    return {std::log(lesser) / std::log(float{kGradientScale2040Sq}), (greater - lesser) / greater};
}

}  // namespace kelm
