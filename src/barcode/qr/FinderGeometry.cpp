#include "barcode/qr/FinderGeometry.h"

#include <algorithm>
#include <cmath>

#include "barcode/BlockBinarizer.h"
#include "math/shapes/PixelGeometry.h"
#include "math/shapes/Rect.h"

namespace kelm {
namespace {

/// The line y = slope x + intercept, in coordinates that are whole at the centres of pixels. |slope| ≤ 1.
struct ShallowLine {
    float slope = 0;
    float intercept = 0;

    [[nodiscard]] Vector2D at(float x) const { return {x, slope * x + intercept}; }
};

/// How far x moves from `from` towards `to` until the line has gone from dark to light twice, which from the centre of
/// a finder pattern is at its outer edge. It is the whole way if `to` comes first, and 0 if the window ends first.
float walkToEdge(MatrixView<uint8_t> window, ShallowLine line, float from, float to) {
    const int first = Point2D::rounded(line.at(from)).x;
    const int last = Point2D::rounded(line.at(to)).x;
    if (first == last) return 0;
    const int step = last > first ? 1 : -1;

    int edges = 0;
    bool wasDark = false;
    for (int x = first; x != last; x += step) {
        const Point2D pixel = Point2D::rounded(line.at(static_cast<float>(x)));
        if (!window.contains(pixel.y, pixel.x)) return 0;
        const bool isDark = window.unchecked(pixel.y, pixel.x) == kDarkPixel;
        if (wasDark && !isDark && ++edges == 2) return static_cast<float>(x) - static_cast<float>(step) / 2 - from;
        wasDark = isDark;
    }
    return to - from;
}

/// Where the line from a pattern to another crosses the outer edge of the first: towards the other, and away from it.
struct EdgePair {
    Vector2D near;
    Vector2D far;

    [[nodiscard]] float width() const { return (near - far).length(); }
};

EdgePair edgePoints(MatrixView<uint8_t> window, const FinderCandidate& pattern, const FinderCandidate& other) {
    // The walk rounds to the nearest pixel, so it goes in coordinates whole at the centres of pixels, and the edges
    // come back in those of the candidates, whole at their corners.
    constexpr Vector2D kHalfPixel(0.5f, 0.5f);
    const Vector2D offset = other.centre - pattern.centre;
    if (std::abs(offset.x) + std::abs(offset.y) < 1) return {pattern.centre, pattern.centre};
    const Vector2D centre = pattern.centre - kHalfPixel;

    // A steep line is a shallow one in the transposed window.
    const bool steep = std::abs(offset.y) > std::abs(offset.x);
    const auto oriented = [steep](Vector2D v) { return steep ? Vector2D(v.y, v.x) : v; };
    const MatrixView<uint8_t> plane = steep ? window.transposed() : window;
    const Vector2D start = oriented(centre);
    const Vector2D way = oriented(offset);
    const ShallowLine line{way.y / way.x, start.y - way.y / way.x * start.x};

    const float forward = walkToEdge(plane, line, start.x, start.x + way.x);
    const float backward = walkToEdge(plane, line, start.x, start.x - way.x);
    return {oriented(line.at(start.x + forward)) + kHalfPixel,
            oriented(line.at(start.x + (backward != 0 ? backward : -forward))) + kHalfPixel};
}

/// The width of a pattern across one side of the symbol. The diagonal leaves it half a width from that side at both
/// ends.
float widthAcross(const EdgePair& side, const EdgePair& diagonal) {
    return (side.near - diagonal.near).length() + (side.far - diagonal.far).length();
}

}  // namespace

FinderCandidate fourthCorner(MatrixView<uint8_t> window, FinderTriple& patterns) {
    auto& [bottomLeft, topLeft, topRight] = patterns;
    const EdgePair bottomLeftEdges = edgePoints(window, bottomLeft, topLeft);
    const EdgePair topRightEdges = edgePoints(window, topRight, topLeft);

    bottomLeft.firstWidth = bottomLeftEdges.width();
    bottomLeft.secondWidth = widthAcross(bottomLeftEdges, edgePoints(window, bottomLeft, topRight));
    topLeft.firstWidth = edgePoints(window, topLeft, bottomLeft).width();
    topLeft.secondWidth = edgePoints(window, topLeft, topRight).width();
    topRight.firstWidth = widthAcross(topRightEdges, edgePoints(window, topRight, bottomLeft));
    topRight.secondWidth = topRightEdges.width();

    const float size = bottomLeft.size - topLeft.size + topRight.size;
    return {.centre = bottomLeftEdges.near + topRightEdges.near - topLeft.centre,
            .size = size,
            .module = size * (1.0f / kFinderModules),
            .firstWidth = bottomLeft.firstWidth - topLeft.firstWidth + topRight.firstWidth,
            .secondWidth = bottomLeft.secondWidth - topLeft.secondWidth + topRight.secondWidth};
}

std::optional<int> moduleCount(const FinderTriple& patterns) {
    constexpr float kMinEstimate = 19;
    constexpr float kEstimateLimit = 179;

    const auto& [bottomLeft, topLeft, topRight] = patterns;
    if (std::min({bottomLeft.firstWidth, topLeft.firstWidth, topRight.firstWidth}) < kFinderModules) {
        return std::nullopt;
    }

    const float left = (bottomLeft.centre - topLeft.centre).length() / (bottomLeft.firstWidth + topLeft.firstWidth);
    const float top = (topRight.centre - topLeft.centre).length() / (topRight.secondWidth + topLeft.secondWidth);
    const float estimate = (left + top) * kFinderModules + kFinderModules;
    if (!(estimate >= kMinEstimate && estimate < kEstimateLimit)) return std::nullopt;
    return static_cast<int>(estimate + 1) / 4 * 4 + 1;
}

std::optional<Vector2D> refineFourthCorner(const FinderTriple& patterns, std::span<const IntQuad> outlines) {
    const IntQuad& bottomLeft = outlines[patterns[0].tag];
    const IntQuad& topLeft = outlines[patterns[1].tag];
    const IntQuad& topRight = outlines[patterns[2].tag];

    const Point2D middle = Rect(bottomLeft.centre, topRight.centre).centre();
    const Vector2D diagonal = patterns[0].centre - patterns[2].centre;
    int64_t nearest = squaredDistance({static_cast<int>(diagonal.x), static_cast<int>(diagonal.y)}, {});
    int inner = 2;
    for (int i = 0; i < 4; ++i) {
        if (const int64_t distance = squaredDistance(topLeft.corners[i], middle); distance < nearest) {
            nearest = distance;
            inner = i;
        }
    }

    // The three outlines number their corners alike, so this is the top-left corner of each.
    const int outer = (inner + 2) % 4;
    const std::optional<Point2D> meeting =
        core::intersectLines16(bottomLeft.corners[outer], bottomLeft.corners[(outer + 1) % 4], topRight.corners[outer],
                               topRight.corners[(outer + 3) % 4]);
    if (!meeting) return std::nullopt;
    // Border pixels lie right of an upright edge and above a level one: in pixel corners, an outline's columns are
    // those of its edges, and its rows one less.
    return meeting->toVector2D() + Vector2D(0, 1);
}

}  // namespace kelm
