/*
 * Walks round a region of pixels by always trying the neighbour offsets in the same rotational
 * order. The public overloads differ in the offsets, the threshold and the first direction, and
 * all of them end in one walk. That walk relies on the offsets being sorted by angle with
 * opposites half the list apart, which circleOffsets guarantees by building the circle from
 * quarter turns.
 */
#include "barcode/contour/ContourTracers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "barcode/contour/ContourMeasures.h"

namespace kelm {
namespace {

/// In the order of `TraceDirection`.
constexpr std::array<Point2D, 4> kFourNeighbours = {{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}};

struct Region {
    MatrixView<uint8_t> image;
    uint8_t threshold;

    // The comparison is strict, so a threshold of 0 selects every pixel that is not 0, and one of
    // 255 selects none.
    [[nodiscard]] bool contains(Point2D p) const { return image(p.y, p.x) > threshold; }

    /// The index of the first offset that leads from `p` out of the region, or their number.
    [[nodiscard]] size_t firstWayOut(Point2D p, std::span<const Point2D> offsets) const {
        const auto leadsOut = [&](Point2D offset) { return !contains(p + offset); };
        return static_cast<size_t>(std::find_if(offsets.begin(), offsets.end(), leadsOut) - offsets.begin());
    }
};

/// Opposite offsets lie half of `offsets` apart. That makes every step reversible, so the walk comes back to its start.
std::optional<float> followBoundary(const Region& region, std::span<const Point2D> offsets, Point2D start,
                                    size_t direction, PointList16& contour) {
    const size_t count = offsets.size();
    contour.clear();
    // With no offsets firstWayOut returns 0, which equals the count, so the walk is refused before
    // anything is taken modulo `count`.
    if (start.x < 1 || start.y < 1 || !region.contains(start) || region.firstWayOut(start, offsets) == count) {
        return std::nullopt;
    }

    contour.append(start);
    Point2D at = start;
    // After a step the way back is still open and is the last direction tried, so `turns` can
    // reach `count` only at a start with no neighbour in the region. The contour is then that one
    // pixel.
    for (size_t turns = 0; turns < count && !contour.full();) {
        const Point2D next = at + offsets[direction];
        if (!region.contains(next)) {
            direction = (direction + 1) % count;
            ++turns;
            continue;
        }
        if (next == start) break;
        contour.append(at = next);
        // The search resumes one place past the way back. With four neighbours, a step left (1) is
        // followed by trying up (0), which keeps the outside on the right.
        direction = (direction + count / 2 + 1) % count;
        turns = 0;
    }
    return -polygonArea(contour.points());
}

}  // namespace

std::optional<float> traceContourFrom(MatrixView<uint8_t> mask, Point2D start, TraceDirection direction,
                                      PointList16& contour) {
    return traceContourFrom(mask, 0, start, direction, contour);
}

std::optional<float> traceContourFrom(MatrixView<uint8_t> image, uint8_t threshold, Point2D start,
                                      TraceDirection direction, PointList16& contour) {
    return followBoundary({image, threshold}, kFourNeighbours, start, static_cast<size_t>(direction), contour);
}

std::optional<float> traceContourFrom(MatrixView<uint8_t> image, uint8_t threshold, Point2D start,
                                      PointList16& contour) {
    contour.clear();
    if (Region{image, threshold}.contains(start - Point2D(1, 0))) return std::nullopt;
    return traceContourFrom(image, threshold, start, TraceDirection::Left, contour);
}

std::optional<float> traceContourFrom(MatrixView<uint8_t> image, uint8_t threshold, Point2D start, int radius,
                                      PointList16& contour) {
    const Region region{image, threshold};
    const std::vector<Point2D> offsets = circleOffsets(radius);
    // A start without a way out gives an index past the end, which followBoundary rejects before
    // using it.
    return followBoundary(region, offsets, start, region.firstWayOut(start, offsets), contour);
}

std::vector<Point2D> circleOffsets(int radius) {
    constexpr int kMaxRadius = 1000;
    if (radius < 0 || radius > kMaxRadius) return {};

    // An eighth of the circle, its mirror image in the diagonal, and that quarter turned three times.
    const int reach = radius + 1;
    std::vector<Point2D> offsets;
    for (int across = 0; across < reach; ++across) {
        const auto up = static_cast<int>(std::lround(std::sqrt(reach * reach - across * across)));
        if (across > up) break;
        offsets.emplace_back(-across, -up);
    }
    // Going backwards keeps the order by angle. The diagonal would be its own mirror image, and
    // the mirror of offset 0 is left out because it opens the next quarter.
    for (size_t i = offsets.size() - 1; i > 0; --i) {
        const Point2D offset = offsets[i];
        if (offset.x != offset.y) offsets.emplace_back(offset.y, offset.x);
    }
    // The loop also reads offsets that it has appended. Two quarter turns negate an offset, which
    // puts opposites half the list apart.
    for (size_t i = 0, quarter = offsets.size(); i < 3 * quarter; ++i) {
        const Point2D offset = offsets[i];
        offsets.emplace_back(offset.y, -offset.x);
    }
    return offsets;
}

}  // namespace kelm
