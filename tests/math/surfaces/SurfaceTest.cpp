/*
 * Tests the surfaces a camera can look at: planes, flat contours, sets of polygonal faces and
 * truncated cones. A Pose passed with a ray maps the surface's frame into the camera's, while
 * clippedArea and projectClip take the opposite direction, which is why many calls pass an
 * inverse. Image positions are coordinates on the plane z = 1 in front of the camera, and contours
 * hold their points at that same depth. The shared helpers build simple surfaces and compare ray
 * hits with points known to lie on them. Queries without an answer return an empty optional, false
 * or an area of zero.
 */
#include "math/surfaces/Surface.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "math/geometry/Angles.h"
#include "math/geometry/Camera.h"
#include "math/surfaces/ContourSurface.h"
#include "math/surfaces/PlaneSurface.h"
#include "math/surfaces/PolygonSetSurface.h"
#include "math/surfaces/TruncatedConeSurface.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using test::IsNear;
using test::referenceRotation;
using testing::ElementsAre;
using testing::Optional;

// With x0 < x1 and y0 < y1 the corners run counter-clockwise by signed area; swapping one pair of
// limits reverses the winding, which several tests rely on.
ContourSurface rectangle(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 1}, {x1, y0, 1}, {x1, y1, 1}, {x0, y1, 1}};
}

PlaneSurface planeThrough(const Vector3D& point, const Vector3D& normal) {
    PlaneSurface plane;
    EXPECT_TRUE(plane.set(normal, point));
    return plane;
}

Pose shiftedBy(const Vector3D& translation) {
    return {Matrix3x3(), translation};
}

Vector2D imageOf(const Vector3D& point, const Pose& pose) {
    return pose.transformPoint(point).toVector2D();
}

/// Two walls of the cube [-1, 1]³, seen from inside: z = 1, and then x = 1 given clockwise.
PolygonSetSurface twoWalls() {
    PolygonSetSurface walls;
    walls.addFace(Pose(), rectangle(-1, -1, 1, 1));
    // A face's pose maps the surface's frame into the face's own, where the contour lies at z = 1.
    // This turn makes the face's z the surface's x, so the wall stands at x = 1.
    walls.addFace(Pose(referenceRotation({0, 1, 0}, -kPi / 2), {}), rectangle(1, -1, -1, 1));
    // An empty contour must not become a face; another test expects exactly two.
    walls.addFace(Pose(), ContourSurface());
    return walls;
}

/// Expects a camera to find `point`, with its unit `normal`, under the image of that point.
void expectSeen(const Surface& surface, const Pose& pose, const Vector3D& point, const Vector3D& normal) {
    const Vector2D image = imageOf(point, pose);
    EXPECT_TRUE(surface.isHitByRay(image, pose));
    EXPECT_THAT(surface.intersectRay(image, pose), Optional(IsNear(point, 1e-4)));
    const DepthAndNormal hit = surface.depthAndNormalAt(image, pose).value_or(DepthAndNormal());
    // The depth is the camera's z coordinate, not the length of the ray, and the normal is
    // expected in the camera's frame.
    EXPECT_NEAR(hit.depth, pose.transformPoint(point).z, 1e-4);
    EXPECT_THAT(hit.normal, IsNear(pose.rotationMatrix() * normal, 1e-4));
}

TEST(Surface, FlatSurfacesReturnThePointUnderARayAndCarryItIntoASecondView) {
    const PlaneSurface plane = planeThrough({0, 0, 2}, {0, 3, -4});
    const ContourSurface square = rectangle(-1, -1, 1, 1);
    const PolygonSetSurface walls = twoWalls();
    const struct {
        const char* name;
        const Surface& surface;
        Vector3D point, normal, neighbour;
    } kCases[] = {
        {"plane", plane, {0.5f, 0.4f, 2.3f}, {0, 0.6f, -0.8f}, {-1, 0, 2}},
        {"contour", square, {0.5f, -0.3f, 1}, {0, 0, -1}, {0, 0, 1}},
        {"second face", walls, {1, 0.2f, 0.5f}, {-1, 0, 0}, {1, -0.4f, 0.9f}},
    };
    const Pose first(referenceRotation({0.1f, 1, 0.2f}, -0.5), {0.1f, -0.2f, 0.6f});
    Pose second(referenceRotation({-0.2f, 1, 0}, -0.8), {0.3f, 0.1f, 1.0f});
    for (const auto& [name, surface, point, normal, neighbour] : kCases) {
        SCOPED_TRACE(name);
        expectSeen(surface, first, point, normal);

        const auto homography = surface.tangentPlaneHomography(imageOf(point, first), first, second);
        ASSERT_TRUE(homography);
        // A homography is tied to one plane, so it has to carry a second point of that plane
        // correctly as well, not just the one under the ray.
        for (const Vector3D& p : {point, neighbour}) {
            EXPECT_THAT((*homography * first.transformPoint(p)).toVector2D(), IsNear(imageOf(p, second), 1e-4));
        }

        Pose turnedAway(referenceRotation({0, 1, 0}, kPi - 0.5), {});
        EXPECT_FALSE(surface.tangentPlaneHomography(imageOf(point, first), first, turnedAway));
        EXPECT_FALSE(surface.isHitByRay({0, 0}, turnedAway));
        // A comparison with NaN is false, so a test written the wrong way round would report a
        // hit.
        EXPECT_FALSE(surface.isHitByRay({NAN, 0}, first));
        // The coordinates (2, 3) mean the point (2, 3, 1), and the pose is undone to reach the
        // world: minus (1, 1, 1) this gives (1, 2, 0).
        EXPECT_THAT(surface.surfaceToWorld({2, 3}, shiftedBy({1, 1, 1})), Optional(IsNear({1, 2, 0}, 1e-6)));
    }
}

TEST(Surface, KnowsItsNormalAtItsOwnPointsOnly) {
    const PlaneSurface plane = planeThrough({0, 0, 2}, {0, 0, -5});
    // A point 0.0005 off the plane still counts as lying on it, one 0.002 off doesn't.
    EXPECT_THAT(plane.normalAt({7, 8, 2.0005f}), Optional(IsNear({0, 0, -1}, 1e-6)));
    EXPECT_FALSE(plane.normalAt({7, 8, 2.002f}));
    EXPECT_THAT(rectangle(0, 0, 1, 1).normalAt({0.5f, 0.5f, 1}), Optional(Vector3D(0, 0, 1)));
    EXPECT_FALSE(rectangle(0, 0, 1, 1).normalAt({1.5f, 0.5f, 1}));
    EXPECT_THAT(twoWalls().normalAt({1, 0, 0}), Optional(IsNear({-1, 0, 0}, 1e-6)));
    EXPECT_FALSE(twoWalls().normalAt({1, 2, 0}));
}

TEST(PlaneSurface, ItsFrameTurnsZOntoTheNormal) {
    // The first three normals are parallel or opposite to z, where the cross product with z
    // vanishes and gives no axis to turn about.
    for (const Vector3D& normal :
         {Vector3D(0, 0, 2), Vector3D(0, 0, 7.3f), Vector3D(0, 0, -1), Vector3D(1, -2, 0.5f)}) {
        const PlaneSurface plane = planeThrough({}, normal);
        EXPECT_THAT(plane.normal(), IsNear(normal / normal.length(), 1e-6));
        EXPECT_THAT(plane.frame().column(2), IsNear(plane.normal(), 1e-5));
    }
    // So short a normal has no dependable direction, and set reports failure.
    EXPECT_FALSE(PlaneSurface().set({0, 0, 0.0005f}, {}));
}

TEST(PlaneSurface, PassesThroughThreePointsUnlessTheyAreInLine) {
    PlaneSurface plane;
    EXPECT_FALSE(plane.setFromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    ASSERT_TRUE(plane.setFromPoints({0, 0, 0}, {3, 0, 0}, {0, 3, 0}));
    EXPECT_THAT(plane.normal(), IsNear({0, 0, 1}, 1e-6));
    // The origin is the mean of the three points, and their order decides which way the normal
    // points.
    EXPECT_THAT(plane.origin(), IsNear({1, 1, 0}, 1e-6));
}

TEST(PlaneSurface, CameraRaysHitItsFrontAndOtherRaysEitherSide) {
    const PlaneSurface& plane = PlaneSurface::imagePlane();
    // A camera at the origin looks at the back of this plane, so its rays miss it.
    // intersectRayWithPlane below accepts the same side.
    EXPECT_FALSE(plane.isHitByRay({0, 0}, Pose()));
    EXPECT_FALSE(plane.intersectRay({0, 0}, Pose()));
    // The second vector is a direction: half of (2, 0, 2) reaches z = 1.
    EXPECT_THAT(plane.intersectRayWithPlane({{0, 0, 0}, {2, 0, 2}}), Optional(Vector3D(1, 0, 1)));
    EXPECT_FALSE(plane.intersectRayWithPlane({{0, 0, 0}, {1, 0, 0}}));
    // The plane lies behind the start of this ray.
    EXPECT_FALSE(plane.intersectRayWithPlane({{0, 0, 2}, {0, 0, 1}}));
}

TEST(PlaneSurface, MeetsAnotherPlaneInALine) {
    const PlaneSurface a = planeThrough({1, 2, 3}, {1, 1, 0});
    const PlaneSurface b = planeThrough({-2, 0, 1}, {0, 1, 2});
    const std::optional<Line3D> line = a.intersectionLine(b);
    ASSERT_TRUE(line);
    // The direction is the cross product of the normals, (1, 1, 0) × (0, 1, 2) = (2, -2, 1), of
    // length 3.
    EXPECT_THAT(line->direction, IsNear(Vector3D(2, -2, 1) / 3, 1e-6));
    EXPECT_NEAR(a.signedDistance(line->point), 0, 1e-5);
    EXPECT_NEAR(b.signedDistance(line->point), 0, 1e-5);
    EXPECT_FALSE(a.intersectionLine(planeThrough({}, {-1, -1, 0})));
}

TEST(PlaneSurface, FitsANoisyPlaneAmongOutliers) {
    test::TestRandom random;
    std::vector<Vector3D> points;
    for (int i = 0; i < 200; ++i) {
        Vector3D p = test::randomVector(random, 2);
        // Seven points in ten lie close to z = 3 + 0.75x, whose unit normal is (-0.6, 0, 0.8); the
        // others stay scattered as outliers.
        if (i % 10 < 7) p.z = 3 + 0.75f * p.x + random.normal(0, 0.001f);
        points.push_back(p);
    }

    // The search itself accepts a risk of 1 %.
    int found = 0;
    // A single run may fail by chance, so the test counts successes. At a risk of 1 % about half a
    // failure is expected in 50 runs, and five are allowed.
    for (int run = 0; run < 50; ++run) {
        PlaneSurface plane;
        found += plane.fitRansac(points) && plane.normal().dot({-0.6f, 0, 0.8f}) > 0.999f &&
                 std::abs(plane.signedDistance({0, 0, 3})) < 0.05f;
    }
    EXPECT_GE(found, 45);
    EXPECT_FALSE(PlaneSurface().fitRansac(std::span(points).first(2)));
    // Five equal points span no plane, although there are enough of them.
    EXPECT_FALSE(PlaneSurface().fitRansac(std::vector<Vector3D>(5, {1, 2, 3})));
}

TEST(PlaneSurface, CoversTheViewUpToItsHorizon) {
    const ContourSurface view = rectangle(-1, -1, 1, 1);
    const PlaneSurface floor = planeThrough({0, 1, 0}, {0, -1, 0});
    // Pitched towards the floor, the camera has the horizon at y = -0.5.
    const Pose cameraToSurface(referenceRotation({1, 0, 0}, -std::atan(0.5)), {});
    // Below the horizon the floor fills y from -0.5 to 1 over the full width of 2, so 1.5·2 = 3.
    EXPECT_NEAR(floor.clippedArea(cameraToSurface, view), 3, 1e-4);
    EXPECT_NEAR(PlaneSurface::imagePlane().clippedArea(Pose(), view), 4, 1e-6);
    // The camera has moved past the plane, which is now behind it.
    EXPECT_EQ(PlaneSurface::imagePlane().clippedArea(shiftedBy({0, 0, 2}), view), 0);
}

TEST(ContourSurface, ContainsItsInsideAndItsEdges) {
    // An L, with one corner given twice.
    const ContourSurface shape{{0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {2, 1, 1}, {1, 1, 1}, {1, 2, 1}, {0, 2, 1}};
    // (1.5, 1.5) lies in the notch of the L. (5, 1) and (-1, 0) lie on the extensions of edges,
    // where a test that ignores the ends of an edge would go wrong. The points near x = 2 show a
    // tolerance between 0.0005 and 0.002.
    const std::pair<Vector2D, bool> kCases[] = {
        {{0.5f, 1}, true},     {{1.5f, 0.5f}, true},    {{2.0005f, 0.5f}, true}, {{1, 2}, true},
        {{1.5f, 1.5f}, false}, {{2.002f, 0.5f}, false}, {{5, 1}, false},         {{-1, 0}, false},
    };
    for (const auto& [p, inside] : kCases) EXPECT_EQ(shape.containsPoint2D(p), inside) << p.x << ", " << p.y;
    EXPECT_EQ(shape.signedArea(), 3);
    EXPECT_FALSE(ContourSurface().containsPoint2D({0, 0}));
}

TEST(ContourSurface, TurnsCounterClockwiseEvenWhenItStartsInsideAVerticalEdge) {
    // The last two contours begin in the middle of the left edge. That point has the smallest x
    // but no turn, so looking at the corner there would not reveal the winding.
    const ContourSurface kContours[] = {
        rectangle(0, 0, 2, 2),
        rectangle(0, 2, 2, 0),
        {{0, 1, 1}, {0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}},
        {{0, 1, 1}, {0, 2, 1}, {2, 2, 1}, {2, 0, 1}, {0, 0, 1}},
    };
    for (ContourSurface contour : kContours) {
        contour.makeCounterClockwise();
        EXPECT_EQ(contour.signedArea(), 4);
    }
}

TEST(ContourSurface, ClipsToAHalfSpaceAndToAnotherContour) {
    ContourSurface contour = rectangle(0, 0, 2, 2);
    // Clipping a contour by itself must leave it whole, even though the argument is the object
    // being changed.
    contour.clipByContourCone(contour);
    // The plane passes through the origin and keeps points whose dot product with its normal isn't
    // negative: -x + z ≥ 0 means x ≤ 1 at z = 1.
    contour.clipByPlane({-1, 0, 1});
    EXPECT_THAT(contour.points(),
                ElementsAre(Vector3D(0, 0, 1), Vector3D(1, 0, 1), Vector3D(1, 2, 1), Vector3D(0, 2, 1)));

    contour.clipByContourCone({{-1, -1, 1}, {2, -1, 1}, {-1, 2, 1}});
    EXPECT_NEAR(contour.signedArea(), 0.5, 1e-6);
    // Only the edge at x = 0 would remain, and a contour without area becomes empty.
    contour.clipByPlane({-1, 0, 0});
    EXPECT_TRUE(contour.empty());
}

TEST(ContourSurface, IsBuiltFromAHomographyOrACamera) {
    // The unit-wide rectangle has its corners at (±0.5, ±0.25) before the mapping. The homography
    // takes (u, v) to (2u + 1, 2v), so (-0.5, -0.25) lands on (0, -0.5).
    const ContourSurface mapped(Matrix3x3::fromRows({4, 0, 2}, {0, 4, 0}, {0, 0, 2}), 0.25f);
    EXPECT_THAT(mapped.points(),
                ElementsAre(Vector3D(0, -0.5f, 1), Vector3D(2, -0.5f, 1), Vector3D(2, 0.5f, 1), Vector3D(0, 0.5f, 1)));

    // The focal length is 0.8·640 = 512 pixels. The corners are the centres of the outermost
    // pixels, so the left one is (0 - 320) / 512 = -0.625 and the right one (639 - 320) / 512.
    Camera camera(640, 480, 0.8f);
    EXPECT_THAT(ContourSurface(camera).points(),
                ElementsAre(IsNear({-0.625, -0.46875, 1}, 1e-6), IsNear({0.623046875, -0.46875, 1}, 1e-6),
                            IsNear({0.623046875, 0.466796875, 1}, 1e-6), IsNear({-0.625, 0.466796875, 1}, 1e-6)));

    // From behind the plane, at twice the distance.
    const float frontArea = ContourSurface(camera).signedArea();
    camera.setPose({referenceRotation({0, 1, 0}, kPi), {0, 0, 3}});
    // Doubling the distance quadruples the area. It stays positive although the view from behind
    // mirrors the corners, so the constructor has to restore the winding.
    EXPECT_NEAR(ContourSurface(camera).signedArea(), 4 * frontArea, 1e-4);
    camera.setPose(shiftedBy({0, 0, -2}));
    // The plane is behind the camera, and the zero vector stands for no point.
    EXPECT_EQ(ContourSurface::objectPlanePoint(camera, {320, 240, 1}), Vector3D());
}

TEST(ContourSurface, CoversThePartOfTheViewThatItsImageOverlaps) {
    const ContourSurface view = rectangle(-1, -1, 1, 1);
    const ContourSurface square = rectangle(-1, -1, 1, 1);
    // At depth 2 the square's image is [0.5, 1.5] × [-0.5, 0.5].
    EXPECT_NEAR(square.clippedArea(shiftedBy({2, 0, 1}).inverse(), view), 0.5, 1e-5);
    EXPECT_EQ(square.clippedArea(shiftedBy({0, 0, -2}).inverse(), view), 0);
    // A clockwise contour turns its back to this camera and covers nothing.
    EXPECT_EQ(rectangle(1, -1, -1, 1).clippedArea(Pose(), view), 0);

    // As a floor at y = 0.25 from z = -1 to 1, its image is the trapezium |x| ≤ 4y from y = 0.25 down.
    const Pose asFloor(referenceRotation({1, 0, 0}, -kPi / 2), {0, -0.75f, 0});
    // Half of the floor lies behind the camera and has to be cut off before the division by depth.
    // What remains is wider than the view, so it fills the width 2 from y = 0.25 to 1, giving 1.5.
    EXPECT_NEAR(square.clippedArea(asFloor.inverse(), view), 1.5, 1e-4);

    ContourSurface image = square;
    image.projectClip(shiftedBy({2, 0, 1}).inverse(), view);
    EXPECT_THAT(image.points(), ElementsAre(IsNear({0.5, -0.5, 1}, 1e-6), IsNear({1, -0.5, 1}, 1e-6),
                                            IsNear({1, 0.5, 1}, 1e-6), IsNear({0.5, 0.5, 1}, 1e-6)));
}

TEST(PolygonSetSurface, ListsItsFacesInTheSurfacesFrame) {
    const PolygonSetSurface walls = twoWalls();
    ASSERT_EQ(walls.faces().size(), 2u);
    const std::vector<Vector3D> vertices = walls.vertices();
    ASSERT_EQ(vertices.size(), 8u);
    for (size_t i = 4; i < 8; ++i) EXPECT_NEAR(vertices[i].x, 1, 1e-6);

    ASSERT_EQ(walls.edges().size(), 8u);
    // A face's edges start with the one that closes it, from its last vertex to its first.
    EXPECT_THAT(walls.edges()[4], testing::FieldsAre(vertices[7], vertices[4]));
    ASSERT_EQ(walls.triangles().size(), 4u);
    // Triangles fan out from the first vertex of a face: (4, 5, 6) and then (4, 6, 7).
    EXPECT_THAT(walls.triangles()[3], ElementsAre(vertices[4], vertices[6], vertices[7]));

    std::vector<float> coordinates{42};
    // The old content must be replaced, not extended: 4 triangles · 3 corners · 3 coordinates =
    // 36.
    walls.trianglesToVector(coordinates);
    ASSERT_EQ(coordinates.size(), 36u);
    EXPECT_THAT(std::span(coordinates).first(9), IsNear({-1, -1, 1, 1, -1, 1, 1, 1, 1}, 1e-6));
}

TEST(PolygonSetSurface, CoversAndOutlinesItsFacesTogether) {
    // From z = -3 the back wall is a square of side 1/2, and the other a trapezium of sides 1/2 and 1, 1/4 wide.
    const Pose pose = shiftedBy({0, 0, 3});
    const ContourSurface view = rectangle(-1, -1, 1, 1);
    constexpr double kArea = 0.25 + 0.1875;
    EXPECT_NEAR(twoWalls().clippedArea(pose.inverse(), view), kArea, 1e-5);

    const std::optional<ContourSurface> outline = twoWalls().outline(pose, view);
    ASSERT_TRUE(outline);
    // The edge shared by both walls disappears, and so the outline has 6 corners, not 8.
    EXPECT_EQ(outline->points().size(), 6u);
    EXPECT_NEAR(outline->signedArea(), kArea, 1e-5);
    EXPECT_FALSE(twoWalls().outline(pose, ContourSurface()));
    EXPECT_FALSE(twoWalls().outline(pose, rectangle(5, 5, 6, 6)));
}

TEST(PolygonSetSurface, AnOutlineFollowsTheEdgesOfAFaceSeenFromBehind) {
    // The second face, x from 1 to 3 on the same plane z = 1, has its front towards +z.
    PolygonSetSurface sheet;
    sheet.addFace(Pose(), rectangle(0, 0, 1, 1));
    sheet.addFace(Pose(Matrix3x3::diagonal({-1, 1, -1}), {0, 0, 2}), rectangle(-3, 0, -1, 1));
    const ContourSurface view = rectangle(-5, -5, 5, 5);
    // The outline takes in both faces, 1 + 2 = 3, while the area below counts just the face whose
    // front is visible.
    EXPECT_NEAR(sheet.outline(Pose(), view).value_or(ContourSurface()).signedArea(), 3, 1e-5);
    EXPECT_NEAR(sheet.clippedArea(Pose(), view), 1, 1e-5);
}

TEST(PolygonSetSurface, AnOutlineEndsWhereNoEdgeContinuesIt) {
    PolygonSetSurface apart;
    apart.addFace(Pose(), rectangle(0, 0, 1, 1));
    apart.addFace(Pose(), rectangle(2, 2, 4, 4));
    // No edge leads from one square to the other, so the outline closes around the first and
    // leaves out the second, of area 4.
    EXPECT_NEAR(apart.outline(Pose(), rectangle(-5, -5, 5, 5)).value_or(ContourSurface()).signedArea(), 1, 1e-5);
}

TEST(TruncatedConeSurface, ARayHitsTheNearSideBetweenTheRims) {
    // The numbers are the radius at the upper rim, the height and the radius at the lower rim. The
    // wall runs from y = 0 down to y = -height around the y axis.
    const TruncatedConeSurface cylinder(Pose(), 1, 2, 1);
    EXPECT_THAT(cylinder.intersectRayLocal({{0, -1, -5}, {0, 0, 1}}), Optional(Vector3D(0, -1, -1)));
    // Starting inside, the ray can't meet the near wall any more and hits the far one.
    EXPECT_THAT(cylinder.intersectRayLocal({{0, -1, 0.5f}, {0, 0, 1}}), Optional(Vector3D(0, -1, 1)));

    const Line3D kMisses[] = {
        {{0, -3, -5}, {0, 0, 1}},  // below
        {{2, -1, -5}, {0, 0, 1}},  // beside
        {{0, -1, 5}, {0, 0, 1}},   // pointing away
        {{0, -1, 0}, {0, 0, 1}},   // from the axis
        {{1, -1, 0}, {0, 1, 0}},   // along the wall
    };
    for (const Line3D& ray : kMisses) EXPECT_FALSE(cylinder.intersectRayLocal(ray));
    EXPECT_FALSE(TruncatedConeSurface().isHitByRay({0, 0}, shiftedBy({0, 0, 5})));
}

TEST(TruncatedConeSurface, ARaySteeperThanTheWallHitsItBeforeItsMirrorImage) {
    // The apex is at y = 1. Beyond it the ray meets the endless cone again, at y = 2.5.
    TruncatedConeSurface cone;
    cone.set(Pose(), 1, 2, 3);
    // The radius at height y is 1 - y, so |1 - y| = 1.5 gives y = -0.5 and y = 2.5. Both lie ahead
    // of the ray, but only the first is between the rims.
    EXPECT_THAT(cone.intersectRayLocal({{1.5f, -1, 0}, {0, 1, 0}}), Optional(IsNear({1.5, -0.5, 0}, 1e-6)));
    EXPECT_EQ(cone.clippedArea(shiftedBy({0, 0, -5}), rectangle(-1, -1, 1, 1)), 0);
}

TEST(TruncatedConeSurface, ACameraSeesTheSlantedWallOfAPlacedCone) {
    const Pose placement(referenceRotation({1, 2, 3}, 0.3), {0.2f, -1, 0.1f});
    const TruncatedConeSurface cone(placement, 1, 2, 2.5f);
    // The placement maps the world into the cone's frame, so its inverse yields the world point.
    // Halfway down, the radius is (1 + 2.5) / 2 = 1.75.
    const Vector3D point = placement.inverse().transformPoint({0, -1, -1.75f});
    // The radius grows by 1.5 over a height of 2, which tilts the outward normal upward in the
    // ratio 0.6 to 0.8.
    const Vector3D normal = placement.inverse().rotationMatrix() * Vector3D(0, 0.6f, -0.8f);

    expectSeen(cone, shiftedBy({0.3f, 0, 6}), point, normal);
    EXPECT_THAT(cone.normalAt(point), Optional(IsNear(normal, 1e-5)));
    EXPECT_FALSE(cone.normalAt(placement.inverse().transformPoint({1, 0.5f, 0})));
    // This cone has different radii and offers no unrolled coordinates; the cylinder below does.
    EXPECT_FALSE(cone.surfaceToWorld({0, 0}, Pose()));
}

TEST(TruncatedConeSurface, UnrollsACylinder) {
    const TruncatedConeSurface cylinder(shiftedBy({0, 0, 3}), 2, 2, 2);
    // The first coordinate is the arc length, radius times angle, and the second the height above
    // the middle of the wall. For (0, 0, -5) the angle is -π/2, so the arc is 2·(-π/2) = -π, and
    // the upper rim is at height 1.
    const std::pair<Vector3D, Vector2D> kCases[] = {
        {{-2, -1, -3}, {-2 * kPi, 0}}, {{0, 0, -5}, {-kPi, 1}}, {{2, -1, -3}, {0, 0}}, {{0, -2, -1}, {kPi, -1}}};
    for (const auto& [point, coordinates] : kCases) {
        EXPECT_THAT(cylinder.worldToSurface(point), Optional(IsNear(coordinates, 1e-5)));
        EXPECT_THAT(cylinder.surfaceToWorld(coordinates, Pose()), Optional(IsNear(point, 1e-4)));
    }
    EXPECT_FALSE(cylinder.worldToSurface({0, -1, -3})) << "on the axis";
    EXPECT_FALSE(cylinder.worldToSurface({2, 0.5f, -3}));
    // Half the circumference is 2π, about 6.28, so an arc of 7 lies outside the unrolled sheet.
    EXPECT_FALSE(cylinder.surfaceToWorld({7, 0}, Pose()));
}

TEST(TruncatedConeSurface, ItsTangentHomographyLeadsToTheUnrolledCoordinates) {
    const TruncatedConeSurface cylinder(Pose(), 1, 2, 1);
    const Pose camera(referenceRotation({1, 1, 0}, 0.2), {0, 1, 5});
    constexpr float kArc = -1.2f;
    const Vector3D point{std::cos(kArc), -0.7f, std::sin(kArc)};

    // The call fills in this pose. It places the surface point at depth 1 with its unrolled
    // coordinates as x and y, so the homography leads from the camera's image straight to those
    // coordinates. With radius 1 the arc equals the angle, and y = -0.7 is 0.3 above the middle.
    Pose facing;
    const auto homography = cylinder.tangentPlaneHomography(imageOf(point, camera), camera, facing);
    ASSERT_TRUE(homography);
    EXPECT_THAT(facing.transformPoint(point), IsNear({kArc, 0.3, 1}, 1e-4));
    EXPECT_THAT((*homography * camera.transformPoint(point)).toVector2D(), IsNear({kArc, 0.3}, 1e-4));
}

}  // namespace
}  // namespace kelm
