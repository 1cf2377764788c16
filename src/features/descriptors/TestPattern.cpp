/*
 * Draws the random points of a binary descriptor's tests and stores them already turned to each
 * orientation bin. The constructor and setBasePoints both rebuild the whole array through
 * withRotatedCopies, so the bins cannot get out of step with bin 0. pointsFacing then only has to
 * turn an orientation into an offset in that array.
 */
#include "features/descriptors/TestPattern.h"

#include <cmath>
#include <utility>

#include "features/FeaturePoint.h"
#include "math/Random.h"
#include "math/Scalar.h"
#include "math/geometry/Angles.h"

namespace kelm {
namespace {

Point2D drawPoint() {
    constexpr float kSigma = 7.4f;
    constexpr float kRadius = 15.0f;
    for (;;) {
        const auto [x, y] = core::gaussianRandom2D(kSigma, 0.0f, 0.0f);
        const Point2D point = Point2D::rounded({x, y});
        // Tested after rounding, so the limit holds for the point that is stored: (10, 11) passes,
        // while (9, 12) has length 15 and is drawn again.
        if (point.length() < kRadius) return point;
    }
}

Point2D drawPointAwayFrom(Point2D other) {
    constexpr int kLeastSquaredDistance = 50;
    for (;;) {
        const Point2D point = drawPoint();
        if (squaredDistance(point, other) >= kLeastSquaredDistance) return point;
    }
}

std::vector<Point2D> withRotatedCopies(std::span<const Point2D> base) {
    constexpr float kStep = kOrientationBinWidth * 0.0001f;

    std::vector<Point2D> points(base.begin(), base.end());
    points.reserve(base.size() * kOrientationBinCount);
    for (int bin = 1; bin < kOrientationBinCount; ++bin) {
        const float angle = static_cast<float>(bin) * kStep;
        const float c = core::fastCos(angle);
        const float s = core::fastSin(angle);
        // Each bin turns the base points and not the bin before it, so rounding errors do not add
        // up.
        for (const Point2D point : base) {
            const Vector2D p = point.toVector2D();
            points.push_back(Point2D::rounded({p.x * c - p.y * s, p.x * s + p.y * c}));
        }
    }
    return points;
}

int orientationBin(int16_t orientation) {
    constexpr float kTurn = kAngleUnitsPerRadian * (2 * kPi);
    const float angle = static_cast<float>(orientation) + (orientation < 0 ? kTurn : 0.0f);
    // Just below a full turn, as for orientation −1, the rounding gives 36, which the remainder
    // takes back to bin 0.
    return static_cast<int>(std::floor(angle / kOrientationBinWidth + 0.5f)) % kOrientationBinCount;
}

}  // namespace

TestPattern::TestPattern(Layout layout, int testCount) : layout_(layout), testCount_(testCount) {
    points_ = withRotatedCopies(drawBasePoints());
}

bool TestPattern::setBasePoints(std::span<const Point2D> base) {
    if (std::cmp_not_equal(base.size(), pointCount())) return false;
    // The new vector is complete before the assignment, so base may be a view of points_ itself.
    points_ = withRotatedCopies(base);
    return true;
}

const Point2D* TestPattern::pointsFacing(int16_t orientation) const {
    return points_.data() + static_cast<ptrdiff_t>(orientationBin(orientation)) * pointCount();
}

std::vector<Point2D> TestPattern::drawBasePoints() const {
    std::vector<Point2D> base(pointCount());
    for (size_t i = 0; i < base.size(); ++i) {
        // In pairs, point 2 starts a new test and may lie close to point 1.
        const bool endsTest = layout_ == Layout::Pairs ? i % 2 == 1 : i > 0;
        base[i] = endsTest ? drawPointAwayFrom(base[i - 1]) : drawPoint();
    }
    return base;
}

}  // namespace kelm
