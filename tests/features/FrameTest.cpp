/*
 * Checks how a frame keeps its size, outline, pose slots and features in step, and how the
 * searches, handles, regions and detectors around it behave. The helpers turn a pose into a
 * hypothesis, put it into a slot and read ids back in order, since the order of slots is itself
 * under test. Projections are compared with values worked out in the test, and the searches with a
 * plain loop over the features. Tests that read object ids first call updateObjectIds(),
 * selectFeaturesOfPose() or clone(), which write them.
 */
#include "features/Frame.h"

#include <cmath>
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/FeatureDetector.h"
#include "features/FrameHandle.h"
#include "support/Geometry.h"
#include "support/Images.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::IsNear;
using testing::ElementsAre;

FramePtr frameOfSize(int width, int height) {
    FramePtr frame = makeRef<Frame>();
    frame->setImageSize(width, height);
    return frame;
}

// Adding the translation to the third column of the rotation gives the plane's homography: it
// takes (x, y, 1) to R · (x, y, 1) + t, just as the pose does, but only for surfaces at z = 1. The
// literal 77 is the target id read back from the slot.
PoseHypothesis hypothesisOf(const Pose& pose, const Surface* surface, float confidence = 1.0f) {
    Matrix3x3 plane = pose.rotationMatrix();
    plane.setColumn(2, plane.column(2) + pose.translation());
    return {77, pose, plane, pose.rotationMatrix().row(2), confidence, surface};
}

bool addPose(Frame& frame, int slotId, float confidence = 1.0f) {
    return frame.updatePose(slotId, hypothesisOf(Pose(), nullptr, confidence));
}

FramePtr frameWithPoses(const std::vector<int>& ids) {
    FramePtr frame = frameOfSize(64, 48);
    for (const int id : ids) addPose(*frame, id);
    return frame;
}

Pose shiftedBy(float x, float y, float z) {
    return {Matrix3x3::identity(), {x, y, z}};
}

/// The square of side 0.25 around the optical axis: 160 pixels in a frame 640 wide.
ContourSurface smallSquare() {
    // The corners run so that the interior has a positive cross product with each edge. The area
    // and the inside test of the tilted square depend on this order.
    return {{-0.125f, -0.125f, 1}, {0.125f, -0.125f, 1}, {0.125f, 0.125f, 1}, {-0.125f, 0.125f, 1}};
}

std::vector<int> objectIdsOf(const Frame& frame) {
    std::vector<int> ids;
    for (const FeaturePoint& feature : frame.features()) ids.push_back(feature.objectId);
    return ids;
}

TEST(FeaturePoint, NamesAndWeighsItsKinds) {
    // The codes are cast unchecked, so 7 and -1 are values without a kind. They must still give
    // the fallback name and the weight 0.
    const std::tuple<int, const char*, int> cases[] = {
        {0, "DarkPoint", 2},   {1, "BrightPoint", 2},      {2, "SaddlePoint", 2},
        {3, "LineSegment", 4}, {4, "ContourSegment", 10},  {5, "Contour", 10},
        {6, "ColorPlane", 0},  {7, "___BadFeature___", 0}, {-1, "___BadFeature___", 0},
    };
    for (const auto& [code, name, weight] : cases) {
        FeaturePoint feature;
        feature.kind = static_cast<FeatureKind>(code);
        EXPECT_EQ(featureKindName(feature.kind), name);
        EXPECT_EQ(feature.kindWeight(), weight) << code;
    }
}

// A code c means the scale 2^(c / 1024 - 6): 6144 / 1024 = 6 gives 1, and 512 more is half an
// octave, a factor of √2.
TEST(FeaturePoint, ScaleCodesCount1024ToTheOctave) {
    EXPECT_EQ(scaleOfCode(0), 1.0f / 64);
    EXPECT_EQ(scaleOfCode(6144), 1.0f);
    EXPECT_FLOAT_EQ(scaleOfCode(6144 + 512), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(scaleOfCode(65535), static_cast<float>(std::exp2(65535 / 1024.0 - 6)));
}

TEST(Frame, TakesItsCameraAndOutlineFromTheImage) {
    const ImagePtr image = test::flatImage(640, 480, 0);
    const FramePtr frame = makeRef<Frame>();
    frame->setImage(image);

    ASSERT_EQ(frame->outline().points().size(), 4u);
    // Outline points lie at depth 1 in units of the width: (0 - 320) / 640 = -0.5 and (0 - 240) /
    // 640 = -0.375. The area is therefore 1 · 0.75.
    EXPECT_THAT(frame->outline().points()[0], IsNear({-0.5, -0.375, 1}, 1e-6));
    EXPECT_THAT(frame->outline().points()[1], IsNear({0.5, -0.375, 1}, 1e-6));
    EXPECT_NEAR(frame->outline().signedArea(), 0.75, 1e-6);

    // The second argument is a margin on each side, with the far edge exclusive: with 5, row 474
    // is inside and 480 - 5 = 475 is not.
    EXPECT_TRUE(frame->containsPoint({639, 479}, 0));
    EXPECT_FALSE(frame->containsPoint({640, 0}, 0));
    EXPECT_TRUE(frame->containsPoint({5, 474}, 5));
    EXPECT_FALSE(frame->containsPoint({5, 475}, 5));
    EXPECT_FALSE(frame->containsPoint({4, 100}, 5));

    // The frame gives up its reference to the image but keeps the size, so it can outlive its
    // pixels.
    frame->setImage(nullptr);
    EXPECT_EQ(image->referenceCount(), 1u);
    EXPECT_EQ(frame->imageSize(), Size(640, 480));

    // The 2 halves the outline in both directions, and the outline follows the new camera without
    // a further call.
    frame->setCamera(Camera(640, 480, 2));
    EXPECT_NEAR(frame->outline().signedArea(), 0.75 / 4, 1e-6);
}

TEST(Frame, SlotOfATiltedSquareAgreesWithItsProjection) {
    const FramePtr frame = frameOfSize(640, 480);
    const ContourSurface square = smallSquare();
    const Pose pose(Matrix3x3::rotation({1, 2, 0.5f}, 0.5f), {-0.4f, 0.25f, 0.1f});
    frame->setSinglePose(3, hypothesisOf(pose, &square));
    const PoseSlot& slot = *frame->findPose(3);
    EXPECT_EQ(slot.targetId, 77);

    std::vector<Vector2D> quad;
    for (const Vector3D& corner : square.points()) {
        quad.push_back(pose.transformPoint(corner).toVector2D() * 640 + Vector2D(320, 240));
        EXPECT_THAT((slot.homography * corner).toVector2D(), IsNear(quad.back(), 0.01));
        EXPECT_THAT((slot.inverseHomography * Vector3D(quad.back(), 1)).toVector2D(), IsNear(corner.xy(), 1e-4));
    }

    // Half the cross product of the diagonals is the signed area of a quadrilateral. Coverage is
    // its share of the image area.
    const float area = (quad[2] - quad[0]).cross(quad[3] - quad[1]) / 2;
    EXPECT_NEAR(frame->poseCoverage(3), area / (640 * 480), 1e-3);

    int inside = 0;
    for (int y = 0; y < 480; y += 9) {
        for (int x = 0; x < 640; x += 9) {
            // Becomes the smallest signed distance from the pixel to the four edge lines. The
            // projected square is convex and keeps its corner order, so the value is positive
            // exactly when the pixel lies inside.
            float depth = INFINITY;
            for (int i = 0; i < 4; ++i) {
                const Vector2D edge = quad[(i + 1) % 4] - quad[i];
                depth = std::min(depth, edge.cross(Point2D(x, y).toVector2D() - quad[i]) / edge.length());
            }
            // This close to an edge, rounding may put the pixel on either side, so no answer is
            // demanded.
            if (std::abs(depth) < 1.5f) continue;
            inside += depth > 0;
            ASSERT_EQ(frame->poseAt({x, y}), depth > 0 ? 3 : kNoPose) << x << ", " << y;
        }
    }
    // Without enough pixels inside, the loop would have compared little but background.
    EXPECT_GT(inside, 100);
}

TEST(Frame, CoversItselfButNothingWithoutSlotSurfaceOrSize) {
    const FramePtr frame = frameOfSize(640, 480);
    frame->setSelfPose(2, 9);
    addPose(*frame, 4);
    // Slot 2 shows the frame itself and covers all of it. Slot 3 does not exist and slot 4 has no
    // surface, so both give exactly 0.
    EXPECT_NEAR(frame->poseCoverage(2), 1, 1e-3);
    EXPECT_EQ(frame->poseCoverage(3), 0);
    EXPECT_EQ(frame->poseCoverage(4), 0);

    const FramePtr sizeless = frameOfSize(0, 0);
    sizeless->setSelfPose(0, 0);
    EXPECT_EQ(sizeless->poseCoverage(0), 0);
}

TEST(Frame, EditsItsListOfSlots) {
    struct Case {
        const char* name;
        std::function<bool(Frame&)> edit;
        bool result;
        std::vector<int> ids;
    };
    const FramePtr other = frameWithPoses({7, 9, 6});
    // Removal moves the last slot into the gap, so taking 5 from {5, 6, 7} leaves {7, 6}. Keeping
    // kNoPose means keeping the dominant pose, and fails without a change while none is set.
    // Keeping the common poses retains the frame's own order, while copying takes over the
    // other's. Where a comma joins two calls, the value of the second counts.
    const Case cases[] = {
        {"add", [](Frame& f) { return addPose(f, 1); }, true, {5, 6, 7, 1}},
        {"rewrite", [](Frame& f) { return addPose(f, 6); }, true, {5, 6, 7}},
        {"add without id", [](Frame& f) { return addPose(f, kNoPose); }, false, {5, 6, 7}},
        {"remove first", [](Frame& f) { return f.removePose(5); }, true, {7, 6}},
        {"remove last", [](Frame& f) { return f.removePose(7); }, true, {5, 6}},
        {"remove absent", [](Frame& f) { return f.removePose(1); }, false, {5, 6, 7}},
        {"keep one", [](Frame& f) { return f.keepOnlyPose(7); }, true, {7}},
        {"keep no dominant", [](Frame& f) { return f.keepOnlyPose(kNoPose); }, false, {5, 6, 7}},
        {"keep dominant", [](Frame& f) { return f.setDominantPoseId(6), f.keepOnlyPose(kNoPose); }, true, {6}},
        {"keep common", [&](Frame& f) { return f.keepCommonPoses(*other), other->containsPosesOf(f); }, true, {6, 7}},
        {"copy", [&](Frame& f) { return f.copyPoses(*other), f.containsPosesOf(*other); }, true, {7, 9, 6}},
        {"contain", [&](Frame& f) { return f.containsPosesOf(*other); }, false, {5, 6, 7}},
        {"self", [](Frame& f) { return f.setSelfPose(2, 3), f.hasPose(); }, true, {2}},
        {"clear", [](Frame& f) { return f.clearPoses(), f.hasPose(); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FramePtr frame = frameWithPoses({5, 6, 7});
        EXPECT_EQ(c.edit(*frame), c.result);
        EXPECT_EQ(frame->poseIds(), c.ids);
    }
}

TEST(Frame, FullListGivesUpItsFirstWeakestSlot) {
    const FramePtr frame = frameOfSize(64, 48);
    for (int id = 0; id < 10; ++id) addPose(*frame, id, id == 4 || id == 8 ? 0.5f : 0.9f);

    // A newcomer weaker than the weakest slot is refused, while an equal one replaces it: 21 takes
    // the position of 4, the first of the two slots at 0.5.
    EXPECT_FALSE(addPose(*frame, 20, 0.4f));
    EXPECT_TRUE(addPose(*frame, 21, 0.5f));
    // Id 9 already has a slot, so it is rewritten whatever the confidence and becomes the weakest.
    EXPECT_TRUE(addPose(*frame, 9, 0.1f));
    EXPECT_THAT(frame->poseIds(), ElementsAre(0, 1, 2, 3, 21, 5, 6, 7, 8, 9));
    EXPECT_EQ(frame->weakestPose()->id, 9);
}

/// Squares around the pixels (160, 240) and (480, 240), with two features on each and one between them.
class TwoTargets : public testing::Test {
protected:
    // A shift of 0.25 at depth 1 is 0.25 · 640 = 160 pixels from the centre column 320. Id 8 is
    // entered before id 2, so slot order and id order disagree.
    TwoTargets() {
        frame->updatePose(8, hypothesisOf(shiftedBy(-0.25f, 0, 0), &square));
        frame->updatePose(2, hypothesisOf(shiftedBy(0.25f, 0, 0), &square));
        frame->setFeatures({{100, 200}, {200, 300}, {320, 240}, {450, 200}, {500, 300}});
    }

    // Declared before the frame because the hypotheses point at it: members are destroyed in
    // reverse order, so the square outlives the fixture's handle.
    const ContourSurface square = smallSquare();
    FramePtr frame = frameOfSize(640, 480);
};

TEST_F(TwoTargets, DominantPoseHasMostFeaturesAndThenTheLowestId) {
    // The result is the number of features on the winning pose. Both squares hold two, and the tie
    // goes to 2 as the lower id, although 8 has the earlier slot.
    EXPECT_EQ(frame->updateObjectIds(), 2);
    EXPECT_THAT(objectIdsOf(*frame), ElementsAre(8, 8, -1, 2, 2));
    EXPECT_EQ(frame->dominantPoseId(), 2);

    frame->features().emplace_back(160, 240);
    EXPECT_EQ(frame->updateObjectIds(), 3);
    EXPECT_EQ(frame->dominantPoseId(), 8);

    frame->clearPoses();
    EXPECT_EQ(frame->updateObjectIds(), 0);
    EXPECT_EQ(frame->dominantPoseId(), kNoPose);
}

TEST_F(TwoTargets, SelectionNeedsEnoughFeaturesAndKeepsTheGridIndexTrue) {
    frame->buildGridIndex(40);
    // Three features are asked for and the pose has two, so the list keeps its five entries. The
    // ids are rewritten all the same: features on pose 8 now read -1.
    EXPECT_FALSE(frame->selectFeaturesOfPose(2, 3));
    EXPECT_THAT(objectIdsOf(*frame), ElementsAre(-1, -1, -1, 2, 2));

    EXPECT_TRUE(frame->selectFeaturesOfPose(2, 2));
    EXPECT_THAT(objectIdsOf(*frame), ElementsAre(2, 2));
    // The index must refer to the shortened list, where (500, 300) has moved from position 4 to 1,
    // and must no longer count the dropped feature at (100, 200).
    EXPECT_EQ(frame->gridIndex()->nearest({505, 300}).index, 1);
    EXPECT_EQ(frame->gridIndex()->countWithin({100, 200}), 0);
}

// A frame that no handle holds, such as one on the stack, cannot be cloned: the clone would free it.
template <typename F>
concept ClonesWithoutAHandle = requires(const F& frame) {
    frame.clone(0);
};
static_assert(!ClonesWithoutAHandle<Frame>);

TEST_F(TwoTargets, CloneIsANumberedReferenceForASinglePose) {
    // Refused because the frame has two slots. setSelfPose() below replaces them with one, after
    // which the id kNoPose is what gets refused.
    EXPECT_FALSE(Frame::clone(frame, 4));
    EXPECT_FALSE(Frame::clone(nullptr, 4));
    frame->setImage(test::flatImage(640, 480, 0));
    frame->setId(31);
    frame->buildGridIndex(50);
    frame->setSelfPose(0, 12);
    EXPECT_FALSE(Frame::clone(frame, kNoPose));

    const FramePtr clone = Frame::clone(frame, 4);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->image(), frame->image());
    // The clone holds a reference to its original. The test then drops its own handle, so the rest
    // must hold with the clone as the remaining owner.
    EXPECT_EQ(frame->referenceCount(), 2u);
    frame.reset();

    EXPECT_EQ(clone->id(), 31u);
    EXPECT_EQ(clone->dominantPoseId(), 4);
    EXPECT_EQ(clone->gridCellSize(), 50);
    EXPECT_EQ(clone->findPose(4)->targetId, 12);
    EXPECT_EQ(clone->poseAt({10, 10}), 4);
    EXPECT_THAT(objectIdsOf(*clone), ElementsAre(4, 4, 4, 4, 4));
    // feature() counts from 1, and the level of a cloned feature is its position in the list.
    for (int position = 1; position <= 5; ++position) EXPECT_EQ(clone->feature(position).level, position);
}

TEST(Frame, GridRadiusStaysBetween32AndTheWidth) {
    // The radius 35 fits a square of side 70: with 1000 features on 640 · 480 pixels, 16 of them
    // take about 4915 ≈ 70² pixels. Dense frames stop at 32, a narrow frame is capped by its width
    // even below that, and a frame without features gets its full width.
    const std::tuple<int, int, int> cases[] = {{640, 1000, 35}, {640, 100000, 32}, {20, 1000, 20}, {640, 0, 640}};
    for (const auto& [width, count, radius] : cases) {
        const FramePtr frame = frameOfSize(width, 480);
        frame->features().resize(count);
        EXPECT_EQ(frame->gridRadius(16), radius);
    }
}

TEST(FeatureSearch, GridAndScanAgreeWithTheDefinitionInsideAndOutsideTheImage) {
    test::TestRandom random;
    // Points reach 25 pixels beyond each side of the 100 by 70 image.
    const auto randomPoint = [&] { return Point2D{random.integer(-25, 125), random.integer(-25, 95)}; };
    for (const int radius : {1, 2, 7, 10, 33, 200}) {
        SCOPED_TRACE(radius);
        std::vector<FeaturePoint> features;
        for (int i = 0; i < 150; ++i) features.emplace_back(randomPoint(), 0);
        const FeatureGridIndex grid(features, {100, 70}, radius);
        const BruteForceFeatureSearch scan(features, radius);

        for (int i = 0; i < 400; ++i) {
            const Point2D point = randomPoint();
            int count = 0;
            // Starts at the squared radius, which is also what nearest() reports when it finds
            // nothing. The count is strict, so a feature exactly at the radius is not found.
            int64_t least = radius * radius;
            for (const FeaturePoint& feature : features) {
                count += squaredDistance(feature.position(), point) < radius * radius;
                least = std::min(least, squaredDistance(feature.position(), point));
            }
            for (const FeatureSearch* search : std::initializer_list<const FeatureSearch*>{&grid, &scan}) {
                const auto [index, distance] = search->nearest(point);
                ASSERT_EQ(search->countWithin(point), count);
                // Several features may be equally near, so the searches may return different
                // indices. Only the distance an index leads to is checked.
                ASSERT_EQ(distance, least);
                ASSERT_EQ(index >= 0, count > 0);
                if (index < 0) continue;
                ASSERT_EQ(squaredDistance(features[index].position(), point), least);
            }
        }
    }
}

TEST(FeatureSearch, FollowsItsFeaturesToANewAddress) {
    std::vector<FeaturePoint> features = {{10, 10}, {30, 12}, {52, 40}, {12, 44}};
    FeatureGridIndex grid(features, {64, 48}, 16);
    const std::vector<FeaturePoint> moved = features;
    // Overwrites the old storage in place, as the number of elements stays the same. An index
    // still reading it would see (500, 500) everywhere and find nothing.
    features.assign(features.size(), FeaturePoint(500, 500));

    grid.setBase(moved.data());
    const NearestFeature nearest = grid.nearest({50, 37});
    ASSERT_GE(nearest.index, 0);
    EXPECT_EQ(moved[nearest.index].position(), Point2D(52, 40));
    // (52 - 50)² + (40 - 37)² = 4 + 9. The count below takes in (10, 10) and (30, 12), both at
    // 101, which is under 16² = 256.
    EXPECT_EQ(nearest.distanceSquared, 13);
    EXPECT_EQ(grid.countWithin({20, 11}), 2);
}

TEST(FeatureSearch, CursorWalksNineCellsFromLeftToRight) {
    const FramePtr frame = frameOfSize(100, 100);
    // The nine cells of 10 pixels around (55, 55) span 40 to 69 both ways. Three features lie
    // inside, and the other four each miss by one pixel, on a different side.
    frame->setFeatures({{69, 69}, {70, 50}, {55, 55}, {40, 40}, {50, 39}, {39, 50}, {50, 70}});
    // Without a grid index the cursor ends at once and does not scan the list instead.
    EXPECT_EQ(frame->featuresNear({55, 55}).next(), nullptr);

    frame->buildGridIndex(10);
    FeatureCursor cursor = frame->featuresNear({55, 55});
    std::vector<int> columns;
    while (const FeaturePoint* feature = cursor.next()) columns.push_back(feature->x);
    EXPECT_THAT(columns, ElementsAre(40, 55, 69));
}

TEST(FeatureSearch, IndexWithoutFeaturesOrSizeFindsNothing) {
    std::vector<FeaturePoint> features(1);
    for (const FeatureGridIndex& grid : {FeatureGridIndex({}, {50, 50}, 10), FeatureGridIndex(features, {0, 0}, 10)}) {
        EXPECT_EQ(grid.nearest({0, 0}).index, -1);
        // With nothing found, the distance is the squared radius, 10² = 100.
        EXPECT_EQ(grid.nearest({0, 0}).distanceSquared, 100);
        EXPECT_EQ(grid.countWithin({0, 0}), 0);
    }
}

TEST(FrameHandle, HoldsOneReferenceAndKeepsItsFlagsApart) {
    const FramePtr frame = makeRef<Frame>();
    frame->setName("poster");
    FrameHandle handle(frame);
    EXPECT_FALSE(handle.empty());
    EXPECT_STREQ(handle.name(), "poster");
    EXPECT_FALSE(handle.hasFeatures());
    frame->features().emplace_back();
    EXPECT_TRUE(handle.hasFeatures());

    handle.reset();
    EXPECT_EQ(frame->referenceCount(), 1u);
    EXPECT_EQ(handle.name(), nullptr);

    handle.set(frame);
    EXPECT_EQ(frame->referenceCount(), 2u);
    // empty() does not follow the reference: after reset() and set() the handle holds the frame
    // and still reports empty.
    EXPECT_TRUE(handle.empty());
    EXPECT_TRUE(FrameHandle(nullptr).empty());
}

TEST(ImageRegion, IsValidOnlyWhileItEnclosesSomething) {
    ImageRegion region;
    region.setPixelRect({-5, -5}, {700, 500});
    // Clipping cuts the rectangle to the image. One without width, or one beyond the edge, as 650
    // is beyond 640, becomes invalid, and the one without width falls back to the whole image.
    region.clip(640, 480);
    EXPECT_TRUE(region.valid);
    EXPECT_EQ(region.rect, Rect(0, 0, 640, 480));

    region.setPixelRect({9, 9}, {9, 20});
    region.clip(640, 480);
    EXPECT_FALSE(region.valid);
    EXPECT_EQ(region.rect, Rect(0, 0, 640, 480));

    region.setPixelRect({650, 0}, {700, 10});
    region.clip(640, 480);
    EXPECT_FALSE(region.valid);

    region.setRelativeRect({0.1f, 0.1f}, {0.2f, 0.5f});
    EXPECT_TRUE(region.valid && region.relative);
    // A rectangle without width clears both flags and leaves the corners of the previous one in
    // place.
    region.setRelativeRect({0.1f, 0.1f}, {0.1f, 0.5f});
    EXPECT_FALSE(region.valid || region.relative);
    EXPECT_EQ(region.corners[1], Vector2D(0.2f, 0.5f));
}

/// Finds `wanted` features at the bottom-right corner of the frame.
class CornerOfFrameDetector : public FeatureDetector {
public:
    void detect(Frame& frame, int wanted) override {
        frame.features().resize(wanted, {frame.imageSize().width, frame.imageSize().height});
    }
    std::string describe() const override { return {}; }
};

TEST(FeatureDetector, FillsANewFrameAndTurnsItsMatchesIntoRays) {
    CornerOfFrameDetector detector;
    EXPECT_EQ(detectFrame(detector, nullptr, 0, 1)->featureCount(), 1);

    const FramePtr frame = detectFrame(detector, test::flatImage(64, 32, 0), 12, 2);
    EXPECT_EQ(frame->id(), 12u);
    EXPECT_EQ(frame->referenceCount(), 1u);

    std::vector<PointCorrespondence> correspondences;
    std::vector<int32_t> weights;
    // With two features the valid indices are 0 and 1, so -1 and 2 must add nothing to either
    // list. The weight left is 40 + 1 = 41.
    for (const int index : {-1, 1, 2}) {
        const MatchRecord match{.queryIndex = index, .weight = 40 + index, .modelPoint = {3, 4, 1}};
        detector.addCorrespondence(match, *frame, correspondences, weights);
    }
    EXPECT_THAT(weights, ElementsAre(41));
    ASSERT_EQ(correspondences.size(), 1u);
    EXPECT_EQ(correspondences[0].model, Vector3D(3, 4, 1));
    // The feature sits at (64, 32), so its ray is (64 - 32) / 64 = 0.5 and (32 - 16) / 64 = 0.25,
    // both in units of the width.
    EXPECT_THAT(correspondences[0].ray, IsNear({0.5, 0.25, 1}, 1e-6));
}

}  // namespace
}  // namespace kelm
