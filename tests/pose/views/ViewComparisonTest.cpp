/*
 * Checks the functions that compare two views of the plane z = 1, using synthetic frames, poses
 * and matches. Rendered textures feed the image correlation; bare poses and cameras feed the tests
 * of preference, visibility and overlap; frames that hold just feature positions feed the match
 * counting and the motion estimates. Poses map model to camera, so a positive z shift moves the
 * plane away from the camera, and with focal factor 1 an unshifted camera sees a 1 × 0.75 piece of
 * it.
 */
#include "pose/views/ViewComparison.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/Frame.h"
#include "pose/geometry/PlaneHomography.h"
#include "pose/views/FrameCorrelation.h"
#include "pose/views/MotionDirection.h"
#include "support/Images.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

constexpr Vector3D kUnitZ{0, 0, 1};

Pose shifted(float x, float y, float z) {
    return {Matrix3x3::identity(), {x, y, z}};
}

Pose turned(float angle, const Vector3D& translation = {}) {
    return {referenceRotation({0, 1, 0}, angle), translation};
}

Camera cameraAt(const Pose& pose) {
    Camera camera(640, 480, 1);
    camera.setPose(pose);
    return camera;
}

/// What a camera with focal factor 1 sees of a smooth texture on the plane z = 1.
FramePtr renderedFrame(const TargetView& view, int width = 320, float contrast = 50) {
    const Matrix4x4 pose = plantedPose(view);
    // The homography leads from the plane to the image. Rendering asks the opposite question,
    // which plane point a pixel shows, hence the inverse.
    const Matrix3x3 toPlane = modelPlaneHomography(pose).inverse();
    FramePtr frame = makeRef<Frame>();
    frame->setImage(greyImage(width, width * 3 / 4, [&](int x, int y) {
        const auto side = static_cast<float>(width);
        // Both coordinates are divided by the width, which gives focal factor 1 on either axis. In
        // a 320 × 240 image, pixel (160, 120) becomes (0, 0), the optical axis.
        const Vector2D p = (toPlane * Vector3D(x / side - 0.5f, y / side - 0.375f, 1)).toVector2D();
        // The two waves together stay within ±2, so a contrast of 50 keeps the grey values between
        // 28 and 228. A negative contrast inverts the texture and 0 makes it flat.
        return 128 + contrast * (std::sin(9 * p.x + 2 * p.y) + std::cos(11 * p.y - 3 * p.x));
    }));
    frame->setCameraPose(Pose(pose));
    return frame;
}

/// A 100 × 100 frame with focal factor 1.
FramePtr frameWith(const std::vector<Point2D>& positions) {
    FramePtr frame = makeRef<Frame>();
    frame->setImageSize(100, 100);
    for (const Point2D position : positions) frame->features().emplace_back(position, 0);
    return frame;
}

/// Matches each feature of `reference` with the query feature at the same place in the list.
std::vector<MatchRecord> matchesOf(const Frame& reference) {
    std::vector<MatchRecord> matches(reference.features().size());
    for (int i = 0; i < reference.featureCount(); ++i) {
        matches[i].frame = &reference;
        // Feature indices in a match count from 1 while query indices count from 0.
        matches[i].featureIndex = i + 1;
        matches[i].queryIndex = i;
    }
    return matches;
}

TEST(FrameCorrelation, IsHighUnderTheTruePosesOnly) {
    const FramePtr near = renderedFrame({});
    const TargetView view{.depth = 1.5f, .roll = 0.6f, .tilt = 0.3f, .offset = {0.05f, 0}};
    const FramePtr far = renderedFrame(view, 160);
    EXPECT_NEAR(frameCorrelation(*near, *near, 80), 1, 1e-3);
    EXPECT_GT(frameCorrelation(*near, *far, 80), 0.95);
    EXPECT_NEAR(frameCorrelation(*far, *near, 80), frameCorrelation(*near, *far, 80), 1e-4);

    // Only the recorded pose changes; the image still shows the view with roll 0.6. The claimed
    // roll is off by one radian, so the texture no longer lines up.
    far->setCameraPose(Pose(plantedPose({.depth = 1.5f, .roll = -0.4f})));
    EXPECT_LT(frameCorrelation(*near, *far, 80), 0.5);
    // Not quite -1, since the blur darkens the borders of both images alike.
    EXPECT_LT(frameCorrelation(*near, *renderedFrame({}, 320, -50), 80), -0.97);
}

// The cases are a frame without an image, one without contrast, one just two pixels high, one
// whose view overlaps in a mere 0.1 × 0.1 corner, and one with its camera centre in the plane,
// where the homography cannot be inverted. Each must give exactly 0 in both orders and not a NaN.
TEST(FrameCorrelation, IsZeroWithoutAnythingToCompare) {
    const FramePtr textured = renderedFrame({}, 160);
    const auto seenFrom = [&](const Pose& pose) {
        FramePtr frame = makeRef<Frame>();
        frame->setImage(textured->image());
        frame->setCameraPose(pose);
        return frame;
    };
    const FramePtr sliver = makeRef<Frame>();
    sliver->setImage(noiseImage(640, 2));
    // From farther away, so that the border which the blur darkens is outside the overlap.
    const FramePtr flat = renderedFrame({.depth = 2}, 160, 0);
    const FramePtr others[] = {makeRef<Frame>(), flat, sliver, seenFrom(shifted(0.9f, 0.65f, 0)),
                               seenFrom(shifted(0, 0, -1))};
    for (const FramePtr& other : others) {
        EXPECT_EQ(frameCorrelation(*textured, *other, 80), 0) << &other - others;
        EXPECT_EQ(frameCorrelation(*other, *textured, 80), 0) << &other - others;
    }
}

// Neither being squarer nor being nearer is enough alone, as the second and third rows show. The
// two trade off: a gain of 0.1 in z outweighs a tilt of 0.6 but not one of 0.3, which needs 0.3. A
// turn of 3 rad counts as square, since |cos 3| ≈ 0.99, so the side of the plane is ignored.
TEST(ViewComparison, PrefersASquarerViewThatIsNoFarther) {
    const struct {
        Pose held;
        Pose candidate;
        bool isBetter;
    } cases[] = {
        {turned(0.6f, {0, 0, 0.5f}), turned(0, {0, 0, 0.4f}), true},
        {turned(0.6f, {0, 0, 0.5f}), turned(0, {0, 0, 0.6f}), false},
        {turned(0.6f, {0, 0, 0.5f}), turned(0.6f, {0, 0, 0.4f}), false},
        {turned(0.6f, {0, 0, 0.1f}), turned(3), true},
        {turned(0.3f, {0, 0, 0.3f}), turned(0), true},
        {turned(0.3f, {0, 0, 0.1f}), turned(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(isBetterPlanePose(c.held, c.candidate, kUnitZ), c.isBetter);
        // The variant that sees only homographies must reach the same verdict as the one with
        // poses.
        EXPECT_EQ(isBetterPlaneCandidate(modelPlaneHomography(c.held.toMatrix4x4()),
                                         modelPlaneHomography(c.candidate.toMatrix4x4()), kUnitZ),
                  c.isBetter);
    }
}

TEST(ViewComparison, SeesTheModelRectangleWhileAnyOfItIsInView) {
    const struct {
        Pose pose;
        bool isVisible;
    } cases[] = {
        {shifted(0, 0, 1), true},    {shifted(0, 0, -0.5f), true}, {shifted(0.95f, 0, 0), true},
        {shifted(0, 0.7f, 0), true}, {shifted(0, 0.8f, 0), false}, {shifted(10, 0, 0), false},
        {turned(0.8f), true},        {turned(1.1f), false},        {shifted(0, 0, -2), false},
    };
    for (const auto& c : cases) EXPECT_EQ(planeRectVisible(c.pose, 640, 480), c.isVisible) << &c - cases;
    EXPECT_FALSE(planeRectVisible({}, 0, 480));
}

TEST(ViewComparison, MeasuresOverlapsOnThePlaneAndInTheImage) {
    const Camera home = cameraAt({});
    const Camera aside = cameraAt(shifted(0.5f, 0, 0));
    const Camera back = cameraAt(shifted(0, 0, 1));
    EXPECT_EQ(cameraViewOverlap(home, home), 1);
    EXPECT_EQ(cameraViewOverlapRatio(home, home), 1);
    // Half of the view is shared, yet this measure gives 0.375 where the ratio gives 0.5. They
    // agree for identical views but thresholds cannot be carried from one to the other.
    EXPECT_NEAR(cameraViewOverlap(home, aside), 0.375, 0.01);
    EXPECT_NEAR(cameraViewOverlapRatio(home, aside), 0.5, 0.01);
    // The camera at depth 2 sees four times the area, so the view from home fills a quarter of it.
    // The ratio refers to the second camera, which is why swapping the arguments gives 1.
    EXPECT_NEAR(cameraViewOverlapRatio(home, back), 0.25, 0.01);
    EXPECT_NEAR(cameraViewOverlapRatio(back, home), 1, 0.01);
    EXPECT_NEAR(planeRectVisibleRatio(back, 0.375f), 0.25, 1e-4);
    EXPECT_EQ(planeRectVisibleRatio(Camera(), 0.375f), 0);
}

TEST(ViewComparison, MeasuresHowFarApartViewsAre) {
    const Pose a = shifted(-0.3f, 0, 0);
    const Pose b = turned(0.2f);
    EXPECT_NEAR(cameraCentreDistance(a.toMatrix4x4(), b.toMatrix4x4()), 0.3, 1e-6);
    // The axis of the first view meets the plane at x = 0.3 and that of the second at tan 0.2 on
    // the other side of the origin, so the two distances add up to about 0.503.
    EXPECT_NEAR(opticalAxisOffset(b.toMatrix4x4(), a.toMatrix4x4()), 0.3 + std::tan(0.2), 1e-6);
    // The limits are a distance and the cosine of an angle, so a tighter angle means a larger
    // number. With 0.3 and 0.2 rad apart both limits hold here; the next two lines tighten one
    // each, and either is enough to differ.
    EXPECT_FALSE(viewsDiffer(a, b, 0.31f, std::cos(0.21f)));
    EXPECT_TRUE(viewsDiffer(a, b, 0.29f, std::cos(0.21f)));
    EXPECT_TRUE(viewsDiffer(a, b, 0.31f, std::cos(0.19f)));
}

// The features lie at x = -0.4, -0.1, -0.05, 0.1 and 0.4 on the plane. Shifted by 0.5 they reach
// 0.1, 0.4, 0.45, 0.6 and 0.9, and the last two fall outside the half width of 0.5. The second is
// inactive, and the added copy of the first does not raise the count above 2.
TEST(ViewComparison, CountsActiveMatchesThatAgreeWithAPose) {
    const FramePtr source = frameWith({{10, 50}, {40, 50}, {45, 50}, {60, 50}, {90, 50}});
    std::vector<MatchRecord> matches = matchesOf(*source);
    matches[1].deactivate();
    matches.push_back(matches[0]);
    matches.back().queryIndex = 5;

    const ContourSurface patch(Matrix3x3::diagonal({0.5f, 0.5f, 1}), 0.5f);
    const Pose moved = shifted(0.5f, 0, 0);
    const FramePtr target = frameWith({});
    source->setSinglePose(3, {0, {}, {}, kUnitZ, 1, &patch});
    target->setSinglePose(7, {0, moved, modelPlaneHomography(moved.toMatrix4x4()), kUnitZ, 1, nullptr});
    // The count names a pose only for the source, so the target has to be given its dominant pose
    // beforehand.
    target->setDominantPoseId(7);

    EXPECT_EQ(countTransferredMatches(matches, target.get(), source.get(), 3), 2);
    EXPECT_EQ(countTransferredMatches(matches, target.get(), source.get(), 7), 0);
    EXPECT_EQ(countTransferredMatches(matches, nullptr, source.get(), 3), 0);
    EXPECT_TRUE(hasMatchesOnSurface(matches, *source, 3, 2));
    EXPECT_FALSE(hasMatchesOnSurface(matches, *source, 3, 3));
    // An empty list fails even a minimum of 0. The last check fails because that pose has no
    // surface.
    EXPECT_FALSE(hasMatchesOnSurface({}, *source, 3, 0));
    EXPECT_FALSE(hasMatchesOnSurface(matches, *target, 7, 1));
}

/// Matches whose displacements, in hundredths, are the given ones.
struct Displacements {
    // The query features all sit at (0, 0), so each displacement is the reference position minus
    // the query position, divided by the image width of 100.
    explicit Displacements(const std::vector<Point2D>& steps)
        : reference(frameWith(steps)),
          query(frameWith(std::vector<Point2D>(steps.size()))),
          matches(matchesOf(*reference)) {}

    // Declared before the matches because members are initialised in this order and the matches
    // are built from this frame, to which they also keep pointers.
    FramePtr reference;
    FramePtr query;
    std::vector<MatchRecord> matches;
};

TEST(MotionDirection, FollowsTheCommonestDisplacementInEveryDirection) {
    for (const Point2D step : {Point2D(10, 3), Point2D(-10, 3), Point2D(-4, -9), Point2D(0, -7), Point2D(0, 7)}) {
        // The two strays are opposite and cancel, so a plain mean over all five would give 3/5 of
        // the step. Only a method that finds the repeated step passes.
        const Displacements d({{20, -20}, step, {-20, 20}, step, step});
        const Vector3D expected(step.toVector2D() / 100, 0);
        EXPECT_THAT(dominantMotionDirection(*d.query, d.matches), IsNear(expected, 1e-6));
        EXPECT_THAT(refineMotionOffset(*d.query, d.matches, {0.02f, 0.01f, 0}), IsNear(expected, 1e-6));
    }
}

TEST(MotionDirection, LeavesOutUntypicalLengths) {
    Displacements d({{10, 0}, {10, 0}, {10, 0}, {12, 0}, {2, 0}, {90, 0}, {30, 0}});
    d.matches.back().deactivate();
    EXPECT_THAT(dominantMotionDirection(*d.query, d.matches), IsNear({0.12, 0, 0}, 1e-6));
    // Only 0.90 is left out of this mean: (3 · 10 + 12 + 2) / 5 = 8.8 hundredths. The dominant
    // direction above reports 0.12 for the same matches, so the two functions are not
    // interchangeable.
    EXPECT_THAT(refineMotionOffset(*d.query, d.matches, {}), IsNear({0.088, 0, 0}, 1e-6));
}

TEST(MotionDirection, SurvivesNoMatchesAndExtremeOffsets) {
    const Displacements d({{-1, 0}});
    EXPECT_EQ(dominantMotionDirection(*d.query, {}), Vector3D());
    EXPECT_EQ(refineMotionOffset(*d.query, {}, kUnitZ), kUnitZ);
    // The square of 1e30 overflows a float, so distances to this offset are infinite. The result
    // must still come out as a plain 0.
    EXPECT_EQ(refineMotionOffset(*d.query, d.matches, {0, 1e30f, 0}).y, 0);
    EXPECT_EQ(refineMotionOffset(*d.query, d.matches, {0, std::numeric_limits<float>::quiet_NaN(), 0}).x, 0);
}

}  // namespace
}  // namespace kelm
