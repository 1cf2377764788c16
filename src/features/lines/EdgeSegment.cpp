/*
 * Packs a segment into the integer fields of a feature point and reads its direction back, with
 * angles held in 1/10000 rad.
 */
#include "features/lines/EdgeSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Saturate.h"

namespace kelm {

FeaturePoint lineFeature(const EdgeSegment& segment, int levelCode) {
    FeaturePoint feature(Point2D::rounded(segment.pointAt(0.5f)), 0);
    feature.kind = FeatureKind::LineSegment;
    feature.orientation = lineOrientation(segment.direction());
    feature.scaleCode = saturateCast<uint16_t>(segment.direction().length());
    feature.strength = saturateCast<int16_t>(segment.pointCount);
    feature.levelCode = saturateCast<int8_t>(levelCode);
    return feature;
}

int16_t lineOrientation(const Vector2D& direction) {
    // Adding a half before the floor rounds to the nearest unit, for negative angles too.
    return saturateCast<int16_t>(std::floor(direction.angle() * kAngleUnitsPerRadian + 0.5f));
}

Vector2D lineDirection(const FeaturePoint& line) {
    return {std::cos(lineAngle(line)), std::sin(lineAngle(line))};
}

int orientationDifference(const FeaturePoint& a, const FeaturePoint& b) {
    constexpr int kTurn = static_cast<int>(2 * kPi * kAngleUnitsPerRadian);
    const int difference = std::abs(a.orientation - b.orientation);
    // Orientations of 31000 and -31000 differ by 62000, but only by 831 the other way round. The
    // inner `abs` covers a difference just above the truncated `kTurn`, such as 31416 and -31416.
    return std::min(difference, std::abs(kTurn - difference));
}

}  // namespace kelm
