/*
 * Checks the corner detectors on small synthetic images whose corners can be worked out by hand.
 * Most tests paint dots on a flat ground, run a detector with a wanted count, and compare the
 * positions, strengths, angles or threshold that result. A detector carries its threshold and
 * search region from one call to the next, so tests that vary the input build a new detector for
 * each case, while tests of that memory reuse one. The ranking test instead rebuilds its expected
 * corners from a plain detector and a separate score function.
 */
#include "features/corners/FASTDetector.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/corners/PyramidFAST.h"
#include "features/corners/ShiTomasi.h"
#include "support/Features.h"
#include "support/Images.h"

namespace kelm {
namespace {

using test::featuresIn;
using test::positionsOf;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;

// Contrasts are added to this and cast to a byte, so they have to stay between -100 and 155 or the
// pixel wraps.
constexpr int kGround = 100;

/// A square that differs from the ground by `contrast`. A single pixel scores |contrast| − 1.
struct Dot {
    Point2D topLeft;
    int contrast = 100;
    int side = 1;
};

ImagePtr imageOfDots(int width, int height, const std::vector<Dot>& dots) {
    ImagePtr image = test::flatImage(width, height, kGround);
    Matrix<uint8_t> pixels = Matrix<uint8_t>::view(image->getWritableData(), height, width);
    for (const Dot& dot : dots) {
        pixels.window(dot.topLeft.y, dot.topLeft.x, dot.side, dot.side)
            .fill(static_cast<uint8_t>(kGround + dot.contrast));
    }
    return image;
}

/// Dots in a row, 12 pixels apart, with these scores.
ImagePtr imageOfScores(const std::vector<int>& scores) {
    std::vector<Dot> dots;
    for (int x = 6; const int score : scores) {
        // A score of 30 needs a contrast of 31. Gaps of 12 pixels keep the radius-3 circle around
        // one dot clear of its neighbours.
        dots.push_back({{x, 6}, score + 1});
        x += 12;
    }
    return imageOfDots(12 * static_cast<int>(scores.size()) + 12, 13, dots);
}

std::vector<int> strengthsOf(const std::vector<FeaturePoint>& features) {
    std::vector<int> strengths;
    for (const FeaturePoint& feature : features) strengths.push_back(feature.strength);
    std::sort(strengths.begin(), strengths.end(), std::greater());
    return strengths;
}

TEST(FASTDetector, DescribesItself) {
    EXPECT_EQ(FASTDetector({.pattern = 145, .gridCellSize = 1}).describe(), "FAST-9 with adaptive threshold 10");
    EXPECT_EQ(FASTDetector({.pattern = 160, .initialThreshold = 20}).describe(), "FAST-160 with adaptive threshold 20");
    EXPECT_EQ(FASTDetector({.pattern = 128, .minShiTomasiScore = 40}).describe(), "FAST-9, Shi-Tomasi score");
    EXPECT_EQ(PyramidFAST({}).describe(),
              "FAST-9 with adaptive threshold 10, grid cells = 80, pyramid top layer width 200");
    EXPECT_EQ(PyramidFAST({.cornerSize = 12, .useGrid = 0, .topLevelWidth = 0}).describe(),
              "FAST-12 with adaptive threshold 10max layer 1");
}

TEST(FASTDetector, AppendsADotAsAFeatureWithEveryPattern) {
    const ImagePtr image = imageOfDots(40, 30, {{{10, 8}, 60}, {{30, 20}, -40}});
    for (const int pattern : {9, 10, 11, 12, 144, 160, 176, 192}) {
        SCOPED_TRACE(pattern);
        std::vector<FeaturePoint> features = {FeaturePoint(1, 1)};
        // The result is the length of the whole list, so the feature already in it counts: 1 + 2 =
        // 3.
        ASSERT_EQ(FASTDetector({.pattern = pattern}).detectOnImage(*image, features, 10), 3);
        EXPECT_THAT(positionsOf(features), ElementsAre(Point2D(1, 1), Point2D(10, 8), Point2D(30, 20)));
        EXPECT_EQ(features[1].strength, pattern > 12 ? 60 : 59);
        // The kind fits the surroundings rather than the dot: the dot of 160 on ground 100 is a
        // DarkPoint.
        EXPECT_EQ(features[1].kind, FeatureKind::DarkPoint);
        EXPECT_EQ(features[2].kind, FeatureKind::BrightPoint);
        EXPECT_EQ(features[2].scaleCode, 6144);
    }
}

TEST(FASTDetector, SearchesTheRegionOrElseWithinTheBorder) {
    const ImagePtr image = imageOfDots(60, 40, {{{3, 3}}, {{20, 5}}, {{40, 20}}, {{55, 30}}});
    FASTDetector detector({.border = 5});
    const auto found = [&] { return positionsOf(featuresIn(detector, image, 10)); };
    // (20, 5) lies on the first row inside the border, and (55, 30) on the first column past its
    // end, as 60 - 5 = 55.
    EXPECT_THAT(found(), ElementsAre(Point2D(20, 5), Point2D(40, 20)));

    // A region replaces the border, so x = 55 is now found. The dot at x = 40 sits exactly one
    // circle radius, 3, inside the left edge at 37.
    detector.region()->setPixelRect({37, 10}, {500, 500});
    EXPECT_THAT(found(), ElementsAre(Point2D(40, 20), Point2D(55, 30)));
    EXPECT_EQ(detector.region()->rect, Rect(37, 10, 60, 40));

    // Starting at 70, this region misses the 60 pixel wide image, so it turns invalid and the
    // border applies again.
    detector.region()->setPixelRect({70, 0}, {90, 40});
    EXPECT_THAT(found(), ElementsAre(Point2D(20, 5), Point2D(40, 20)));
    EXPECT_FALSE(detector.region()->valid);
}

TEST(FASTDetector, KeepsWholeScoreLevelsUpToTheWantedCount) {
    // In the third case the 20s would make four where three are wanted, so only the 30 stays. Zero
    // keeps none and -1 sets no limit; the 9 is missing there because its contrast of 10 does not
    // exceed the default threshold of 10.
    const struct {
        std::vector<int> scores;
        int wanted;
        std::vector<int> kept;
    } cases[] = {
        {{30, 30, 20, 10}, 3, {30, 30, 20}}, {{30, 20, 20, 10}, 3, {30, 20, 20}},
        {{30, 20, 20, 20}, 3, {30}},         {{30, 20}, 0, {}},
        {{30, 20, 9}, -1, {30, 20}},
    };
    for (const auto& [scores, wanted, kept] : cases) {
        FASTDetector detector({});
        EXPECT_EQ(strengthsOf(featuresIn(detector, imageOfScores(scores), wanted)), kept);
    }
}

TEST(FASTDetector, AdaptsItsThresholdOutsideTheTolerance) {
    // Ten dots score 30 to 120.
    const ImagePtr image = imageOfScores({30, 40, 50, 60, 70, 80, 90, 100, 110, 120});
    // With ten dots and a tolerance of 2, wanted counts from 8 to 12 leave the threshold alone.
    // Seven raises it from 20 to 40. Thirteen lowers 20 to 16 and 6 to 4, which fits four fifths
    // rounded down, but leaves 5 as it is.
    const struct {
        uint8_t initial;
        int wanted;
        int adapted;
    } cases[] = {{20, 7, 40}, {20, 8, 20}, {20, 12, 20}, {20, 13, 16}, {6, 13, 4}, {5, 13, 5}, {20, 0, 16}};
    for (const auto& [initial, wanted, adapted] : cases) {
        FASTDetector detector({.countTolerance = 2, .initialThreshold = initial});
        featuresIn(detector, image, wanted);
        EXPECT_EQ(detector.threshold(), adapted) << "from " << int{initial} << " with " << wanted << " wanted";
    }
}

TEST(FASTDetector, RestartsOnTheFirstFrameOfASequence) {
    const ImagePtr image = imageOfScores({20, 60, 100});
    FASTDetector detector({.countTolerance = 5});
    EXPECT_EQ(detectFrame(detector, image, 0, 1)->featureCount(), 1);
    EXPECT_EQ(detector.threshold(), 100);
    // The threshold of 100 from the frame before still holds, and only the contrast of 101 passes
    // it. One found for three wanted is within the tolerance of 5, so nothing adapts.
    EXPECT_EQ(detectFrame(detector, image, 1, 3)->featureCount(), 1);
    EXPECT_EQ(detectFrame(detector, image, 0, 3)->featureCount(), 3);
    EXPECT_EQ(detector.threshold(), 0);
}

TEST(FASTDetector, TurnsFeaturesTowardTheBrightSideOfTheirCircle) {
    // Orientations are in ten-thousandths of a radian, 15708 being a quarter turn. As y runs
    // downward, a bright pixel below the centre gives a positive angle.
    const struct {
        Point2D bright;
        int orientation;
    } cases[] = {{{3, 0}, 0}, {{0, 3}, 15708}, {{-3, 0}, 31416}, {{2, -2}, -7854}};
    for (const auto& [bright, orientation] : cases) {
        // The second dot lies on the circle around the first and tips its brightness to one side.
        // Its contrast of 5 is under the threshold of 10, so it is no corner itself.
        const ImagePtr image = imageOfDots(20, 20, {{{10, 10}}, {Point2D(10, 10) + bright, 5}});
        FASTDetector detector({.border = 6, .calcAngle = true});
        EXPECT_THAT(featuresIn(detector, image, 5), ElementsAre(Field(&FeaturePoint::orientation, orientation)));
    }
}

TEST(FASTDetector, RanksByShiTomasiScoreAndKeepsAllWhenNoneAreWanted) {
    const ImagePtr image = test::greyImage(
        90, 60, [random = test::TestRandom()](int x, int) mutable { return random.integer(0, 2 * x + 20); });
    FASTDetector plain({.border = 5, .initialThreshold = 15});
    std::vector<FeaturePoint> expected;
    const std::vector<FeaturePoint> corners = featuresIn(plain, image, 10000);
    for (FeaturePoint corner : corners) {
        const int score = shiTomasiScore(image->luminance(), corner.position());
        corner.strength = static_cast<int16_t>(std::min(score / 8, 255));
        if (score >= 200) expected.push_back(corner);
    }
    // The random image has to give enough corners for the check of the best ten, and some under
    // the score limit, or the filter would go untested.
    ASSERT_GT(expected.size(), 50u);
    ASSERT_LT(expected.size(), corners.size());

    const auto found = [&](int wanted) {
        FASTDetector detector({.border = 5, .minShiTomasiScore = 200, .initialThreshold = 15});
        return featuresIn(detector, image, wanted);
    };
    const std::vector<int> strengths = strengthsOf(expected);
    EXPECT_EQ(positionsOf(found(0)), positionsOf(expected));
    EXPECT_EQ(strengthsOf(found(10000)), strengths);
    EXPECT_EQ(strengthsOf(found(10)), std::vector(strengths.begin(), strengths.begin() + 10));
}

TEST(FASTDetector, PrefersALonelyCornerToACrowdedOneOnAGrid) {
    // The image makes two cells of 40 pixels. With two wanted, each cell gives its strongest dot,
    // so the contrast of 20 on the right wins over the 80 and 70 on the left.
    const ImagePtr image = imageOfDots(80, 40, {{{10, 10}, 90}, {{20, 20}, 80}, {{30, 30}, 70}, {{60, 20}, 20}});
    FASTDetector detector({.gridCellSize = 40});
    EXPECT_THAT(positionsOf(featuresIn(detector, image, 2)), ElementsAre(Point2D(10, 10), Point2D(60, 20)));
    EXPECT_THAT(featuresIn(detector, image, 0), IsEmpty());

    std::vector<FeaturePoint> features(3);
    EXPECT_EQ(detector.detectOnImage(*test::flatImage(0, 0, 0), features, 2), 0);
    EXPECT_THAT(features, SizeIs(3));
}

TEST(FASTDetector, FindsNothingInEmptyTinyOrFlatImages) {
    // A circle of radius 3 needs seven pixels each way, so images six pixels wide or high have no
    // place for a corner.
    const ImagePtr images[] = {nullptr,
                               makeRef<Image>(),
                               test::flatImage(0, 0, 0),
                               test::noiseImage(6, 50),
                               test::noiseImage(50, 6),
                               test::flatImage(64, 64, 9)};
    for (const ImagePtr& image : images) {
        for (const int wanted : {0, 100}) {
            FASTDetector plain({.border = 30, .minShiTomasiScore = 1});
            FASTDetector gridded({.pattern = 144, .gridCellSize = 8});
            PyramidFAST pyramid({.layers = 40});
            EXPECT_THAT(featuresIn(plain, image, wanted), IsEmpty());
            EXPECT_THAT(featuresIn(gridded, image, wanted), IsEmpty());
            EXPECT_THAT(featuresIn(pyramid, image, wanted), IsEmpty());
        }
    }
}

TEST(PyramidFAST, FollowsACornerDownToItsBestPixel) {
    // Squares that are one pixel on level 2. The second has a brightest pixel; the first is even, and so keeps to the
    // top left.
    const ImagePtr image = imageOfDots(640, 480, {{{80, 40}, 60, 4}, {{400, 300}, 60, 4}, {{403, 302}, 100}});
    // The width of 640 halves to 320 and then 160, the first not above the default top width of
    // 200. On that level the squares are the pixels (20, 10) and (100, 75).
    for (const int cornerSize : {9, 144}) {
        PyramidFAST detector({.cornerSize = cornerSize});
        const std::vector<FeaturePoint> features = featuresIn(detector, image, 100);
        ASSERT_THAT(positionsOf(features), ElementsAre(Point2D(80, 40), Point2D(403, 302)));
        EXPECT_EQ(features[1].strength, cornerSize == 9 ? 99 : 100);
        EXPECT_THAT(features, Each(Field(&FeaturePoint::scaleCode, 1024)));
    }
}

TEST(PyramidFAST, TakesItsRegionInFullSizePixelsAndMeasuresAnglesOnTop) {
    const ImagePtr image = imageOfDots(320, 240, {{{40, 40}, 60, 4}, {{200, 160}, 60, 4}, {{200, 172}, 5, 4}});
    PyramidFAST detector({.calcAngle = true, .layers = 2});
    detector.region()->setPixelRect({150, 101}, {400, 200});
    // The second pass would fail if the first left the region in the smaller units of the top
    // level.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<FeaturePoint> features = featuresIn(detector, image, 100);
        ASSERT_THAT(positionsOf(features), ElementsAre(Point2D(200, 160)));
        // On level 2 the faint square is the pixel (50, 43), three below the corner at (50, 40),
        // so the angle points straight down. At full size it is 12 pixels away, outside the
        // circle.
        EXPECT_EQ(features[0].orientation, 15708);
    }
}

TEST(PyramidFAST, FiltersByScoreOnlyOnTheWayDown) {
    PyramidFAST deep({.useGrid = 0, .layers = 1});
    const ImagePtr large = imageOfDots(60, 30, {{{10, 10}, 60, 2}, {{40, 10}, 90, 2}});
    EXPECT_THAT(positionsOf(featuresIn(deep, large, 1)), ElementsAre(Point2D(40, 10)));

    // Level 1 of an image 13 pixels high is too small to search.
    PyramidFAST shallow({.useGrid = 0, .layers = 1});
    // Height 13 halves to 6, less than a circle needs. Nothing is followed down, so the wanted
    // count of 1 is not applied and all three dots return.
    EXPECT_THAT(strengthsOf(featuresIn(shallow, imageOfScores({30, 20, 40}), 1)), ElementsAre(40, 30, 20));
}

}  // namespace
}  // namespace kelm
