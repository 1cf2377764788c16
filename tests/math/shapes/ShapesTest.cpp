/*
 * Tests the integer and float shapes, mostly by comparing each with a plain rule evaluated over a
 * small grid of points. Rect excludes its right and bottom edges from the pixels it contains,
 * whereas triangles and quads include their edges. Integer coordinates stay within -32768 to
 * 32767, so many cases use values near those ends, where products no longer fit 32 bits. Measures
 * of a quad, such as its area, exist only after an update call. Where no answer exists, some
 * functions return an empty optional and others a fixed value.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gmock/gmock.h>

#include "math/shapes/Ellipse.h"
#include "math/shapes/PixelGeometry.h"
#include "math/shapes/PointSet.h"
#include "math/shapes/Quad.h"
#include "math/shapes/Rect.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::IsNear;

std::vector<Point2D> grid(int first, int last) {
    std::vector<Point2D> points;
    for (int y = first; y <= last; ++y) {
        for (int x = first; x <= last; ++x) points.emplace_back(x, y);
    }
    return points;
}

TEST(Point2D, RoundsHalvesUpwardAndStopsAtTheEndsOfItsRange) {
    // Halves go up, not away from zero, so -0.5 becomes 0 and -2.5 becomes -2.
    EXPECT_EQ(Point2D::rounded({319.5f, -0.5f}), Point2D(320, 0));
    EXPECT_EQ(Point2D::rounded({-0.6f, -2.5f}), Point2D(-1, -2));
    // Values out of range stop at the nearest end, and NaN ends up at the lowest value;
    // truncated() turns NaN into 0 instead.
    EXPECT_EQ(Point2D::rounded({65540, std::numeric_limits<float>::quiet_NaN()}), Point2D(32767, -32768));
    EXPECT_EQ(Point2D(-3, 4).length(), 5);
    // The squares add up to 2³¹, one more than a signed 32-bit integer can hold.
    EXPECT_FLOAT_EQ(Point2D(-32768, -32768).length(), 46340.95f);
}

TEST(Point2D, TruncatesTowardZeroWithinItsRange) {
    EXPECT_EQ(Point2D::truncated({2.9f, -2.9f}), Point2D(2, -2));
    EXPECT_EQ(Point2D::truncated({-65540, std::numeric_limits<float>::quiet_NaN()}), Point2D(-32768, 0));
}

TEST(Rect, AgreesWithItsSetOfPixels) {
    test::TestRandom random;
    const auto randomRect = [&] {
        return Rect{Point2D{random.integer(-4, 2), random.integer(-4, 2)},
                    Size{random.integer(1, 5), random.integer(1, 5)}};
    };
    // The rectangles start at -4 or later and end at 2 + 5 = 7 at the latest, so this grid covers
    // them completely and counting its pixels gives the true area.
    const std::vector<Point2D> pixels = grid(-5, 8);
    for (int trial = 0; trial < 300; ++trial) {
        const Rect a = randomRect();
        const Rect b = randomRect();
        SCOPED_TRACE(testing::PrintToString(a) + " and " + testing::PrintToString(b));
        Rect common = a;
        common.intersect(b);
        int inA = 0;
        int inBoth = 0;
        for (const Point2D p : pixels) {
            ASSERT_EQ(common.contains(p), a.contains(p) && b.contains(p));
            inA += a.contains(p);
            inBoth += common.contains(p);
        }
        EXPECT_EQ(a.area(), inA);
        EXPECT_EQ(a.overlaps(b), inBoth > 0);
        EXPECT_EQ(common.isDegenerate(), inBoth == 0);
        // a is never empty here, so it lies within b exactly when the common part has as many
        // pixels as a.
        EXPECT_EQ(b.containsRect(a), inBoth == inA);
    }
}

TEST(Rect, TellsTouchingFromLyingApart) {
    // Touching edges leave a rectangle of zero width that still tells where they meet; a gap of
    // one gives the default Rect.
    EXPECT_EQ(Rect::intersection({0, 0, 10, 10}, {10, 0, 20, 10}), Rect(10, 0, 10, 10));
    EXPECT_EQ(Rect::intersection({0, 0, 10, 10}, {11, 0, 20, 10}), Rect());
}

TEST(Rect, MovesGrowsAndResizes) {
    // The left edge lies beyond the right one, and likewise top and bottom. Normalising swaps them
    // to (0, 2, 10, 12) before the move.
    Rect rect(10, 12, 0, 2);
    EXPECT_FALSE(rect.isValid());
    rect.normalize();
    rect.translate(-3, 1);
    EXPECT_EQ(rect, Rect(-3, 3, 7, 13));
    rect.grow(Size(1, 2));
    EXPECT_EQ(rect, Rect(-4, 1, 8, 15));
    rect.setWidth(1);
    rect.setHeight(3);
    EXPECT_EQ(rect, Rect(-4, 1, -3, 4));
    // The centre is (-3.5, 2.5) before it is cut toward zero.
    EXPECT_EQ(rect.centre(), Point2D(-3, 2));
    rect.unite({0, -1, 2, 2});
    EXPECT_EQ(rect, Rect(-4, -1, 2, 4));
    EXPECT_EQ(rect.topRight(), Point2D(2, -1));
    EXPECT_EQ(rect.bottomLeft(), Point2D(-4, 4));
    // The true area, 65535², is about 4.29e9, so the result is capped at the largest int.
    EXPECT_EQ(Rect(-32768, -32768, 32767, 32767).area(), std::numeric_limits<int>::max());
}

TEST(Rect, ExtendsFromNothingToHavePointsOnItsEdges) {
    Rect rect;
    // The first point replaces the empty rectangle, so the origin doesn't become part of it.
    rect.extendToPoint({5, 7});
    EXPECT_EQ(rect, Rect(5, 7, 5, 7));
    rect.extendToPoint({2, 9});
    EXPECT_EQ(rect, Rect(2, 7, 5, 9));
}

TEST(PointInTriangle, IncludesTheEdgesInBothWindings) {
    const Point2D a(0, 0);
    const Point2D b(4, 0);
    const Point2D c(0, 4);
    for (const Point2D p : grid(-2, 6)) {
        SCOPED_TRACE(testing::PrintToString(p));
        const bool inside = p.x >= 0 && p.y >= 0 && p.x + p.y <= 4;
        EXPECT_EQ(pointInTriangle(a, b, c, p), inside);
        EXPECT_EQ(pointInTriangle(a, c, b, p), inside);
        EXPECT_EQ(pointInTriangle(a.toVector2D(), b.toVector2D(), c.toVector2D(), p.toVector2D()), inside);
        EXPECT_EQ(pointInTriangle(a.toVector2D(), c.toVector2D(), b.toVector2D(), p.toVector2D()), inside);
    }
    // Twice the area of this triangle is 64000² = 4.096e9, too large for 32 bits.
    EXPECT_TRUE(pointInTriangle(Point2D(-32000, -32000), {32000, -32000}, {-32000, 32000}, {-31000, -31000}));
}

TEST(Quad, ContainsItsPointsWhenTheCornersAreInZOrder) {
    // The corners go left to right along the top and then along the bottom, not around the outline
    // as in the tests below. The far corner (4, 2) is included, which matches a Rect that ends at
    // (5, 3).
    const IntQuad pixels({0, 0}, {4, 0}, {0, 2}, {4, 2});
    const Quad mirrored({4, 0}, {0, 0}, {4, 2}, {0, 2});
    for (const Point2D p : grid(-1, 5)) {
        EXPECT_EQ(pixels.contains(p), Rect(0, 0, 5, 3).contains(p));
        EXPECT_EQ(mirrored.contains(p.toVector2D()), Rect(0, 0, 5, 3).contains(p));
    }
}

TEST(Quad, MeasuresOnRequest) {
    Quad quad({1, 1}, {1, 4}, {5, 4}, {5, 1});
    // For this 4 by 3 rectangle the centre is the mean of the corners and the radius half the
    // diagonal, 5 / 2.
    quad.updateCentreAndRadius();
    quad.updateArea();
    EXPECT_THAT((std::vector{quad.centre.x, quad.centre.y, quad.radius, quad.area}), IsNear({3, 2.5, 2.5, 12}, 1e-6));
    quad.resetDerived();
    // An area of -1 marks a quad that hasn't been measured.
    EXPECT_THAT((std::vector{quad.centre.x, quad.centre.y, quad.radius, quad.area}), IsNear({0, 0, 0, -1}, 0));

    // Corners may come in any order and differ slightly: 0.0009 passes, 0.002 doesn't.
    EXPECT_TRUE(quad.sameCorners(Quad({5, 4}, {1.0009f, 1}, {5, 1}, {1, 4})));
    EXPECT_FALSE(quad.sameCorners(Quad({5, 4}, {1, 1}, {5, 1}, {1, 4.002f})));
}

TEST(IntQuad, RoundsItsMeasuresTowardZero) {
    IntQuad quad({-4, 0}, {1, 0}, {2, 5}, {-4, 6});
    quad.updateCentreAndRadius();
    quad.updateArea();
    EXPECT_EQ(quad.centre, Point2D(-1, 2));
    // Each distance from the centre (-1, 2) is truncated before averaging: 3.6, 2.8, 4.2 and 5
    // become 3, 2, 4 and 5, and 14 / 4 gives 3. The centre itself is (-1.25, 2.75) cut toward
    // zero.
    EXPECT_EQ(quad.radius, (3 + 2 + 4 + 5) / 4);
    EXPECT_EQ(quad.area, 30.5f);
    EXPECT_TRUE(quad.sameCorners(IntQuad({2, 5}, {-4, 6}, {1, 0}, {-4, 0})));
    EXPECT_FALSE(quad.sameCorners(IntQuad({2, 5}, {-4, 6}, {1, 0}, {-4, 1})));

    IntQuad huge({-30000, 0}, {0, -30000}, {30000, 0}, {0, 30000});
    huge.updateCentreAndRadius();
    huge.updateArea();
    EXPECT_EQ(huge.radius, 30000);
    EXPECT_EQ(huge.area, 1.8e9f);
}

TEST(IntQuad, IsConvexOnlyWhenEveryCornerTurnsTheSameWay) {
    // The first two are squares. The third crosses itself, the fourth has a dent at (4, 4), the
    // fifth runs straight through (5, 5) and the sixth repeats a corner; a corner without a turn
    // already rules out convexity.
    const struct {
        std::array<Point2D, 4> corners;
        bool convex;
    } cases[] = {
        {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, true},
        {{{{-32000, -32000}, {32000, -32000}, {32000, 32000}, {-32000, 32000}}}, true},
        {{{{0, 0}, {10, 0}, {0, 10}, {10, 10}}}, false},
        {{{{0, 0}, {10, 0}, {4, 4}, {0, 10}}}, false},
        {{{{0, 0}, {10, 0}, {5, 5}, {0, 10}}}, false},
        {{{{0, 0}, {10, 0}, {10, 0}, {0, 10}}}, false},
    };
    for (const auto& [p, convex] : cases) {
        // The answer must not depend on which corner comes first or on the winding.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(IntQuad(p[i], p[(i + 1) % 4], p[(i + 2) % 4], p[(i + 3) % 4]).isConvex(), convex);
            EXPECT_EQ(IntQuad(p[i], p[(i + 3) % 4], p[(i + 2) % 4], p[(i + 1) % 4]).isConvex(), convex);
        }
    }
}

TEST(PointSet, AnswersDistanceQueriesWithStrictBounds) {
    const std::vector<Point2D> points = {{32767, 32767}, {9, 0}, {3, 4}, {-4, 3}};
    // (3, 4) and (-4, 3) are both 5 away, and the earlier one wins.
    EXPECT_EQ(nearestPoint({0, 0}, points), Point2D(3, 4));
    EXPECT_EQ(nearestPoint({9, 0}, points), Point2D(9, 0));
    // (9, 0) is exactly 1000 away, which is no longer near enough; (1000, 1000) is the answer when
    // no point qualifies.
    EXPECT_EQ(nearestPoint({1009, 0}, points), Point2D(1000, 1000));
    EXPECT_EQ(nearestPoint({-32768, -32768}, points), Point2D(1000, 1000));
    EXPECT_FALSE(anyPointWithin({0, 0}, points, 5));
    EXPECT_TRUE(anyPointWithin({0, 0}, points, 6));
    // The square of this distance is 2³², which would wrap to 0 in 32 bits.
    EXPECT_TRUE(anyPointWithin({0, 0}, points, 65536));
}

TEST(PointSet, AveragesSignedCoordinates) {
    EXPECT_EQ(pointsCentroid(std::vector<Point2D>{{-5, 1}, {-2, 2}, {0, 5}}), Point2D(-2, 2));
    EXPECT_EQ(pointsCentroid({}), std::nullopt);
}

TEST(Ellipse, IsTheSameFromFociVerticesOrLengths) {
    // Foci 6 apart with a distance sum of 10 give a focal distance of 3, a semi-major axis of 5
    // and a semi-minor axis of √(25 - 9) = 4. The pair (3, 10) states the same focal distance and
    // major axis directly.
    for (const Ellipse& e :
         {Ellipse({4, 2}, {-2, 2}, 10.0f), Ellipse({1, 7}, {5, 2}, Vector2D(1, 2)), Ellipse(3, 10)}) {
        EXPECT_THAT((std::vector{e.semiMajorAxis, e.semiMinorAxis, e.focalDistance, e.eccentricity}),
                    IsNear({5, 4, 3, 0.6}, 1e-6));
        for (const Point2D p : grid(-6, 6)) {
            EXPECT_EQ(e.contains(e.centre + p.toVector2D()), 16 * p.x * p.x + 25 * p.y * p.y <= 400);
        }
    }
}

TEST(PixelGeometry, MapsAPixelThroughAHomography) {
    const Matrix3x3 h = Matrix3x3::fromRows({1, 0, 2}, {0, 1, -1}, {0, 0.5f, 4});
    // The pixel maps to (5, -5, 2), that is (2.5, -2.5), and halves round up. In the next case the
    // third component is 0, so the quotients are infinite and stop at the ends of the range.
    EXPECT_EQ(core::transformPoint16(h, {3, -4}), Point2D(3, -2));
    EXPECT_EQ(core::transformPoint16(h, {3, -8}), Point2D(32767, -32768));
}

TEST(PixelGeometry, IntersectsLinesThatMeetWithinRange) {
    // The meeting point lies beyond the second pair of points, so these are endless lines, not
    // segments.
    EXPECT_EQ(core::intersectLines16({1, 2}, {4, 8}, {0, 9}, {1, 8}), Point2D(3, 6));
    // The exact meeting point (-2.5, 2.5) is cut toward zero.
    EXPECT_EQ(core::intersectLines16({0, 0}, {-1, 1}, {-5, 0}, {0, 5}), Point2D(-2, 2));
    EXPECT_EQ(core::intersectLines16({-32000, -32000}, {32000, 32000}, {-32000, 32000}, {32000, -31998}),
              Point2D(0, 0));
    EXPECT_EQ(core::intersectLines16({0, 0}, {2, 1}, {0, 5}, {4, 7}), std::nullopt);
    // These lines do meet, but at x = 66000, beyond the range of a Point2D.
    EXPECT_EQ(core::intersectLines16({0, 0}, {1000, 0}, {0, 66}, {1000, 65}), std::nullopt);
}

TEST(PixelGeometry, MeasuresDistancesAndAnglesAtAnyLength) {
    for (const int s : {1, 300, 6000}) {
        SCOPED_TRACE(s);
        // The points form a right triangle with sides 8s, 6s and 10s, so c is 48s² / 10s = 4.8s
        // from the line ab. At s = 6000 the squares exceed 32 bits.
        const Point2D a(-4 * s, -3 * s);
        const Point2D b(4 * s, 3 * s);
        const Point2D c(4 * s, -3 * s);
        EXPECT_NEAR(core::signedDistanceToLine16(c, a, b) / s, 4.8, 1e-5);
        EXPECT_NEAR(core::signedDistanceToLine16(c, b, a) / s, -4.8, 1e-5);
        // The vertex of the angle is the last argument: at a the cosine is 8 / 10.
        EXPECT_NEAR(core::absCosAngle16(b, c, a), 0.8, 1e-6);
        EXPECT_NEAR(core::segmentAngleDeg16(a, b, c, a), 36.8699, 1e-3);
        EXPECT_EQ(core::segmentAngleDeg16(a, b, b, a), 0);
        // A segment of no length has no direction and counts as perpendicular.
        EXPECT_FLOAT_EQ(core::segmentAngleDeg16(a, a, a, b), 90);
    }
}

TEST(PixelGeometry, RecognisesANearParallelogramByBothPairsOfSides) {
    // One pair of opposite sides is 5.7° from parallel.
    for (const IntQuad& quad :
         {IntQuad({0, 0}, {500, 0}, {500, 350}, {0, 300}), IntQuad({500, 0}, {500, 350}, {0, 300}, {0, 0})}) {
        EXPECT_TRUE(core::isNearParallelogram16(quad, 6));
        EXPECT_FALSE(core::isNearParallelogram16(quad, 5));
    }
}

TEST(PixelGeometry, PlacesAPointRelativeToASegment) {
    using enum SegmentPosition;
    // The tolerance is compared with the cross product, not with a distance: for (5, 2) it is 10·2
    // = 20, so 19 gives Left and 20 gives Between.
    const struct {
        Point2D p;
        int tolerance;
        SegmentPosition position;
    } cases[] = {{{5, 0}, 0, Between},  {{-3, 0}, 0, BeyondA}, {{14, 0}, 0, BeyondB},
                 {{30, 0}, 0, BeyondB}, {{5, 2}, 19, Left},    {{5, -2}, 0, Right},
                 {{5, 2}, 20, Between}, {{0, 0}, 0, AtA},      {{10, 0}, 0, AtB}};
    for (const auto& [p, tolerance, position] : cases) {
        EXPECT_EQ(core::classifyPointToSegment16(p, {0, 0}, {10, 0}, tolerance), position) << testing::PrintToString(p);
    }
    EXPECT_EQ(core::classifyPointToSegment16({1, 1}, {1, 1}, {1, 1}, 0), NoSegment);
}

}  // namespace
}  // namespace kelm
