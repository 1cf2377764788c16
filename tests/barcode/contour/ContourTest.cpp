/*
 * Runs the contour code on small drawn images and short point lists whose coordinates, lengths and
 * areas can be worked out by hand. imageOf() draws the boxes that extraction and tracing walk
 * round, while listOf() and pointsOf() carry points into and out of the lists that other calls
 * simplify, resample or splice. Pools and lists are often reused within a test, so later checks
 * also show that a call replaces what the previous one left.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "barcode/contour/ContourExtraction.h"
#include "barcode/contour/ContourMeasures.h"
#include "barcode/contour/ContourOps.h"
#include "barcode/contour/ContourSimplify.h"
#include "barcode/contour/ContourTracers.h"
#include "barcode/contour/ConvexHull.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using Points = std::vector<Point2D>;
using testing::ElementsAre;

PointList16 listOf(const Points& points, int capacity = 64) {
    PointList16 list(capacity);
    for (const Point2D point : points) list.append(point);
    return list;
}

Points pointsOf(const PointList16& list) {
    return {list.begin(), list.end()};
}

/// Light boxes on a dark ground.
Matrix<uint8_t> imageOf(int side, const std::vector<Rect>& boxes) {
    Matrix<uint8_t> image(side, side);
    // Rect puts x first and excludes x1 and y1, whereas window() takes the row first.
    for (const Rect& box : boxes) image.window(box.y0, box.x0, box.height(), box.width()).fill(255);
    return image;
}

// A step to one of the eight neighbours has a squared distance of 1 or 2, so both a repeated point
// and a gap break the chain. The step from the last point back to the first is not checked.
bool isChain(const PointList16& list) {
    const auto apart = [](Point2D a, Point2D b) { return a == b || squaredDistance(a, b) > 2; };
    return std::adjacent_find(list.begin(), list.end(), apart) == list.end();
}

TEST(ContourExtraction, MarksThePixelsWhoseLowerOrLeftNeighbourIsAcrossTheBoundary) {
    test::TestRandom random;
    const Matrix<uint8_t> image = test::planeOf(9, 53, [&](int, int) { return random.integer(0, 1) * 255; });
    Matrix<uint8_t> mask = test::flatPlane(9, 53, 7);
    markBorderPixels(image, mask);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 53; ++x) {
            const auto same = [&](int dx, int dy) { return image(y + dy, x + dx) == image(y, x); };
            const bool inner = y > 0 && y < 8 && x > 0 && x < 52;
            // `inner` comes first so that same() does not read outside the image. A pixel that
            // differs from both its right and its upper neighbour stays unmarked, whatever lies
            // below or to the left.
            const bool marked = inner && (!same(0, 1) || !same(-1, 0)) && (same(1, 0) || same(0, -1));
            ASSERT_EQ(mask(y, x), marked ? 128 : 0) << x << ", " << y;
        }
    }
}

TEST(ContourExtraction, TracesASquareAndIgnoresASpeck) {
    const Matrix<uint8_t> image = imageOf(30, {{10, 10, 16, 16}, {22, 22, 23, 23}});
    ContourPool pool(10, 100);
    extractContours(pool, image, {.minLength = 3, .area = {0, 0, 30, 30}});
    ASSERT_EQ(pool.contours().size(), 1u);
    // The light pixels run from 10 to 15, but the upper and right sides of the contour lie on the
    // dark pixels beside them, at y = 9 and x = 16. With the closing side the steps are 5 + 1 + 5
    // + 6 + 6 = 23. The speck leaves just two marks, too few for minLength.
    EXPECT_EQ(pointsOf(pool.contours()[0]), (Points{{10, 9}, {15, 9}, {16, 10}, {16, 15}, {10, 15}}));
    EXPECT_EQ(pool.contours()[0].tracedLength(), 23);
    EXPECT_EQ(contourBounds(pool.contours()[0].points()), Rect(10, 9, 16, 15));

    extractContours(pool, image, {.minLength = 22, .everyPoint = true, .area = {}});
    ASSERT_EQ(pool.contours().size(), 1u);
    EXPECT_EQ(pool.contours()[0].size(), 23);
    EXPECT_TRUE(isChain(pool.contours()[0]));

    // The length has to exceed minLength: 23 passes a limit of 22, but not one of 23.
    extractContours(pool, image, {.minLength = 23, .area = {}});
    EXPECT_TRUE(pool.contours().empty());
}

TEST(ContourExtraction, KeepsClearOfTheEdgesOfTheAreaAndTracesNothingTwice) {
    const Matrix<uint8_t> image = imageOf(30, {{10, 10, 16, 16}});
    ContourPool pool(10, 100);
    const auto countIn = [&](Rect area, bool maskReady = false) {
        extractContours(pool, image, {.minLength = 3, .maskReady = maskReady, .area = area});
        return pool.contours().size();
    };
    // The contour spans x from 10 to 16 and y from 9 to 15 and needs two more pixels on each side,
    // so {8, 7, 19, 18} just fits. Each rectangle here takes one pixel off a different side.
    for (const Rect tight : {Rect(9, 7, 19, 18), Rect(8, 8, 19, 18), Rect(8, 7, 18, 18), Rect(8, 7, 19, 17)}) {
        EXPECT_EQ(countIn(tight), 0u);
    }
    EXPECT_EQ(countIn({-50, -50, 500, 500}), 1u);
    EXPECT_EQ(countIn({8, 7, 19, 18}), 1u);
    EXPECT_EQ(countIn({8, 7, 19, 18}, true), 0u);
}

TEST(ContourExtraction, JoinsBothHalvesOfAContourThatLeavesTheImage) {
    ContourPool pool(10, 200);
    extractContours(pool, imageOf(40, {{10, 20, 30, 40}}), {.minLength = 10, .everyPoint = true, .area = {}});
    ASSERT_EQ(pool.contours().size(), 1u);
    const PointList16& contour = pool.contours()[0];
    // The box touches the lower edge, so its contour is open and both ends stop at y = 37, two
    // rows short of the last. A gap or a doubled point where the halves meet would break the
    // chain.
    EXPECT_TRUE(isChain(contour));
    EXPECT_EQ(contour[0], Point2D(10, 37));
    EXPECT_EQ(contour[contour.size() - 1], Point2D(30, 37));
}

TEST(ContourExtraction, TakesTheCallersMaskAndStopsWhenThePoolIsFull) {
    // More rings than there are labels, and marks on the border that must not be followed.
    const Matrix<uint8_t> mask = test::planeOf(80, 80, [](int y, int x) {
        // Each cell of 5 × 5 holds a ring of eight pixels round an empty centre, two pixels from
        // the next ring. From 5 to 74 there are 14 cells in each direction, hence 196 rings.
        const bool inGrid = std::min(x, y) >= 5 && std::max(x, y) < 75;
        const bool onRing = x % 5 < 3 && y % 5 < 3 && (x % 5 != 1 || y % 5 != 1);
        return y == 0 || x == 79 || (inGrid && onRing) ? kBorderMark : 0;
    });
    for (const auto& [lists, expected] : {std::pair{500, 14u * 14u}, {3, 3u}}) {
        ContourPool pool(lists, 5000);
        extractContours(pool, mask, {.minLength = 3, .maskReady = true, .area = {}});
        EXPECT_EQ(pool.contours().size(), expected);
    }
}

TEST(ContourSimplify, RestoresCutCorners) {
    for (const int side : {20, 100}) {
        // The short edge disappears, and the edges beside it, y = 0 and x = side, are extended
        // until they meet at (side, 0).
        PointList16 polygon = listOf({{0, 0}, {side - 2, 0}, {side, 2}, {side, side}, {0, side}});
        EXPECT_EQ(reduceContour(polygon), 4);
        EXPECT_EQ(pointsOf(polygon), (Points{{0, 0}, {side, 0}, {side, side}, {0, side}}));
    }

    // The edges beside the step are parallel, so they do not meet.
    const Points stepped = {{0, 0}, {50, 0}, {50, 3}, {100, 3}, {100, 100}, {0, 100}};
    PointList16 polygon = listOf(stepped);
    reduceContour(polygon);
    EXPECT_EQ(pointsOf(polygon), stepped);
}

TEST(ContourSimplify, KeepsTheVerticesThatStandOutByTheTolerance) {
    // (20, 43) lies 3 off the side between (0, 40) and (40, 40), and the other points between
    // corners at most 1 off theirs. A vertex exactly at the tolerance is kept, so 3 retains it and
    // 4 does not.
    const Points ragged = {{40, 20}, {40, 40}, {20, 43}, {0, 40}, {1, 20}, {0, 0}, {20, 1}, {40, 0}};
    const auto simplified = [](const Points& points, float tolerance, int capacity = 64) {
        PointList16 contour = listOf(points);
        PointList16 output(capacity);
        PointList16 temporary(64);
        simplifyClosedContour(contour, output, temporary, tolerance);
        return pointsOf(output);
    };
    EXPECT_EQ(simplified(ragged, 4), (Points{{0, 0}, {40, 0}, {40, 40}, {0, 40}}));
    EXPECT_EQ(simplified(ragged, 3), (Points{{0, 0}, {40, 0}, {40, 40}, {20, 43}, {0, 40}}));
    EXPECT_EQ(simplified(ragged, 4, 2).size(), 2u);
    // The start of the splitting lies in the middle of an edge.
    EXPECT_EQ(simplified({{19, 19}, {40, 0}, {60, 20}, {20, 60}, {0, 40}}, 3),
              (Points{{40, 0}, {60, 20}, {20, 60}, {0, 40}}));
    EXPECT_EQ(simplified({{5, 5}, {1, 1}}, 3), (Points{{5, 5}, {1, 1}}));
}

TEST(ContourSimplify, FindsTheBendsOfAPolyline) {
    const Points hook = {{0, 0}, {4, 0}, {8, 0}, {12, 0}, {12, 4}, {12, 8}, {8, 8}, {4, 8}};
    PointList16 list = listOf(hook);
    // Keeps the point where each new direction begins, so the end (4, 8) is lost. simplifyByStep()
    // below keeps the end as well.
    EXPECT_EQ(compressByDirection(list, 1), 3);
    EXPECT_EQ(pointsOf(list), (Points{{0, 0}, {12, 0}, {12, 8}}));

    list = listOf(hook);
    EXPECT_EQ(simplifyByStep(list, 5, 0.1f), 4);
    EXPECT_EQ(pointsOf(list), (Points{{0, 0}, {12, 0}, {12, 8}, {4, 8}}));
}

TEST(ContourOps, Resamples) {
    const Points row = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    struct Case {
        int count;
        Points byIndex;
        Points evenly;
    };
    // To take 3 of 7 points, resampleByIndex() steps by 7 / 3 = 2 and stops short of the end,
    // while resampleEvenly() steps by 6 / 2 = 3 and reaches it.
    const Case cases[] = {
        {0, {}, {}}, {1, {{0, 0}}, {{0, 0}}}, {3, {{0, 0}, {2, 0}, {4, 0}}, {{0, 0}, {3, 0}, {6, 0}}}, {7, row, row}};
    for (const auto& [count, byIndex, evenly] : cases) {
        PointList16 list = listOf(row);
        resampleByIndex(list, count);
        EXPECT_EQ(pointsOf(list), byIndex);
        resampleEvenly(row, list, count);
        EXPECT_EQ(pointsOf(list), evenly);
        resampleEvenly({}, list, count);
        EXPECT_TRUE(list.empty());
    }
}

TEST(ContourOps, SplicesTwoLoopsIntoOneIfThereIsRoom) {
    const Point2D a(0, 0), b(1, 0), c(2, 0), p(0, 9), q(1, 9), r(2, 9);
    const PointList16 second = listOf({p, q, r});
    PointList16 first = listOf({a, b, c}, 11);
    // The spliced list needs 3 + 3 points, 2 to return to where the loops join, and 4 for each
    // unit of the last argument. With 1 that makes 12, too many for a capacity of 11. The next
    // call fails because index 3 is past the end. Both must leave `first` intact for the splice
    // that follows.
    EXPECT_FALSE(spliceLists(first, 1, second, 2, 1));
    EXPECT_FALSE(spliceLists(first, 3, second, 2, 0));
    ASSERT_TRUE(spliceLists(first, 1, second, 2, 0));
    EXPECT_THAT(pointsOf(first), ElementsAre(a, b, r, p, q, r, b, c));

    first = listOf({a, b, c}, 12);
    ASSERT_TRUE(spliceLists(first, 1, second, 2, 1));
    EXPECT_THAT(pointsOf(first), ElementsAre(a, b, b, r, r, p, q, r, r, b, b, c));

    PointList16 empty;
    ASSERT_TRUE(spliceLists(empty, 0, second, 0, 0));
    EXPECT_THAT(pointsOf(empty), ElementsAre(p, q, r));
}

TEST(ContourOps, TransformsAndClips) {
    PointList16 output(8);
    // The last row gives a divisor of 2, so (1, 1) becomes (6, 4) / 2 = (3, 2). (5, 1) lands on
    // (11, 2), outside the rectangle, and is dropped.
    const Matrix3x3 doubleAndShift = Matrix3x3::fromRows({4, 0, 2}, {0, 4, 0}, {0, 0, 2});
    transformContour(Points{{1, 1}, {5, 1}, {4, 3}}, doubleAndShift, {0, 0, 10, 10}, output);
    EXPECT_EQ(pointsOf(output), (Points{{3, 2}, {9, 6}}));
}

TEST(ContourMeasures, MeasuresATurnedRectangle) {
    // 50 along (4, 3) by 10 along (-3, 4).
    Points rectangle = {{100, 200}, {140, 230}, {134, 238}, {94, 208}};
    // The closing edge counts too: 2 * (50 + 10) = 120.
    EXPECT_FLOAT_EQ(polylineLength(rectangle), 120);
    EXPECT_FLOAT_EQ(polygonArea(rectangle), 500);
    std::reverse(rectangle.begin(), rectangle.end());
    EXPECT_FLOAT_EQ(polygonArea(rectangle), -500);

    // The points are in reversed order by now, so the moments must come out positive although the
    // area is negative.
    const std::optional<PolygonMoments> moments = polygonMoments(rectangle);
    ASSERT_TRUE(moments);
    EXPECT_EQ(moments->centroid, Vector2D(117, 219));
    const PolygonAxes axes = polygonAxes(*moments);
    EXPECT_NEAR(axes.majorMoment, 50 * 50 / 12.0, 1e-3);
    EXPECT_NEAR(axes.minorMoment, 10 * 10 / 12.0, 1e-3);
    // An axis may point either way along its line, so the sign of the product is ignored.
    EXPECT_NEAR(std::abs(axes.majorAxis.dot({0.8f, 0.6f})), 1, 1e-6);
    EXPECT_NEAR(std::abs(axes.minorAxis.dot({-0.6f, 0.8f})), 1, 1e-6);

    EXPECT_EQ(polygonAxes(*polygonMoments(Points{{0, 0}, {2, 0}, {2, 9}, {0, 9}})).majorAxis, Vector2D(0, 1));
    EXPECT_FALSE(polygonMoments(Points{{0, 0}, {1, 0}, {0, 1}}));
}

TEST(ContourMeasures, ComparesLists) {
    const Points a = {{0, 0}, {10, 0}};
    EXPECT_EQ(contourDistance(a, Points{{10, 0}, {0, 0}}), 0);
    // The nearest points are 5 away from (3, 4) and 13 away from (22, 5), and the larger of these
    // is the result.
    EXPECT_EQ(contourDistance(a, Points{{3, 4}, {22, 5}}), 13);
    EXPECT_EQ(contourDistance(a, {}), kNoContourDistance);
    EXPECT_EQ(nearestDistance({0, 0}, {}), kNoContourDistance);
    // A chord without length is treated as a point.
    EXPECT_EQ(distanceToChord({3, 4}, {0, 0}, {0, 0}), 5);
}

TEST(ConvexHull, ListsTheCornersOnly) {
    const Points points = {{5, 5}, {10, 10}, {0, 5}, {0, 0}, {10, 0}, {5, 0}, {0, 10}, {0, 0}, {7, 2}, {10, 5}};
    // The result holds indices in ascending order, not in order round the hull. Points on an edge
    // are left out, and of the two at (0, 0) the first one counts, index 3.
    EXPECT_THAT(convexHull(points), ElementsAre(1, 3, 4, 6));
    EXPECT_THAT(convexHull(Points{{0, 0}, {0, 2000}, {1, 1000}}), ElementsAre(0, 1, 2));
    EXPECT_TRUE(convexHull({}).empty());
}

TEST(ContourTracers, WalkRoundARegionFromItsBoundary) {
    const Matrix<uint8_t> image = imageOf(12, {{4, 4, 8, 7}});
    const Points outline = {{4, 4}, {4, 5}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {7, 5}, {7, 4}, {6, 4}, {5, 4}};
    PointList16 contour(64);
    // The area is that of the polygon through the pixel centres: 4 × 3 pixels enclose 3 * 2 = 6.
    EXPECT_EQ(traceContourFrom(image, {4, 4}, TraceDirection::Up, contour), 6.0f);
    EXPECT_EQ(pointsOf(contour), outline);
    EXPECT_EQ(traceContourFrom(image, 254, {4, 4}, contour), 6.0f);
    EXPECT_EQ(pointsOf(contour), outline);
    EXPECT_EQ(traceContourFrom(image.transposed(), 100, {4, 4}, TraceDirection::Left, contour), 6.0f);

    // The start must be light and its neighbour in the given direction dark. (5, 5) has a light
    // pixel above it, (3, 4) is dark itself, and no pixel exceeds 255. Without a direction, (5, 4)
    // fails although the pixel above it is dark; the one to its left is light.
    EXPECT_FALSE(traceContourFrom(image, {5, 5}, TraceDirection::Up, contour));
    EXPECT_FALSE(traceContourFrom(image, {3, 4}, TraceDirection::Up, contour));
    EXPECT_FALSE(traceContourFrom(image, 255, {4, 4}, TraceDirection::Up, contour));
    EXPECT_FALSE(traceContourFrom(image, 100, {5, 4}, contour));
    EXPECT_TRUE(contour.empty());

    PointList16 small(3);
    // Running out of room is not a failure: the area is still returned, with the list full.
    EXPECT_TRUE(traceContourFrom(image, {4, 4}, TraceDirection::Up, small));
    EXPECT_TRUE(small.full());
    // A single pixel encloses nothing, but its 0 is a result, unlike the empty optional of a
    // failed trace.
    EXPECT_EQ(traceContourFrom(imageOf(5, {{2, 2, 3, 3}}), {2, 2}, TraceDirection::Up, contour), 0.0f);
}

TEST(ContourTracers, BridgeGapsWithAWiderCircle) {
    EXPECT_EQ(circleOffsets(0), (Points{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(circleOffsets(1).size(), 12u);
    EXPECT_EQ(circleOffsets(2).size(), 16u);

    // The dark column x = 11 parts the boxes. Radius 0 stays on the first, which is 6 wide between
    // pixel centres, while radius 1 steps across and encloses x from 4 to 20.
    const Matrix<uint8_t> image = imageOf(30, {{4, 4, 11, 15}, {12, 4, 21, 15}});
    PointList16 contour(200);
    EXPECT_EQ(traceContourFrom(image, 100, {4, 4}, 0, contour), 6.0f * 10);
    EXPECT_EQ(traceContourFrom(image, 100, {4, 4}, 1, contour), 16.0f * 10);
}

}  // namespace
}  // namespace kelm
