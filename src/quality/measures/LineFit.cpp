/*
 * Fits a line by least squares, as the covariance of x and y over the variance of x.
 */
#include "quality/measures/LineFit.h"

#include <cmath>

namespace kelm::core {

float lineFitSlope(std::span<const Vector2D> points) {
    constexpr float kSmallestVariance = 1e-6f;
    constexpr float kVerticalSlope = 1e6f;
    if (points.empty()) return 0;

    const auto mean = [points](auto term) {
        float sum = 0;
        for (const Vector2D& point : points) sum += term(point);
        return sum / static_cast<float>(points.size());
    };
    const float meanX = mean([](Vector2D p) { return p.x; });
    const float meanY = mean([](Vector2D p) { return p.y; });
    // For (0, 0) and (2, 4) the variance is 2 - 1 = 1 and the covariance 4 - 2 = 2, so the slope
    // is 2.
    const float variance = mean([](Vector2D p) { return p.x * p.x; }) - meanX * meanX;
    const float covariance = mean([](Vector2D p) { return p.x * p.y; }) - meanX * meanY;

    // Rounding can leave a tiny variance of either sign, hence the absolute value. A covariance of
    // 0 takes the negative slope.
    if (std::fabs(variance) < kSmallestVariance) return covariance > 0 ? kVerticalSlope : -kVerticalSlope;
    return covariance / variance;
}

}  // namespace kelm::core
