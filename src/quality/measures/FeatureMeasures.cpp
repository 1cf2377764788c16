/*
 * Turns detected corners and line segments into scores. Each image function picks a pyramid level
 * by area, runs a detector on it and hands the features to a static `of`, which does the
 * arithmetic and needs no image. A missing level yields the default scores. `incline` works on the
 * result of the line search and judges how far the dominant direction leans from the nearest axis.
 */
#include "quality/measures/FeatureMeasures.h"

#include <algorithm>
#include <cmath>

#include "features/corners/FASTDetector.h"
#include "features/lines/LineDetector.h"
#include "math/Histogram.h"
#include "math/geometry/Angles.h"

namespace kelm {
namespace {

ImagePtr levelOfArea(const Image& image, int area) {
    return image.getPyramidLevel(image.pyramidLevelCountForArea(area));
}

float centralityOf(std::span<const FeaturePoint> corners, Size imageSize) {
    constexpr size_t kFewestCorners = 50;
    constexpr float kCentreStart = 0.2f;
    constexpr float kCentreEnd = 0.8f;
    constexpr float kCentreArea = 0.36f;
    constexpr float kRimArea = 0.64f;
    // Too few corners make the ratio of inside to outside meaningless.
    if (corners.size() < kFewestCorners) return 0;

    const Vector2D extent(static_cast<float>(imageSize.width), static_cast<float>(imageSize.height));
    const Point2D start = Point2D::rounded(extent * kCentreStart);
    const Point2D end = Point2D::rounded(extent * kCentreEnd);
    const auto inside = std::count_if(corners.begin(), corners.end(), [&](const FeaturePoint& corner) {
        // The comparisons are strict, so a corner on the border of the central box counts as
        // outside.
        return corner.x > start.x && corner.x < end.x && corner.y > start.y && corner.y < end.y;
    });
    const auto outside = std::ssize(corners) - inside;
    // Without this the density ratio below would divide by 0.
    if (outside == 0) return 1;
    // Compares corners per unit of area inside and outside. With 50 of each, the ratio is (50 /
    // 0.36) / (50 / 0.64) ≈ 1.78 and the score about 0.83.
    return 1 - std::exp(-(static_cast<float>(inside) / kCentreArea) / (static_cast<float>(outside) / kRimArea));
}

}  // namespace

CornerScores CornerScores::of(std::span<const FeaturePoint> corners, Size imageSize) {
    constexpr float kFourthRootOf20000 = 11.892071f;
    // Two square roots give the fourth root. 1250 corners, a sixteenth of 20000, therefore score
    // one half.
    const float root = std::sqrt(std::sqrt(static_cast<float>(corners.size())));
    return {std::min(root / kFourthRootOf20000, 1.0f), centralityOf(corners, imageSize)};
}

LineDirection LineDirection::of(std::span<const FeaturePoint> segments) {
    constexpr int kHalfTurn = kAngleUnitsPerTurn / 2;
    constexpr int kBins = 90;
    // Rounded up so that 90 bins of whole units span at least half a turn.
    constexpr int kBinWidth = (kHalfTurn + kBins - 1) / kBins;
    if (segments.empty()) return {};

    Histogram lengths(0, kBins * kBinWidth, kBins);
    for (const FeaturePoint& segment : segments) {
        // A segment has no sense, so directions half a turn apart must share a bin.
        const int direction = segment.orientation > 0 ? segment.orientation : segment.orientation + kHalfTurn;
        // Weighted by `scaleCode`, so one long segment can outweigh several short ones.
        lengths.addToBin(direction / kBinWidth, segment.scaleCode);
    }

    const std::span<const uint32_t> bins = lengths.counts();
    const auto peak = std::max_element(bins.begin(), bins.end());
    // The angle is the centre of the peak bin, and the earliest bin wins a tie. With everything in
    // one bin the strength is 90, the number of bins.
    return {(static_cast<float>(peak - bins.begin()) + 0.5f) * kBinWidth / kAngleUnitsPerRadian,
            lengths.total() == 0 ? 0 : static_cast<float>(*peak) / lengths.meanBinCount()};
}

CornerScores featureMeasures(const Image& image) {
    constexpr int kLargestArea = 480000;
    constexpr uint32_t kFrameId = 1;
    constexpr int kAllThatPass = 0;
    const ImagePtr level = levelOfArea(image, kLargestArea);
    if (!level) return {};

    FASTDetector detector({.pattern = 9,
                           .border = 5,
                           .minShiTomasiScore = 40,
                           .countTolerance = 100,
                           .nonmaxType = NonmaxType::Neighbours,
                           .initialThreshold = 15});
    return CornerScores::of(detectFrame(detector, level, kFrameId, kAllThatPass)->features(), level->size());
}

LineDirection dominantLineDirection(const Image& image) {
    constexpr int kLargestArea = 10000;
    constexpr uint32_t kFrameId = 0;
    constexpr int kWantedSegments = 100;
    const ImagePtr level = levelOfArea(image, kLargestArea);
    if (!level) return {};

    LineDetector detector(/*minLength=*/8, /*countTolerance=*/200, /*anchorThreshold=*/4, /*levelSize=*/400);
    return LineDirection::of(detectFrame(detector, level, kFrameId, kWantedSegments)->features());
}

float incline(const LineDirection& direction) {
    constexpr float kDominantStrength = 8;
    if (direction.strength < kDominantStrength) return 0;
    // The smaller of |sin| and |cos| is the sine of the angle to the nearer axis, whichever
    // quadrant the direction lies in.
    const float sineToAxis = std::min(std::fabs(std::sin(direction.angle)), std::fabs(std::cos(direction.angle)));
    // For 120° the smaller value is 0.5, which is 30° from an axis and so gives 30 / 45 ≈ 0.67.
    return std::asin(sineToAxis) / (kPi / 4);
}

}  // namespace kelm
