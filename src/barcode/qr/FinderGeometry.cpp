#include "barcode/qr/FinderGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "barcode/BlockBinarizer.h"
#include "math/geometry/Line2D.h"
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

/// Where one side of a pattern is thought to run, to within half a module, and a point inside the pattern.
struct RoughSide {
    Vector2D start;
    Vector2D end;
    Vector2D inside;
};

/// A side that is more level than steep, as y = slope x + intercept.
struct LevelLine {
    float slope = 0;
    float intercept = 0;
};

/// The least-squares line through points (x, y) of a level side, whose errors lie along y.
std::optional<LevelLine> fitLevelLine(std::span<const Vector2D> points) {
    if (points.empty()) return std::nullopt;
    // About the first point, so that the sums do not lose the fractions of the coordinates.
    const Vector2D origin = points.front();
    double x = 0, y = 0, xx = 0, xy = 0;
    for (const Vector2D p : points) {
        const Vector2D d = p - origin;
        x += d.x;
        y += d.y;
        xx += double{d.x} * d.x;
        xy += double{d.x} * d.y;
    }
    const auto n = static_cast<double>(points.size());
    const double spread = xx - x * x / n;
    if (spread <= 0) return std::nullopt;
    const double slope = (xy - x * y / n) / spread;
    const double intercept = (y - slope * x) / n;
    return LevelLine{static_cast<float>(slope), static_cast<float>(origin.y + intercept - slope * origin.x)};
}

/// Where the grey crosses midway from the dark pixel `dark` to the light one beside it at `dark + out` of a column,
/// in the coordinates that are whole at pixel corners; the corner between them when the grey shows no edge there.
float subpixelCrossing(VectorView<uint8_t> column, int dark, int out) {
    // The binariser needs no more contrast than this either.
    constexpr int kMinContrast = 24;
    constexpr int kReach = 2;
    const float corner = static_cast<float>(out > 0 ? dark + 1 : dark);

    int low = 255, high = 0;
    for (int k = -kReach; k <= kReach + 1; ++k) {
        const int at = dark + k * out;
        if (at < 0 || at >= column.length()) return corner;
        low = std::min<int>(low, column[at]);
        high = std::max<int>(high, column[at]);
    }
    if (high - low < kMinContrast) return corner;

    // The binariser's threshold is a block's, and may lie a pixel off the middle of this edge.
    const float middle = static_cast<float>(low + high) / 2;
    int inner = dark;
    for (int k = 0; k < kReach && column[inner] >= middle; ++k) inner -= out;
    for (int k = 0; k < kReach && column[inner + out] < middle; ++k) inner += out;
    const auto darker = static_cast<float>(column[inner]);
    const auto lighter = static_cast<float>(column[inner + out]);
    if (!(darker < middle && lighter >= middle)) return corner;
    return static_cast<float>(inner) + 0.5f + static_cast<float>(out) * (middle - darker) / (lighter - darker);
}

/// The line along which the dark ring of a pattern meets the light outside it, along a side. It is fitted to the places
/// where each row or column across the middle of that side turns light, placed between pixels by the grey image when
/// there is one; nothing if too few of them do.
std::optional<Line2D> fitOuterEdge(MatrixView<uint8_t> window, MatrixView<uint8_t> grey, const RoughSide& rough,
                                   float module) {
    // The ends of a side lie in the corners that blur rounds off.
    constexpr float kMargin = 0.15f;
    constexpr float kMaxResidual = 1.5f;
    constexpr size_t kMinCrossings = 5;

    const Vector2D side = rough.end - rough.start;
    // A steep side is a level one in the transposed window, crossed by its columns.
    const bool steep = std::abs(side.y) > std::abs(side.x);
    const auto oriented = [steep](Vector2D v) { return steep ? Vector2D(v.y, v.x) : v; };
    const MatrixView<uint8_t> plane = steep ? window.transposed() : window;
    const MatrixView<uint8_t> greyPlane = steep ? grey.transposed() : grey;
    const Vector2D a = oriented(rough.start);
    const Vector2D way = oriented(side);
    if (std::abs(way.x) < 2 * kMinCrossings) return std::nullopt;
    const float slope = way.y / way.x;
    const auto rowOfSide = [&](float x) { return a.y + slope * (x - a.x); };
    // Which way along the columns is out of the pattern.
    const Vector2D centre = oriented(rough.inside);
    const int out = rowOfSide(centre.x) > centre.y ? 1 : -1;
    const int depth = std::max(1, static_cast<int>(std::lround(module / 2)));

    std::vector<Vector2D> crossings;
    const float first = a.x + std::min(way.x * kMargin, way.x * (1 - kMargin));
    const float last = a.x + std::max(way.x * kMargin, way.x * (1 - kMargin));
    for (int x = static_cast<int>(std::ceil(first)); x <= static_cast<int>(last); ++x) {
        int y = static_cast<int>(std::lround(rowOfSide(static_cast<float>(x)))) - out * depth;
        if (!plane.contains(y, x) || plane.unchecked(y, x) != kDarkPixel) continue;
        for (int step = 0; step <= 2 * depth; ++step, y += out) {
            if (!plane.contains(y + out, x)) break;
            if (plane.unchecked(y + out, x) == kDarkPixel) continue;
            // A crossing in column x stands for the middle of that column.
            const float row = greyPlane.empty() ? static_cast<float>(out > 0 ? y + 1 : y)
                                                : subpixelCrossing(greyPlane.column(x), y, out);
            crossings.emplace_back(static_cast<float>(x) + 0.5f, row);
            break;
        }
    }

    // A speck beside the side, or a data module that touches it, is left out of the second fit.
    std::optional<LevelLine> fit = crossings.size() >= kMinCrossings ? fitLevelLine(crossings) : std::nullopt;
    if (!fit) return std::nullopt;
    const auto isOff = [&](Vector2D p) { return std::abs(fit->slope * p.x + fit->intercept - p.y) > kMaxResidual; };
    if (std::erase_if(crossings, isOff) > 0) {
        fit = crossings.size() >= kMinCrossings ? fitLevelLine(crossings) : std::nullopt;
        if (!fit) return std::nullopt;
    }
    const auto onLine = [&](float x) { return oriented(Vector2D(x, fit->slope * x + fit->intercept)); };
    return Line2D::throughPoints(onLine(a.x), onLine(a.x + way.x));
}

/// Where the inner edges of the bottom-left and the top-right pattern meet, nothing if they are nearly parallel.
std::optional<Vector2D> meetingOf(MatrixView<uint8_t> window, MatrixView<uint8_t> grey, const FinderTriple& patterns,
                                  const RoughSide& bottomLeftSide, const RoughSide& topRightSide) {
    constexpr float kMinMeetingSine = 0.1f;
    const std::optional<Line2D> bottomLeftEdge = fitOuterEdge(window, grey, bottomLeftSide, patterns[0].module);
    const std::optional<Line2D> topRightEdge = fitOuterEdge(window, grey, topRightSide, patterns[2].module);
    if (!bottomLeftEdge || !topRightEdge) return std::nullopt;

    const Vector3D meeting = bottomLeftEdge->intersection(*topRightEdge);
    if (std::abs(meeting.z) < kMinMeetingSine * bottomLeftEdge->normal().length() * topRightEdge->normal().length()) {
        return std::nullopt;
    }
    return meeting.toVector2D();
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

std::optional<Vector2D> refineFourthCorner(MatrixView<uint8_t> window, MatrixView<uint8_t> grey,
                                           const FinderTriple& patterns, std::span<const IntQuad> outlines) {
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

    // The three outlines number their corners alike, so this is the top-left corner of each. The edges are fitted to
    // the whole sides of the patterns: through two corners of an outline, they would miss the meeting point by up to
    // half a module, seven modules away.
    const int outer = (inner + 2) % 4;
    const auto sideOf = [outer](const IntQuad& outline, int next) {
        return RoughSide{outline.corners[outer].toVector2D(), outline.corners[(outer + next) % 4].toVector2D(),
                         outline.centre.toVector2D()};
    };
    return meetingOf(window, grey, patterns, sideOf(bottomLeft, 1), sideOf(topRight, 3));
}

std::optional<Vector2D> measureFourthCorner(MatrixView<uint8_t> window, MatrixView<uint8_t> grey,
                                            const FinderTriple& patterns) {
    // Each side is placed where the line to the top-left pattern leaves the pattern, and runs as the symbol's other
    // side there does. Under perspective a pattern's size differs from that of the modules between the centres, so
    // both come from the pattern itself.
    // Named, not bound, so that the lambda below may capture them.
    const FinderCandidate& bottomLeft = patterns[0];
    const FinderCandidate& topLeft = patterns[1];
    const FinderCandidate& topRight = patterns[2];
    const auto sideTowardsTopLeft = [&](const FinderCandidate& pattern, const FinderCandidate& along) {
        const Vector2D edge = edgePoints(window, pattern, topLeft).near;
        const Vector2D direction = along.centre - topLeft.centre;
        const float halfSide = (edge - pattern.centre).length();
        const Vector2D half = direction * (halfSide / direction.length());
        return RoughSide{edge - half, edge + half, pattern.centre};
    };
    if ((topRight.centre - topLeft.centre).length() < 1 || (bottomLeft.centre - topLeft.centre).length() < 1) {
        return std::nullopt;
    }
    return meetingOf(window, grey, patterns, sideTowardsTopLeft(bottomLeft, topRight),
                     sideTowardsTopLeft(topRight, bottomLeft));
}

}  // namespace kelm
