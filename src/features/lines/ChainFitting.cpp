#include "features/lines/ChainFitting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm {
namespace {

using Chain = std::span<const Point2D>;

/// The mean of some points, and their second moments about it.
struct Scatter {
    Vector2D mean;
    double xx;
    double xy;
    double yy;
};

Scatter scatterOf(Chain points) {
    // Integer sums about the first point are exact, so one pass loses nothing.
    const Point2D origin = points.front();
    int64_t sumX = 0, sumY = 0, sumXX = 0, sumXY = 0, sumYY = 0;
    for (const Point2D p : points) {
        const int64_t x = p.x - origin.x;
        const int64_t y = p.y - origin.y;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
        sumYY += y * y;
    }

    const auto count = static_cast<double>(points.size());
    const double meanX = static_cast<double>(sumX) / count;
    const double meanY = static_cast<double>(sumY) / count;
    return {{static_cast<float>(origin.x + meanX), static_cast<float>(origin.y + meanY)},
            static_cast<double>(sumXX) - count * meanX * meanX,
            static_cast<double>(sumXY) - count * meanX * meanY,
            static_cast<double>(sumYY) - count * meanY * meanY};
}

bool isStraight(const LineFit& fit, float fitTolerance) {
    return fit.residual <= static_cast<float>(fit.line.pointCount) * fitTolerance;
}

/// Drops points from the front of `chain` until it starts with a straight stretch, and returns the line of that.
std::optional<EdgeSegment> seedSegment(Chain& chain, const Straightness& straightness) {
    const size_t length = std::max(straightness.minLength, 2);
    for (; chain.size() >= length; chain = chain.subspan(1)) {
        const std::optional<LineFit> fit = fitLine(chain.first(length));
        if (fit && isStraight(*fit, straightness.fitTolerance)) return fit->line;
    }
    return std::nullopt;
}

/// The number of points from `first` on that stay within `tolerance` of the line.
template <typename Iterator>
int countFollowers(Iterator first, Iterator last, const EdgeSegment& line, float tolerance) {
    const auto follows = [&](Point2D p) { return pointLineDistance(line, p.toVector2D()) <= tolerance; };
    return static_cast<int>(std::find_if_not(first, last, follows) - first);
}

/// Extends a segment that covers the first points of `chain`.
EdgeSegment growSegment(Chain chain, EdgeSegment segment, const Straightness& straightness) {
    while (true) {
        const Chain rest = chain.subspan(segment.pointCount);
        const int followers = countFollowers(rest.begin(), rest.end(), segment, straightness.distanceTolerance);
        if (followers == 0) return segment;
        segment.pointCount += followers;

        const std::optional<LineFit> fit = fitLine(chain.first(segment.pointCount));
        if (!fit) return segment;
        segment = fit->line;
        if (!isStraight(*fit, straightness.fitTolerance)) return segment;
    }
}

/// If the `rest` of the chain returns to the segment's first point, moves its last points to the segment as far as they
/// lie on its line.
void closeChain(Point2D firstPoint, EdgeSegment& segment, Chain& rest) {
    constexpr int kNeighbourDistance2 = 2;
    constexpr float kTolerance = 0.75f;
    if (rest.empty() || squaredDistance(firstPoint, rest.back()) > kNeighbourDistance2) return;

    const int followers = countFollowers(rest.rbegin(), rest.rend(), segment, kTolerance);
    if (followers == 0) return;

    segment = segment.withEnds(projectOntoLine(segment, rest.last(followers).front().toVector2D()), segment.end());
    segment.pointCount += followers;
    rest = rest.first(rest.size() - followers);
}

}  // namespace

std::optional<LineFit> fitLine(Chain points) {
    if (points.empty()) return std::nullopt;
    const auto [mean, xx, xy, yy] = scatterOf(points);

    // The smaller eigenvalue of the scatter matrix, and its eigenvector from the better conditioned row.
    const double residual = (xx + yy - std::sqrt((yy - xx) * (yy - xx) + 4 * xy * xy)) / 2;
    const Vector2D normal = yy > xx ? Vector2D(static_cast<float>(residual - yy), static_cast<float>(xy))
                                    : Vector2D(static_cast<float>(xy), static_cast<float>(residual - xx));
    if (normal.squaredLength() == 0.0f) return std::nullopt;

    const Vector2D unitNormal = normal / std::sqrt(normal.squaredLength());
    const Vector2D first = points.front().toVector2D();
    const Vector2D last = points.back().toVector2D();
    const Vector2D start = first - unitNormal * unitNormal.dot(first - mean);
    const Vector2D end = last - unitNormal * unitNormal.dot(last - mean);
    if (start == end) return std::nullopt;

    return LineFit{{start.x, start.y, end.x, end.y, static_cast<int>(points.size())}, static_cast<float>(residual)};
}

void fitChain(Chain chain, const Straightness& straightness, std::vector<EdgeSegment>& segments) {
    while (const std::optional<EdgeSegment> seed = seedSegment(chain, straightness)) {
        EdgeSegment segment = growSegment(chain, *seed, straightness);
        Chain rest = chain.subspan(segment.pointCount);
        closeChain(chain.front(), segment, rest);
        segments.push_back(segment);
        chain = rest;
    }
}

}  // namespace kelm
