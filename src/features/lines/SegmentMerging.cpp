/*
 * Joins line features that are broken pieces of the same line. `mergeSegments` sorts the features
 * by their distance from the origin, tests near neighbours with `mergeable` and unites those that
 * pass in a union-find. Membership is therefore transitive: two pieces that fail the test against
 * each other still end up together if a third connects them. `mergeGroup` then fits one line to
 * the end points of each group, working in swapped coordinates when the line is steep.
 */
#include "features/lines/SegmentMerging.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/Saturate.h"
#include "features/lines/EdgeSegment.h"
#include "math/UnionFind.h"

namespace kelm {
namespace {

/// How far, in radians, the direction of a segment of this length may be off: by about a pixel over its length, which
/// is padded so that a short segment does not fit everything, and by a little more whatever the length.
float angleTolerance(float length) {
    constexpr float kLengthPadding = 10.0f;
    constexpr float kLeastTolerance = 0.02f;
    // A length of 40 allows 1 / 50 + 0.02 = 0.04 rad, and a length of 0 the most, 0.12 rad.
    return 1.0f / (length + kLengthPadding) + kLeastTolerance;
}

bool pointsAlong(const FeaturePoint& line, float angle) {
    // The sine ignores half turns, so it does not matter whether the angle leads from the first
    // piece to the second or back.
    return std::abs(std::sin(lineAngle(line) - angle)) <= std::sin(angleTolerance(line.scaleCode));
}

/// Coordinates (u, v) in which a line has a slope of at most 1: (x, y), or for a steep line (y, x).
struct LineAxes {
    bool isSteep;

    /// Converts either way.
    template <typename Point>
    Point operator()(const Point& p) const {
        // Swapping twice restores the point, which is why one operator serves both directions.
        return isSteep ? Point(p.y, p.x) : p;
    }
};

/// v = slope · u + intercept.
struct Regression {
    float slope;
    float intercept;
};

/// Each feature counts as its two end points.
std::optional<Regression> regress(std::span<const FeaturePoint> group, LineAxes axes) {
    constexpr double kMinDeterminant = 1e-6;
    double sumU = 0, sumV = 0, sumUU = 0, sumUV = 0;
    for (const FeaturePoint& member : group) {
        const Point2D middle = axes(member.position());
        const Vector2D direction = axes(lineDirection(member));
        // The end points lie at the middle plus and minus half the length along the unit
        // direction. In the sum of their squares the mixed parts cancel, leaving twice (middle² +
        // half² · direction²). That factor 2 is common to all sums and left out, so `count` is the
        // number of features, not of end points.
        const double halfLength2 = 0.25 * member.scaleCode * member.scaleCode;
        const double mixedWeight = axes.isSteep ? halfLength2 : std::trunc(halfLength2);
        sumU += middle.x;
        sumV += middle.y;
        sumUU += middle.x * middle.x + halfLength2 * direction.x * direction.x;
        sumUV += middle.x * middle.y + mixedWeight * direction.x * direction.y;
    }

    const auto count = static_cast<double>(group.size());
    const double determinant = count * sumUU - sumU * sumU;
    // The determinant vanishes when all end points share one u, as for a single feature of length
    // 0; no slope can be found then.
    if (std::abs(determinant) < kMinDeterminant) return std::nullopt;
    return Regression{static_cast<float>((count * sumUV - sumU * sumV) / determinant),
                      static_cast<float>((sumUU * sumV - sumU * sumUV) / determinant)};
}

/// The smallest and largest u of any end point.
std::pair<int, int> extentOf(std::span<const FeaturePoint> group, LineAxes axes) {
    // Needs a group that is not empty.
    int low = axes(group.front().position()).x;
    int high = low;
    for (const FeaturePoint& member : group) {
        const int middle = axes(member.position()).x;
        const int reach = static_cast<int>(std::abs(0.5f * member.scaleCode * axes(lineDirection(member)).x) + 0.5f);
        low = std::min(low, middle - reach);
        high = std::max(high, middle + reach);
    }
    return {low, high};
}

/// Pieces of one line pass the origin at about the same signed distance, so only those are compared.
UnionFind groupPieces(std::span<const FeaturePoint> features, int imageWidth, float mergeGap) {
    const int count = static_cast<int>(features.size());
    std::vector<std::pair<float, int>> byOffset(count);
    for (int i = 0; i < count; ++i) {
        // The direction is a unit vector, so the cross product is the distance in pixels. Its sign
        // depends on the sense of the line, which does no harm, as `mergeable` rejects opposite
        // senses.
        byOffset[i] = {features[i].position().toVector2D().cross(lineDirection(features[i])), i};
    }
    std::sort(byOffset.begin(), byOffset.end());

    const auto width = static_cast<float>(imageWidth);
    // The offset window grows with the image, because a small error in angle shifts a line more
    // the farther it is from the origin. For a width of 640 and a `mergeGap` of 1 it is 640 * (1 /
    // 330 + 0.02), about 14.7 pixels.
    const float window = width * angleTolerance(width / (mergeGap + 1.0f));
    UnionFind groups(count);
    for (auto a = byOffset.begin(); a != byOffset.end(); ++a) {
        // The sort lets the inner loop stop at the first offset outside the window. Each pair is
        // tested once.
        for (auto b = a + 1; b != byOffset.end() && b->first - a->first < window; ++b) {
            if (mergeable(features[a->second], features[b->second], mergeGap)) groups.unite(a->second, b->second);
        }
    }
    return groups;
}

}  // namespace

bool mergeable(const FeaturePoint& a, const FeaturePoint& b, float mergeGap) {
    const float lengthA = a.scaleCode;
    const float lengthB = b.scaleCode;
    const float tolerance = angleTolerance(lengthA) + angleTolerance(lengthB);
    if (orientationDifference(a, b) > static_cast<int>(kAngleUnitsPerRadian * tolerance)) return false;

    const Vector2D link = b.position().toVector2D() - a.position().toVector2D();
    // The distance of the middles less half of each length. Lengths of 40 and 20 with middles 36
    // apart leave a gap of 6, which a `mergeGap` of 0.5 accepts, since it allows 10. Overlapping
    // pieces come out negative.
    const float gap = link.length() - (lengthA + lengthB) / 2;
    if (gap < 0.0f || gap > std::min(lengthA, lengthB) * mergeGap) return false;

    const float linkAngle = link.angle();
    // Parallel pieces side by side pass the orientation test; they fail here, because the link
    // between their middles runs across them.
    return pointsAlong(a, linkAngle) && pointsAlong(b, linkAngle);
}

FeaturePoint mergeGroup(std::span<const FeaturePoint> group) {
    constexpr float kSineOfDiagonal = 0.70710677f;
    // Fields that are not set below keep the values of the first feature.
    FeaturePoint merged = group.front();
    const Vector2D sense = lineDirection(merged);
    // From 45 degrees on the axes are swapped, which keeps the fitted slope moderate and a
    // vertical line finite.
    const LineAxes axes{.isSteep = std::abs(sense.y) >= kSineOfDiagonal};
    const std::optional<Regression> line = regress(group, axes);
    if (!line) return merged;

    const auto [low, high] = extentOf(group, axes);
    const auto u = static_cast<float>((low + high) / 2);
    // The fit knows no sense, so the sign comes from the first feature: if that points towards
    // negative u, a slope of 0.1 gives (-1, -0.1).
    const Vector2D direction = axes(Vector2D(1.0f, line->slope) * std::copysign(1.0f, axes(sense).x));
    merged.setPosition(Point2D::rounded(axes(Vector2D(u, u * line->slope + line->intercept))));
    // The extent is measured along u and has to be stretched to the length along the line: a slope
    // of 0.75 and an extent of 40 give 1.25 * 40 = 50.
    merged.scaleCode = saturateCast<uint16_t>(direction.length() * static_cast<float>(high - low));
    merged.orientation = lineOrientation(direction);
    // The first member is left out, as its strength is already in `merged`.
    for (const FeaturePoint& member : group.subspan(1)) {
        merged.strength = saturateCast<int16_t>(merged.strength + member.strength);
    }
    return merged;
}

std::vector<FeaturePoint> mergeSegments(std::span<const FeaturePoint> features, int imageWidth, float mergeGap) {
    const std::vector<int> next = groupPieces(features, imageWidth, mergeGap).nextInSet();
    std::vector<bool> absorbed(features.size());
    std::vector<FeaturePoint> lines;
    std::vector<FeaturePoint> group;
    for (int first = 0; first < std::ssize(features); ++first) {
        if (absorbed[first]) continue;

        group = {features[first]};
        // Follows the chain of the set until an element that is its own successor. The members are
        // marked so that the outer loop does not report them again.
        for (int i = first; next[i] != i; i = next[i]) {
            absorbed[next[i]] = true;
            group.push_back(features[next[i]]);
        }
        lines.push_back(group.size() == 1 ? group.front() : mergeGroup(group));
    }
    return lines;
}

}  // namespace kelm
