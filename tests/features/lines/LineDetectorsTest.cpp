/*
 * Checks four line detectors and the merging of segments on synthetic edges whose place and angle
 * are known. Most tests go through detected, which runs a detector on one frame and returns its
 * features; a few call the steps that set a cut-off or join pieces directly. Detectors keep state
 * between frames, such as an adapted anchor grid, so some tests depend on the order of their
 * calls.
 */
#include <climits>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/lines/DisruptLineSegmentDetector.h"
#include "features/lines/InvariantLineDetector.h"
#include "features/lines/LineDetector.h"
#include "features/lines/SegmentMerging.h"
#include "features/lines/StableLineSegmentDetector.h"
#include "support/EdgeScenes.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;

using Features = std::vector<FeaturePoint>;

// The frame number matters to the invariant detector: 0, the default, makes it search all its
// scales, while the 7 used below makes it search one.
Features detected(FeatureDetector& detector, const ImagePtr& image, int wanted, uint32_t frameId = 0) {
    return detectFrame(detector, image, frameId, wanted)->features();
}

// Orientation is stored in steps of 1e-4 radians, so 31416 is about half a turn. The remainder
// keeps angles near 180 and -180 degrees from looking a full turn apart.
void expectOnEdge(const FeaturePoint& line, const StraightEdge& edge, double maxDistance) {
    EXPECT_EQ(line.kind, FeatureKind::LineSegment);
    EXPECT_NEAR(std::remainder(line.orientation * 1e-4 - edge.angle, 2 * kPi), 0, toRadians(0.5f));
    EXPECT_NEAR(edge.distanceTo(line.x, line.y), 0, maxDistance);
}

/// Bright rectangles on a dark ground.
ImagePtr rectangles(int width, int height, const std::vector<Rect>& rects) {
    // The right and bottom bounds of a rectangle are exclusive. Rows are addressed as y * width,
    // with one byte per pixel and no gap between rows, and nothing clips, so each rectangle must
    // lie inside the image.
    ImagePtr image = flatImage(width, height, 40);
    uint8_t* pixels = image->getWritableData();
    for (const Rect& rect : rects) {
        for (int y = rect.y0; y < rect.y1; ++y) std::fill_n(pixels + y * width + rect.x0, rect.width(), 220);
    }
    return image;
}

// The plain detector finds the edge on level 2 and the stable one reports it on level 0, yet both
// must give positions and lengths in pixels of the full image. The coarser search is allowed 4
// pixels of error, the other 1.5.
TEST(LineDetectors, FindAnEdgeInPixelsOfTheFullImage) {
    LineDetector plain(8, 200, 4, 400);
    StableLineSegmentDetector stable;
    for (const float degrees : {0.0f, 20.0f, 90.0f, 125.0f, 180.0f, -70.0f}) {
        SCOPED_TRACE(degrees);
        const StraightEdge edge = {{322.5f, 237.0f}, toRadians(degrees)};
        const ImagePtr image = halfPlaneImage(640, 480, edge);

        const Features coarse = detected(plain, image, 100);
        ASSERT_THAT(coarse, SizeIs(1));
        expectOnEdge(coarse[0], edge, 4);
        EXPECT_EQ(coarse[0].levelCode, 2);

        const Features fine = detected(stable, image, 15);
        ASSERT_THAT(fine, SizeIs(1));
        expectOnEdge(fine[0], edge, 1.5);
        EXPECT_EQ(fine[0].levelCode, 0);

        // The edge crosses the image, less five pixels of the level that was searched.
        const double cosine = std::abs(std::cos(edge.angle));
        // The edge leaves the image through whichever pair of sides it meets first, so the shorter
        // of the two lengths holds. At 0 degrees the sine is 0 and its quotient infinite, which
        // leaves the one from the width.
        const double sine = std::abs(std::sin(edge.angle));
        EXPECT_NEAR(coarse[0].scaleCode, std::min(628 / cosine, 468 / sine), 4);
        EXPECT_NEAR(fine[0].scaleCode, std::min(592 / cosine, 432 / sine), 10);
    }
}

// Each unusable image comes right after a usable one, so features left over from that frame would
// show. The usable frame is searched with a count of INT_MAX, which must still give lines.
TEST(LineDetectors, FindNothingInAnUnusableImageWhateverCameBefore) {
    LineDetector plain(8, 200, 4, 400);
    InvariantLineDetector invariant(1, 40, 8, 100);
    DisruptLineSegmentDetector disrupt(0.5f);
    StableLineSegmentDetector stable;
    const std::pair<FeatureDetector*, const char*> detectors[] = {{&plain, "Line detector"},
                                                                  {&invariant, "Invariant line detector"},
                                                                  {&disrupt, "Disrupt line segment detector"},
                                                                  {&stable, "Stable line segment detector"}};
    const ImagePtr usable = halfPlaneImage(256, 128, {{128, 64}, 0});
    for (const auto& [detector, text] : detectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(detector->describe(), text);
        for (const ImagePtr& image : {ImagePtr(), flatImage(0, 0, 0), noiseImage(2, 2), noiseImage(900, 3),
                                      flatImage(64, 64, 9), noiseImage(64, 64, 1, PIXEL_GRADIENT_S16)}) {
            EXPECT_FALSE(detected(*detector, usable, INT_MAX).empty());
            EXPECT_THAT(detected(*detector, image, 100), IsEmpty());
        }
    }
}

// Each case has 50 segments of either length. For 60 wanted, the 50 of length 20 are too few and
// those of length 12 reach the count, so the cut is 12. Lengths of 40 count as 31. If all 100 are
// wanted, the cut is 4, one below the minimum length of 5, and for none it is 32. Segments of 6
// would reach 60 as well, but the cut stays at 8.
TEST(LineDetector, CutsOffAtTheLengthThatReachesTheWantedCount) {
    const struct {
        int longer, shorter, wanted, cut;
    } cases[] = {{40, 40, 60, 31}, {40, 40, 100, 4}, {20, 12, 60, 12},
                 {20, 12, 50, 20}, {20, 6, 60, 8},   {20, 12, 0, 32}};
    const LineDetector detector(5, 200, 4, 400);
    for (const auto& [longer, shorter, wanted, cut] : cases) {
        std::vector<EdgeSegment> segments(50, {.pointCount = longer});
        segments.resize(100, {.pointCount = shorter});
        EXPECT_EQ(detector.limitSegments(segments, wanted), cut);
    }

    // Sides of 40 and 16 pixels: the short ones reach the count, and go.
    LineDetector limited(8, 200, 4, 400);
    // The return value counts the four sides found, not the two that pass the cut.
    Features features;
    EXPECT_EQ(limited.detectLevel(*rectangles(80, 60, {{20, 20, 60, 36}}), features, 3, 0), 4);
    EXPECT_THAT(features, SizeIs(2));
}

// The steps build on each other. With a target of 0, more than 1200 lines widen the grid by 8 up
// to 32, and only then does the minimum length grow by 2. Fewer than 800 undo this, again grid
// first, and stop at the starting values. Counts in between change nothing. With a target of 100,
// 301 lines are already too many, but 0 lines do not narrow the grid.
TEST(LineDetector, AdaptsTheAnchorGridBeforeTheLength) {
    LineDetector detector(12, 200, 4, 400);
    const struct {
        int count, target, interval, length;
    } steps[] = {{1200, 0, 8, 12},   {1201, 0, 16, 12}, {0, 100, 16, 12},  {800, 0, 16, 12},
                 {301, 100, 24, 12}, {2000, 0, 32, 12}, {2000, 0, 32, 14}, {799, 0, 24, 14},
                 {0, 0, 16, 14},     {0, 0, 8, 14},     {0, 0, 8, 12},     {0, 0, 8, 12}};
    for (const auto& [count, target, interval, length] : steps) {
        detector.adaptThreshold(count, target);
        EXPECT_EQ(std::pair(detector.scanInterval(), detector.minLength()), std::pair(interval, length));
    }
}

// The reference frame gives the same edge once per scale, coded 0 to 3. Scales are a factor of the
// root of 2 apart, so the allowed error grows from 2 to about 5.7 pixels. The other frame gives
// one line with code 4. A detector without scales finds nothing in the reference frame but still
// works on the others.
TEST(InvariantLineDetector, SearchesEveryScaleOfAReferenceFrameAndOneOfAnyOther) {
    const StraightEdge edge = {{200, 150}, 0.3};
    const ImagePtr image = halfPlaneImage(400, 300, edge);
    InvariantLineDetector detector(2, 4, 8, 100);

    const Features lines = detected(detector, image, 100);
    ASSERT_THAT(lines, SizeIs(4));
    for (int code = 0; code < 4; ++code) {
        EXPECT_EQ(lines[code].levelCode, code);
        expectOnEdge(lines[code], edge, 2 * std::pow(2, code / 2.0));
    }
    EXPECT_THAT(detected(detector, image, 100, 7), ElementsAre(Field(&FeaturePoint::levelCode, 4)));

    InvariantLineDetector withoutScales(0, 0, 8, 100);
    EXPECT_THAT(detected(withoutScales, image, 100), IsEmpty());
    EXPECT_THAT(detected(withoutScales, image, 100, 7), ElementsAre(Field(&FeaturePoint::levelCode, 0)));
}

TEST(InvariantLineDetector, SharesTheWantedCountByWidth) {
    // One edge, short enough on the third scale to be cut off there when that scale's share, 0.2265, rounds to 0.
    const ImagePtr image = halfPlaneImage(60, 60, {{30, 28.5f}, 0});
    // Widths of 1, 0.707 and 0.5 add up to 2.207, of which the third scale has 0.2265. For 2
    // wanted lines that is 0.45, rounded to 0, and for 3 it is 0.68, rounded to 1, which lets the
    // third line through.
    InvariantLineDetector detector(0, 3, 8, 100);
    EXPECT_THAT(detected(detector, image, 2), SizeIs(2));
    EXPECT_THAT(detected(detector, image, 3), SizeIs(3));
}

// Pieces of 40 pixels lie 50 apart, so the gaps are 10, a quarter of a piece: 0.25 joins them and
// 0.24 does not. The joined line is 50 + 50 + 40 = 140 long, and the strengths add up to 120. The
// stray piece stands between the others in the list, so the pieces of a line need not be
// neighbours there.
TEST(SegmentMerging, JoinsCollinearPiecesInAnyDirection) {
    for (const double degrees : {0.0, 36.87, 53.13, 90.0, 143.13, 180.0, -90.0, -126.87}) {
        SCOPED_TRACE(degrees);
        const double angle = toRadians(static_cast<float>(degrees));
        const Vector2D middle(300, 200);
        const Vector2D step = Vector2D(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))) * 50;
        const FeaturePoint apart = lineFeatureAt({30, 20}, 1);
        const Features pieces = {lineFeatureAt(middle - step, angle, 40), apart,
                                 lineFeatureAt(middle + step, angle, 40), lineFeatureAt(middle, angle, 40)};

        EXPECT_THAT(mergeSegments(pieces, 640, 0.24f), SizeIs(4));
        const Features lines = mergeSegments(pieces, 640, 0.25f);
        ASSERT_THAT(lines, SizeIs(2));
        EXPECT_EQ(lines[0].position(), Point2D(300, 200));
        EXPECT_NEAR(lines[0].scaleCode, 140, 1);
        EXPECT_NEAR(std::remainder(lines[0].orientation * 1e-4 - angle, 2 * kPi), 0, 1e-3);
        EXPECT_EQ(lines[0].strength, 120);
        EXPECT_EQ(lines[1].position(), apart.position());
    }
}

// The angles 3.14 and -3.14 are almost the same direction. The refused pieces point the opposite
// way, turn by 0.54, overlap by one pixel or lie 4 pixels to the side.
TEST(SegmentMerging, RefusesPiecesThatTurnOverlapOrLieSideBySide) {
    const FeaturePoint piece = lineFeatureAt({100, 100}, 3.14, 40);
    EXPECT_TRUE(mergeable(piece, lineFeatureAt({150, 100}, -3.14, 40), 0.5f));
    EXPECT_FALSE(mergeable(piece, lineFeatureAt({150, 100}, 0, 40), 0.5f));
    EXPECT_FALSE(mergeable(piece, lineFeatureAt({150, 100}, 2.6, 40), 0.5f));
    EXPECT_FALSE(mergeable(piece, lineFeatureAt({139, 100}, 3.14, 40), 0.5f));
    EXPECT_FALSE(mergeable(piece, lineFeatureAt({150, 104}, 3.14, 40), 0.5f));

    // Two pieces without length must still give a position, so their total length of 0 cannot
    // serve as a divisor.
    const FeaturePoint dot = lineFeatureAt({5, 6}, 0, 0);
    EXPECT_EQ(mergeGroup(Features{dot, dot}).position(), dot.position());
}

// The bars are 70 long with a gap of 15, about 0.21 of a bar, which lies between the two limits.
// Two bars have eight sides. Joining the upper pair and the lower pair leaves six, and the joined
// ones reach from 20 to 175, which is 155.
TEST(DisruptLineSegmentDetector, BridgesTheGapBetweenTwoBars) {
    const ImagePtr image = rectangles(200, 80, {{20, 30, 90, 50}, {105, 30, 175, 50}});
    DisruptLineSegmentDetector strict(0.1f);
    EXPECT_THAT(detected(strict, image, 100), SizeIs(8));

    DisruptLineSegmentDetector lenient(0.5f);
    EXPECT_THAT(detected(lenient, image, 100), SizeIs(6));
    const Features longest = detected(lenient, image, 2);
    ASSERT_THAT(longest, SizeIs(2));
    for (const FeaturePoint& line : longest) EXPECT_NEAR(line.scaleCode, 155, 4);
}

// The strengths 300 and 120 both lie above the highest threshold, 99, and cover up to two wanted
// lines. The third line brings it down to 50 and the fourth to 20. If as many are wanted as there
// are, the threshold is 0 and nothing is cut.
TEST(DisruptLineSegmentDetector, CutsOffAtTheStrengthThatReachesTheWantedCount) {
    Features lines;
    for (const int strength : {300, 120, 50, 20, 20}) lines.push_back(lineFeatureAt({}, 0, strength));
    for (const auto& [wanted, threshold] : {std::pair(0, 99), {2, 99}, {3, 50}, {4, 20}, {5, 0}}) {
        EXPECT_EQ(DisruptLineSegmentDetector::strengthThreshold(lines, wanted), threshold);
    }
}

// The rectangle has two sides of 480 and two of 240. With two wanted, both long ones must come
// back, each within 5 percent of its length.
TEST(StableLineSegmentDetector, TakesTheLongestEdgesFirst) {
    const ImagePtr image = rectangles(640, 480, {{80, 120, 560, 360}});
    StableLineSegmentDetector detector;
    EXPECT_THAT(detected(detector, image, 15), SizeIs(4));
    EXPECT_THAT(detected(detector, image, 0), IsEmpty());

    const Features longest = detected(detector, image, 2);
    ASSERT_THAT(longest, SizeIs(2));
    for (const FeaturePoint& line : longest) EXPECT_NEAR(line.scaleCode, 480, 24);
}

// A block averages (2 * 220 + 6 * 40) / 8 = 85 above row 120 and 175 below it. The coarse detector
// therefore sees one level edge, and the first check makes sure of that. In the full image only
// half of the columns change at that row, and the stable detector must give up the line.
TEST(StableLineSegmentDetector, DropsAnEdgeThatTheFullImageDoesNotShow) {
    // Every 8 × 8 block of the lower half is brighter on average, but consists of upright stripes.
    const ImagePtr image = greyImage(320, 240, [](int x, int y) { return x % 8 < (y < 120 ? 2 : 6) ? 220 : 40; });
    LineDetector coarse(18, 200, 4, 40);
    ASSERT_THAT(detected(coarse, image, 15), SizeIs(1));
    StableLineSegmentDetector detector;
    EXPECT_THAT(detected(detector, image, 15), IsEmpty());
}

}  // namespace
}  // namespace kelm
