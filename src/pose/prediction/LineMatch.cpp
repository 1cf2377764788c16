/*
 * Recovers how the image turned and shifted between two frames from straight edges. `matchLines`
 * pairs features and turns them into lines around the image centre. `estimateRotation` averages
 * the turn of their normals, and `estimateTranslation` needs that angle, as it rotates the earlier
 * points before comparing them with the later ones. Both estimates give nothing when the matches
 * contradict each other too much.
 */
#include "pose/prediction/LineMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "features/lines/EdgeSegment.h"
#include "math/geometry/Angles.h"
#include "math/geometry/Matrix2x2.h"

namespace kelm {
namespace {

/// In square pixels.
int64_t squaredLineDistance(const FeaturePoint& a, const FeaturePoint& b) {
    // Weighs a turn of one radian like 60 pixels of distance, so half a radian adds about 30² =
    // 900.
    constexpr int kPixelsPerRadian = 60;
    const int turn = orientationDifference(a, b) * kPixelsPerRadian / kAngleUnitsPerRadian;
    return squaredDistance(a.position(), b.position()) + turn * turn;
}

/// Null if no candidate is near, or if another is almost as near.
const FeaturePoint* distinctNearest(const FeaturePoint& line, std::span<const FeaturePoint> candidates) {
    constexpr int64_t kMaxDistance2 = 6000;
    constexpr int64_t kMarginWeight = 4;
    const FeaturePoint* nearest = nullptr;
    // Both start at the limit, so a lone candidate is measured against 6000 and must come below
    // 4800.
    int64_t best = kMaxDistance2;
    int64_t second = kMaxDistance2;
    for (const FeaturePoint& candidate : candidates) {
        const int64_t distance2 = squaredLineDistance(line, candidate);
        if (distance2 < best) {
            second = std::exchange(best, distance2);
            nearest = &candidate;
        } else {
            second = std::min(second, distance2);
        }
    }
    // The same as best < 0.8 · second: 1000 passes against 1300 but not against 1200. Two exact
    // hits, 0 and 0, fail as well.
    return best < kMarginWeight * (second - best) ? nearest : nullptr;
}

Line2D normalisedLine(const FeaturePoint& feature, Size frameSize) {
    const Vector2D extent(static_cast<float>(frameSize.width), static_cast<float>(frameSize.height));
    // Dividing both axes by the width keeps angles true. At 640 by 480, (480, 240) becomes (0.25,
    // 0); with direction (0, 1) the line is -x + 0.25 = 0.
    const Vector2D middle = (feature.position().toVector2D() - extent / 2) / extent.x;
    const Vector2D direction = lineDirection(feature);
    return {-direction.y, direction.x, middle.cross(direction)};
}

float sineOfTurn(const LineMatch& match) {
    return match.previous.normal().cross(match.current.normal());
}

Vector2D nearestToOrigin(const Line2D& line) {
    // The foot of the perpendicular from the origin, which holds because the normal has length 1.
    return line.normal() * -line.c;
}

/// The meeting point of lines that cross at less than π / 8 is too uncertain.
bool crossClearly(const Line2D& a, const Line2D& b) {
    constexpr float kMaxCosine = 0.9238795f;
    return std::abs(a.normal().dot(b.normal())) <= kMaxCosine;
}

/// The translation that two matches speak for. Parallel lines show only its part across them.
std::optional<Vector2D> translationOfPair(const LineMatch& a, const LineMatch& b, const Matrix2x2& rotation) {
    // Takes the shift from `a` alone; `b` matters here just for being parallel.
    if (b.previous.isParallel(a.previous)) return nearestToOrigin(a.current) - rotation * nearestToOrigin(a.previous);
    if (!crossClearly(a.previous, b.previous) || !crossClearly(a.current, b.current)) return std::nullopt;

    const Vector2D before = a.previous.intersection(b.previous).toVector2D();
    const Vector2D after = a.current.intersection(b.current).toVector2D();
    return after - rotation * before;
}

bool agreeOn(const Vector2D& mean, std::span<const Vector2D> translations) {
    constexpr float kMaxRelativeDeviation2 = 0.8f;
    constexpr float kSmallTranslation2 = 0.0005f;
    const float length2 = mean.squaredLength();
    const auto agreeing = std::count_if(translations.begin(), translations.end(), [&](const Vector2D& translation) {
        // Compares squares, so a shift may stray by up to about 0.89 of the mean's length. With a
        // mean of 0 none can agree.
        return (translation - mean).squaredLength() < kMaxRelativeDeviation2 * length2;
    });
    // Of 10 shifts 8 must agree, or 9 if the mean is at most about 0.022 frame widths long.
    const int requiredPercent = length2 <= kSmallTranslation2 ? 90 : 80;
    return 100 * agreeing >= requiredPercent * std::ssize(translations);
}

}  // namespace

std::vector<LineMatch> matchLines(std::span<const FeaturePoint> previous, std::span<const FeaturePoint> current,
                                  Size frameSize) {
    std::vector<LineMatch> matches;
    if (frameSize.width <= 0 || frameSize.height <= 0) return matches;

    for (const FeaturePoint& line : current) {
        if (const FeaturePoint* origin = distinctNearest(line, previous)) {
            matches.push_back({normalisedLine(*origin, frameSize), normalisedLine(line, frameSize)});
        }
    }
    return matches;
}

std::optional<float> estimateRotation(std::span<const LineMatch> matches) {
    constexpr float kMaxMeanDeviation = 2 * kPi / 100;
    if (matches.empty()) return std::nullopt;
    const auto count = static_cast<float>(matches.size());

    float sum = 0.0f;
    for (const LineMatch& match : matches) sum += sineOfTurn(match);
    const float angle = sum / count;

    float deviation = 0.0f;
    for (const LineMatch& match : matches) deviation += std::abs(angle - sineOfTurn(match));
    // Sines of 0.1 and 0.2 deviate by 0.05 on average and pass the limit of about 0.063; 0.1 and
    // 0.3 do not. A single match agrees with itself.
    return deviation / count < kMaxMeanDeviation ? std::optional(angle) : std::nullopt;
}

std::optional<Vector2D> estimateTranslation(std::span<const LineMatch> matches, float angle) {
    const Matrix2x2 rotation = Matrix2x2().rotate(angle);
    std::vector<Vector2D> translations;
    for (size_t i = 0; i < matches.size(); ++i) {
        // Takes each pair once, so 15 matches give up to 105 shifts and a single match gives none.
        for (size_t j = i + 1; j < matches.size(); ++j) {
            if (const auto shift = translationOfPair(matches[i], matches[j], rotation)) translations.push_back(*shift);
        }
    }
    if (translations.empty()) return std::nullopt;

    const Vector2D sum = std::accumulate(translations.begin(), translations.end(), Vector2D());
    const Vector2D mean = sum / static_cast<float>(translations.size());
    return agreeOn(mean, translations) ? std::optional(mean) : std::nullopt;
}

}  // namespace kelm
