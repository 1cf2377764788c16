/*
 * Checks lines in the plane, held as the coefficients of ax + by + c = 0, and lines in space, held
 * as a point and a direction. Neither form is normalised, so the tests vary scale and orientation
 * and look for the places where a tolerance of a thousandth depends on the normal's length. The
 * last test joins the two: a line in space is moved by a pose, and its moment serves as the
 * coefficients of its image.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "math/geometry/Line2D.h"
#include "math/geometry/Line3D.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::IsNear;

TEST(Line2D, IsBuiltThroughPoints) {
    const Line2D line = Line2D::throughPoints(Point2D(1, 2), Point2D(5, 5));
    // The step (4, 3) gives the normal (-3, 4), and c = -(-3 * 1 + 4 * 2) = -5.
    EXPECT_THAT(line, IsNear({-3, 4, -5}, 0));
    EXPECT_THAT(line.perpendicularThrough(Point2D(2, 9)), IsNear({-4, -3, 35}, 0));
    EXPECT_THAT(line.parallelThrough(Point2D(2, 9)), IsNear({-3, 4, -30}, 0));
    // The point is 4 * 0.001 / 5 = 0.0008 away from the line, which counts as on it, so the line
    // comes back unchanged.
    EXPECT_THAT(line.parallelThrough(Vector2D(1, 2.001f)), IsNear(line, 0));
    EXPECT_EQ(line.intersection({1, 0, -9}).toVector2D(), Vector2D(9, 8));
}

TEST(Line2D, MeasuresDistancesAboveAThousandth) {
    const Line2D line(-3, 4, -5);
    EXPECT_NEAR(line.distanceTo(Point2D(2, 9)), 5, 1e-5);
    // (-3 + 4 * 1.998 - 5) / 5 is 0.0016 in size and is reported; the next point, at 0.0008, is
    // reported as 0.
    EXPECT_NEAR(line.distanceTo(Vector2D(1, 1.998f)), 0.0016, 1e-6);
    EXPECT_EQ(line.distanceTo(Vector2D(1, 1.999f)), 0);
}

// A point on the line is separated from one on either side, but not from another on the line. At y
// = -0.0005 the raw value is -0.005, which falls within the tolerance only after division by the
// normal's length of 10.
TEST(Line2D, SeparatesAPointOnItFromAnyOther) {
    const struct {
        float y1, y2;
        bool separated;
    } cases[] = {{1, -1, true}, {1, 2, false},        {-1, -2, false},
                 {0, 1, true},  {0, -0.0005f, false}, {std::numeric_limits<float>::quiet_NaN(), 1, false}};
    for (const auto& [y1, y2, separated] : cases) {
        EXPECT_EQ(Line2D(0, 10, 0).separates(Vector2D(3, y1), Vector2D(7, y2)), separated) << y1 << ", " << y2;
    }

    // Pixels are held to the tolerance without dividing by the normal's length.
    EXPECT_TRUE(Line2D(0, 0.01f, 0).separates(Point2D(0, 1), Point2D(0, -1)));
    EXPECT_FALSE(Line2D(0, 0.0001f, 0).separates(Point2D(0, 1), Point2D(0, -1)));
}

// squaredDistanceTo compares normalised coefficients, not places in the plane, and takes the
// better of the two orientations. For x = -2 that is (1, 0, -2) + (1, 0, 2) = (2, 0, 0), hence 4
// and not 16.
TEST(Line2D, ComparesLinesHoweverTheyAreScaledAndOriented) {
    const Line2D xIs2(1, 0, -2);
    const struct {
        Line2D line;
        bool parallel, same;
        float squaredDistance;
    } cases[] = {
        {{3, 0, -6}, true, true, 0},
        {{-2, 0, 4}, true, true, 0},
        {{1, 0, 2}, true, false, 4},
        {{-1, 0, -2}, true, false, 4},
        {{1, 0, -2.002f}, true, false, 4e-6f},
        {{1, 0.0005f, -2}, true, true, 0},
        {{1, 0.002f, -2}, false, false, 4e-6f},
        {{0, 2, -6}, false, false, 3},
        {{-5, 0, 0}, true, false, 4},
    };
    for (const auto& [line, parallel, same, squaredDistance] : cases) {
        SCOPED_TRACE(testing::PrintToString(line.coefficients()));
        EXPECT_EQ(xIs2.isParallel(line), parallel);
        EXPECT_EQ(xIs2.isSameLine(line), same);
        EXPECT_NEAR(xIs2.squaredDistanceTo(line), squaredDistance, 3e-6);
    }
    EXPECT_NEAR(Line2D(0, 1, 0).distanceToLine({0, -1, 0}), 0, 1e-6);
    EXPECT_NEAR(xIs2.distanceToLine({1, 0, -5}), 3, 1e-5);
}

// A zero direction makes the line a point. It counts as parallel and coplanar to the axis, and the
// distance is then the one from that point, sqrt(3² + 4²) = 5.
TEST(Line3D, RelatesSkewParallelMeetingAndDegenerateLines) {
    const Line3D xAxis{{7, 0, 0}, {2, 0, 0}};
    const struct {
        Line3D line;
        float distance;
        bool parallel, coplanar;
    } cases[] = {
        {{{1, 4, 5}, {1, 3, 0}}, 5, false, false},
        {{{1, 4, 0}, {1, 3, 0}}, 0, false, true},
        {{{1, 3, 4}, {-5, 0, 0}}, 5, true, true},
        {{{1, 3, 4}, {}}, 5, true, true},
    };
    for (const auto& [line, distance, parallel, coplanar] : cases) {
        EXPECT_FLOAT_EQ(xAxis.distanceToLine(line), distance);
        EXPECT_FLOAT_EQ(line.distanceToLine(xAxis), distance);
        EXPECT_EQ(xAxis.isParallel(line), parallel);
        EXPECT_EQ(xAxis.isCoplanar(line), coplanar);
    }
    EXPECT_FLOAT_EQ((Line3D{{1, 3, 4}, {}}).distanceToLine({{1, 0, 0}, {}}), 5);
}

TEST(Line3D, ProjectsOntoTheLineThroughItsProjectedPoints) {
    const Matrix4x4 pose(test::referenceRotation({1, 2, 3}, 0.6), {0.5f, -1, 6});
    const Line3D line{{1, 0, 2}, {-1, 2, 0.5f}};
    const Line2D image = line.projectedLine(pose);
    // transform changes the line in place, so the original is kept for the points below.
    Line3D moved = line;
    moved.transform(pose);
    EXPECT_THAT(moved.moment(), IsNear(image, 1e-4));
    for (const float along : {-1.0f, 2.5f}) {
        const Vector3D seen = pose.transformPoint(line.point + along * line.direction);
        EXPECT_NEAR(moved.distanceTo(seen), 0, 1e-5);
        // The coefficients are not normalised, so the value is divided by the normal's length to
        // become a distance in the image.
        EXPECT_NEAR(image.evaluate(seen.toVector2D()) / image.normal().length(), 0, 1e-5);
    }
}

}  // namespace
}  // namespace kelm
