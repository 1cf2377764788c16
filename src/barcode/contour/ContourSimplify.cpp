/*
 * Reduces point lists, treating closed shapes through cyclic indices. One routine mends a polygon
 * by replacing an edge with the point where its neighbouring edges meet. Another rotates a closed
 * contour, splits it at two distant points, gathers vertices by recursion in a scratch list, and
 * then prunes them before filling the output. The two polyline routines walk forward from an
 * anchor and write the kept points over the front of the list they are reading, which works only
 * while the write index stays behind the points still to be read.
 */
#include "barcode/contour/ContourSimplify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "barcode/contour/ContourMeasures.h"
#include "math/shapes/PixelGeometry.h"

namespace kelm {
namespace {

/// The point at a cyclic index, which is at least -size.
Point2D& vertex(PointList16& polygon, int index) {
    return polygon[(index + polygon.size()) % polygon.size()];
}

void removeVertex(PointList16& polygon, int index) {
    Point2D* removed = &vertex(polygon, index);
    std::copy(removed + 1, polygon.end(), removed);
    polygon.resize(polygon.size() - 1);
}

/// A point to take the place of the edge from vertex `edge` to the next.
struct Corner {
    int edge;
    Point2D point;
};

// Edge 3 gives the crossing of the line through vertices 2 and 3 with the line through 4 and 5.
// The caller then puts that point in place of vertices 3 and 4.
std::optional<Corner> cornerFor(PointList16& polygon, int edge) {
    const auto at = [&](int offset) { return vertex(polygon, edge + offset); };
    const std::optional<Point2D> meeting = core::intersectLines16(at(-1), at(0), at(1), at(2));
    return meeting ? std::optional(Corner{edge, *meeting}) : std::nullopt;
}

std::optional<Corner> cutCornerAt(PointList16& polygon, int i) {
    constexpr int kShort = 10;
    constexpr int kLong = 40;
    const auto at = [&](int offset) { return vertex(polygon, i + offset); };

    // An edge under 10 pixels counts as a cut corner only if the vertices around it are over 40
    // apart; otherwise it may be a detail of a small shape.
    if (squaredDistance(at(0), at(1)) < kShort * kShort && squaredDistance(at(-1), at(2)) > kLong * kLong) {
        return cornerFor(polygon, i);
    }
    if (distanceToChord(at(0), at(-1), at(1)) >= kShort) return std::nullopt;

    // Vertex i is nearly straight, so either edge that touches it could be the cut. Both are
    // tried, and the one that moves its outer vertex less wins. If either moves it 40 pixels or
    // more, the polygon stays as it is here.
    const std::optional<Corner> before = cornerFor(polygon, i - 1);
    const std::optional<Corner> after = cornerFor(polygon, i);
    if (!before || !after) return std::nullopt;
    const int64_t shiftBefore = squaredDistance(before->point, at(-1));
    const int64_t shiftAfter = squaredDistance(after->point, at(1));
    if (std::max(shiftBefore, shiftAfter) >= kLong * kLong) return std::nullopt;
    return shiftBefore < shiftAfter ? before : after;
}

struct Deviation {
    int index = 0;
    float distance = 0;
};

/// The first of the points strictly between `first` and `last` that are farthest from their chord; nothing if there
/// is no point between. `last` may be the size, for the chord that closes the contour.
std::optional<Deviation> largestDeviation(const PointList16& points, int first, int last) {
    std::optional<Deviation> largest;
    const Point2D end = points[last % points.size()];
    for (int i = first + 1; i < last; ++i) {
        const float distance = distanceToChord(points[i], points[first], end);
        if (!largest || distance > largest->distance) largest = Deviation{i, distance};
    }
    return largest;
}

/// Appends the vertices from `first` up to, but not including, `last`.
void appendVertices(const PointList16& contour, int first, int last, float tolerance, PointList16& vertices) {
    const std::optional<Deviation> split = largestDeviation(contour, first, last);
    // The split point lies strictly between the ends, so the recursion terminates. Each half
    // leaves out its last point, so the split point is appended once, by the second half. At a
    // tolerance of 0 every point is kept.
    if (split && split->distance >= tolerance) {
        appendVertices(contour, first, split->index, tolerance, vertices);
        appendVertices(contour, split->index, last, tolerance, vertices);
    } else {
        vertices.append(contour[first]);
    }
}

/// The splitting keeps the two points that it starts from whether they are corners or not, and may leave others that a
/// later split made needless.
void removeNeedlessVertices(PointList16& polygon, float tolerance) {
    const auto bulge = [&](int i) {
        return distanceToChord(vertex(polygon, i), vertex(polygon, i - 1), vertex(polygon, i + 1));
    };
    const auto removeIfStraight = [&](int i) {
        const bool straight = polygon.size() > 2 && bulge(i) < tolerance;
        if (straight) removeVertex(polygon, i);
        return straight;
    };

    // The seam between the last vertex and the first was never tested by the splitting. Of two
    // close vertices there, the one that bulges more survives, at index 0.
    if (distanceBetween(polygon[0], vertex(polygon, -1)) < tolerance) {
        if (bulge(-1) > bulge(0)) polygon[0] = vertex(polygon, -1);
        removeVertex(polygon, -1);
    }
    removeIfStraight(0);
    // After a removal the index stays, because the next vertex has moved into it and must be
    // tested against its new neighbours.
    for (int i = 1; i < polygon.size() - 1;) {
        if (!removeIfStraight(i)) ++i;
    }
    // The last vertex is tested after the loop, and then the first again, since either neighbour
    // of it may have changed.
    removeIfStraight(-1);
    removeIfStraight(0);
}

void assignPoints(const PointList16& source, PointList16& output) {
    output.resize(source.size());
    std::copy_n(source.begin(), output.size(), output.begin());
}

}  // namespace

int reduceContour(PointList16& polygon) {
    constexpr int kMinVertices = 5;
    if (polygon.size() < kMinVertices) return polygon.size();

    // Each pass either advances i or removes a vertex, so the loop ends. It also stops at four
    // vertices, the fewest that cornerFor can use without a vertex repeating.
    for (int i = 0; i < polygon.size() && polygon.size() >= kMinVertices;) {
        const std::optional<Corner> corner = cutCornerAt(polygon, i);
        if (corner) {
            vertex(polygon, corner->edge) = corner->point;
            removeVertex(polygon, corner->edge + 1);
        }
        // When vertex i itself has gone, the next one has taken its index.
        if (!corner || corner->edge == i) ++i;
    }

    polygon.resize(static_cast<int>(std::unique(polygon.begin(), polygon.end()) - polygon.begin()));
    // std::unique compares neighbours in the list only, so the pair that closes the polygon needs
    // its own check.
    if (polygon.size() > 1 && vertex(polygon, -1) == polygon[0]) removeVertex(polygon, -1);
    return polygon.size();
}

int simplifyClosedContour(PointList16& contour, PointList16& output, PointList16& temporary, float tolerance) {
    if (contour.size() < 3) {
        assignPoints(contour, output);
        return output.size();
    }

    const auto nearerTopLeft = [](Point2D a, Point2D b) { return a.x + a.y < b.x + b.y; };
    std::rotate(contour.begin(), std::min_element(contour.begin(), contour.end(), nearerTopLeft), contour.end());
    // The contour is cut here into two open spans. With 100 points and the farthest at 48, these
    // are 0 to 48 and 48 to 100, where index 100 stands for point 0.
    const int opposite = farthestPoint(contour[0], contour.points())->index;

    temporary.clear();
    appendVertices(contour, 0, opposite, tolerance, temporary);
    appendVertices(contour, opposite, contour.size(), tolerance, temporary);
    if (temporary.size() > 2) removeNeedlessVertices(temporary, tolerance);
    assignPoints(temporary, output);
    return output.size();
}

int compressByDirection(PointList16& polyline, int tolerance) {
    constexpr int kUnit = 256;
    if (polyline.empty()) return 0;

    int kept = 0;
    Point2D anchor = polyline[0];
    Point2D direction(kUnit, 0);
    for (int i = 1; i < polyline.size(); ++i) {
        const Point2D point = polyline[i];
        // The cross product is the distance from the run's line times the length of `direction`,
        // about 256. Along x with a tolerance of 2, a point 3 rows off gives 768 > 512 and ends
        // the run.
        if (std::abs(crossOfSegments(anchor, point, {}, direction)) <= int64_t{tolerance} * kUnit) continue;

        // The new anchor, the last point that still fitted, is read before the write, which may
        // land on that same index.
        const Point2D runStart = std::exchange(anchor, polyline[i - 1]);
        polyline[kept++] = runStart;
        const Vector2D step = point.toVector2D() - anchor.toVector2D();
        // A step of (3, 4) becomes (154, 205). A repeated point has no direction and would divide
        // by zero, so the old direction stays.
        if (point != anchor) direction = Point2D::rounded(step * (kUnit / step.length()));
    }
    polyline[kept++] = anchor;
    polyline.resize(kept);
    return kept;
}

int simplifyByStep(PointList16& polyline, int step, float tolerance) {
    if (polyline.empty()) return 0;

    const int last = polyline.size() - 1;
    int kept = 1;
    for (int anchor = 0; anchor < last;) {
        // A step below 2 would pass over no point and so remove nothing.
        int end = anchor + std::min(std::max(step, 2), last - anchor);
        while (const std::optional<Deviation> worst = largestDeviation(polyline, anchor, end)) {
            if (worst->distance <= tolerance * distanceBetween(polyline[anchor], polyline[end])) break;
            // The chord now ends at its worst point. That index is smaller every time, and a
            // single edge has no point between, so the loop ends.
            end = worst->index;
        }
        // `kept` is at most `end`, because the anchor advances by at least one for each point
        // written. Points not yet read are therefore intact.
        polyline[kept++] = polyline[end];
        anchor = end;
    }
    polyline.resize(kept);
    return kept;
}

}  // namespace kelm
