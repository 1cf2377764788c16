#include "barcode/contour/ConvexHull.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace kelm {
namespace {

/// Whether `a` comes before `b` as seen from `pivot`, which has neither to its left: by decreasing slope, and in the
/// same direction the nearer first. The test is exact, so it is a strict order even for the steepest directions.
bool compareAngles(Point2D pivot, Point2D a, Point2D b) {
    const int64_t turn = crossOfSegments(pivot, a, pivot, b);
    return turn != 0 ? turn < 0 : squaredDistance(a, pivot) < squaredDistance(b, pivot);
}

}  // namespace

std::vector<int> convexHull(std::span<const Point2D> points) {
    if (points.empty()) return {};
    const Point2D pivot = *std::min_element(
        points.begin(), points.end(), [](Point2D a, Point2D b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });

    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compareAngles(pivot, points[a], points[b]); });

    std::vector<int> hull;
    for (const int index : order) {
        while (hull.size() >= 2) {
            const Point2D below = points[hull[hull.size() - 2]];
            if (crossOfSegments(below, points[hull.back()], below, points[index]) < 0) break;
            hull.pop_back();
        }
        hull.push_back(index);
    }
    std::sort(hull.begin(), hull.end());
    return hull;
}

}  // namespace kelm
