/*
 * Checks the measures that fill the estimator's slots, from histogram contrast and exposure
 * through wavelet blur and its sharpest crop to motion blur, corners, line directions and gradient
 * walks. Simple formulas are recomputed from sorted pixels, block sums or a gradient tensor, the
 * crop search is compared with an exhaustive one, and the remaining cases are small enough to work
 * out by hand. Error results differ between measures, -1 in some and 0 or default scores in
 * others, and are part of what is fixed here. Tests of the walks depend on the seed and on the
 * order of draws from std::rand.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include "quality/measures/CropBlur.h"
#include "quality/measures/FeatureMeasures.h"
#include "quality/measures/GradientFrequency.h"
#include "quality/measures/HistogramMeasures.h"
#include "quality/measures/LineFit.h"
#include "quality/measures/MotionBlur.h"
#include "support/Matchers.h"
#include "support/Planes.h"
#include "support/QualityPictures.h"

namespace kelm {
namespace {

using namespace test;
using testing::FieldsAre;
using testing::FloatNear;

ByteHistogram histogramOf(const ImagePtr& image) {
    ByteHistogram histogram;
    core::luminanceHistogram(*image, histogram);
    return histogram;
}

TEST(HistogramMeasures, ContrastSpansTheCentralPixels) {
    const ImagePtr image = noisyGreyImage(97, 61, 25);
    std::vector<uint8_t> sorted = bytesOf(image);
    std::sort(sorted.begin(), sorted.end());
    // The level below which a share of the pixels lies, counted from 1. The share must cover at
    // least one pixel, since for an index of 0 the subtraction would wrap around.
    const auto levelAt = [&](double share) { return sorted[static_cast<size_t>(share * sorted.size()) - 1]; };

    const ByteHistogram histogram = histogramOf(image);
    // A share of 0.99 leaves 0.005 out at either end. Of the 97 * 61 = 5917 pixels these are the
    // 29th and the 5887th in order.
    EXPECT_EQ(core::contrast(histogram, 0.99f), (levelAt(0.995) - levelAt(0.005)) / 256.0f);
    // With nothing left out, the lower end lies before level 0 and counts as -1, hence the + 1.
    // The upper end is the last pixel but one.
    EXPECT_EQ(core::contrast(histogram, 1), (sorted[sorted.size() - 2] + 1) / 256.0f);
    // A share above 1 is not an error but gives the full contrast.
    EXPECT_EQ(core::contrast(histogram, 1.1f), 1);
    EXPECT_EQ(core::contrast(histogramOf(flatImage(40, 40, 128)), 0.99f), 0);
    EXPECT_EQ(core::contrast(histogramOf(greyImage(40, 40, [](int x, int) { return x % 2 * 255; })), 0.99f),
              255 / 256.0f);
}

TEST(HistogramMeasures, ExposureIsTheLargestExtremeBin) {
    // The crowded bins 38 and 217 lie just inside the normal range. Dark levels end at 37 with 2
    // of 16 pixels and bright ones begin at 218 with 3 of 16, so a limit that was off by one would
    // give 5 or 4 instead.
    const uint8_t levels[] = {0, 37, 37, 38, 38, 38, 38, 38, 217, 217, 217, 217, 218, 218, 218, 255};
    const ByteHistogram histogram = histogramOf(Image::create(levels, 4, 4, PIXEL_GRAY8));
    EXPECT_EQ(core::underExposure(histogram), 2 / 16.0f);
    EXPECT_EQ(core::overExposure(histogram), 3 / 16.0f);
    // An empty histogram has no pixels to divide by and gives 0.
    EXPECT_EQ(core::overExposure(ByteHistogram()), 0);
}

TEST(WaveletBlur, EdgeMapIsTheBlocksDeviationFromItsMean) {
    Matrix<uint8_t> plane = TestRandom().byteMatrix(21, 75);
    // This block has the largest deviation that bytes allow: four times 127.5 squared is 65025,
    // whose root is 255. It still fits into a byte.
    plane.window(0, 0, 2, 2).copyFrom(Matrix<uint8_t>({{255, 0}, {0, 255}}));
    // The transform is orthogonal, so the details hold all that the mean leaves.
    const auto expected = planeOf(10, 37, [&](int y, int x) {
        // The 21 x 75 plane gives 10 x 37 blocks, so the odd last row and column are ignored.
        const double mean = blockSum(plane, 2 * y, 2 * x, 2, 2) / 4.0;
        double squares = 0;
        for (int i = 0; i < 4; ++i) squares += std::pow(plane(2 * y + i / 2, 2 * x + i % 2) - mean, 2);
        return std::lround(std::sqrt(squares));
    });
    EXPECT_THAT(core::haarEdgeMap(plane), HasElementsOf(expected));
}

TEST(WaveletBlur, ClassifiesAPointByItsThreeLevels) {
    // The four counts are edge points, falling ones, roofs and blurred roofs. Falling levels such
    // as 40, 20, 10 count as sharp, and a rise or a peak in the middle as a roof, which is blurred
    // if the fine level is below the threshold. The threshold 30 is inclusive: a maximum of 30 is
    // an edge and 29 is not, and a roof with a fine level of 30 is not blurred. Equal levels, as
    // in 40, 50, 50, are neither falling nor a roof.
    const std::tuple<int, int, int, WaveletEdgeCounts> kPoints[] = {
        {40, 20, 10, {1, 1, 0, 0}}, {10, 40, 20, {1, 0, 1, 1}}, {30, 40, 50, {1, 0, 1, 0}},
        {40, 50, 50, {1, 0, 0, 0}}, {20, 10, 30, {1, 0, 0, 0}}, {20, 25, 29, {0, 0, 0, 0}}};
    for (const auto& [fine, middle, coarse, expected] : kPoints) {
        WaveletEdgeCounts counts;
        core::classifyEdgePoint(fine, middle, coarse, 30, counts);
        EXPECT_EQ(counts, expected) << fine << ' ' << middle << ' ' << coarse;
    }
}

testing::Matcher<WaveletBlurScores> ScoresAre(double per, double extent) {
    return FieldsAre(FloatNear(per, 1e-5f), FloatNear(extent, 1e-5f));
}

TEST(WaveletBlur, TellsImpulsesFromRampsAndFadesWithScarceEdges) {
    const auto scoresOf = [](auto level) { return core::waveletBlur(*greyImage(448, 336, level), 30); };
    // The extent that remains without any edges, 0.9975. The logistic curve does not quite reach
    // its limit, so the value is close to 1 but not equal to it.
    const double noEdges = 1 - 1 / (1 + std::exp(6.0));
    // Lone bright pixels are pure impulses, while the triangle wave in the next line changes
    // direction only gradually and yields nothing but blurred roofs.
    EXPECT_THAT(scoresOf([](int x, int y) { return x % 16 == 5 && y % 16 == 5 ? 255 : 0; }), ScoresAre(1, 0));
    EXPECT_THAT(scoresOf([](int x, int) { return 8 * std::abs(x % 32 - 16); }), ScoresAre(0, 1));
    EXPECT_THAT(scoresOf([](int, int) { return 99; }), ScoresAre(0, noEdges));

    // Half of the edge points are sharp, but 20,000 edges among 100 million pixels are so scarce
    // that the first score is halved from 0.5 to 0.25. The extent is 2 / 8 = 0.25.
    EXPECT_THAT(core::waveletBlurScores({20000, 10000, 8, 2}, 100'000'000), ScoresAre(0.25, 0.25));
    EXPECT_THAT(core::waveletBlurScores({}, 0), ScoresAre(0, noEdges));
    EXPECT_THAT(core::waveletBlur(*noiseImage(32, 32, 1, PIXEL_RGB888), 30), ScoresAre(-1, -1));
}

/// Counts every rectangle afresh, and keeps the last of the least blurred and then largest.
float naiveCropBlur(const WaveletEdgeMaps& maps, RegionGrid grid) {
    // A cluster of 0 means the same as 1. The minimum of 1 also discards rectangles whose right or
    // bottom side does not lie beyond the opposite one.
    const int cluster = std::max(grid.cluster, 1);
    // Ratios are at most 1, so a start of 2 lets the first valid rectangle win.
    std::pair<double, int> best(2, 0);
    float score = 0;
    // One number encodes all four sides, with the right side changing fastest, then bottom, left
    // and top. In a 5 x 5 grid code 0 is the first tile alone and code 624 the last one. Since
    // ties go to the later rectangle, this order is part of the result.
    for (int code = 0; code < grid.down * grid.across * grid.down * grid.across; ++code) {
        const int right = code % grid.across + 1;
        const int bottom = code / grid.across % grid.down + 1;
        const int left = code / grid.across / grid.down % grid.across;
        const Rect area(left, code / grid.across / grid.down / grid.across, right, bottom);
        if (area.width() < cluster || area.height() < cluster) continue;

        WaveletEdgeCounts counts;
        for (int y = 0; y < maps.fine.rows(); ++y) {
            for (int x = 0; x < maps.fine.cols(); ++x) {
                // Map points are assigned to tiles by integer division, so when the map size is
                // not a multiple of the grid, tiles differ slightly in size.
                if (!area.contains(Point2D(x * grid.across / maps.fine.cols(), y * grid.down / maps.fine.rows())))
                    continue;
                core::classifyEdgePoint(maps.fine(y, x), maps.middle(y, x), maps.coarse(y, x), 30, counts);
            }
        }
        // Pairs compare by the blur ratio first and then by the negative area, so among equally
        // blurred rectangles the larger is smaller in rank and wins. Without roofs the ratio is 1,
        // the worst there is.
        const std::pair rank(counts.roofGStep ? 1.0 * counts.blurredRoofGStep / counts.roofGStep : 1, -area.area());
        if (rank > best) continue;
        best = rank;
        // The pixel count is scaled to the rectangle's share of the tiles, because the score fades
        // with the density of edges.
        score = core::waveletBlurScores(counts, maps.pixelCount * area.area() / (grid.down * grid.across)).per;
    }
    return score;
}

TEST(CropBlur, MeasuresTheSharpestRectangle) {
    const ImagePtr sharp = mosaicImage(304, 208, 11);
    const ImagePtr blurred = sharp->getGaussianBlur(3);
    // Only the right half is sharp, so the best rectangle has to leave out the left one.
    const ImagePtr image =
        greyImage(304, 208, [&](int x, int y) { return (x > 150 ? sharp : blurred)->pixelAt(x, y); });
    const WaveletEdgeMaps maps = *core::waveletEdgeMaps(*image);

    for (const RegionGrid grid : {RegionGrid{5, 5, 2}, {3, 7, 3}, {4, 2, 0}, {15, 2, 1}, {1, 1, 1}}) {
        EXPECT_NEAR(core::cropBlur(*image, grid, 30), naiveCropBlur(maps, grid), 1e-6) << grid.down;
    }
    // The sharp part must score clearly higher than the whole picture, whose score is diluted by
    // the blurred half.
    EXPECT_GT(core::cropBlur(maps, {5, 5, 2}, 30), 1.5f * core::waveletBlur(maps, 30).per);

    // A grid is refused if it has a zero side, a side of 101, a negative cluster, or a cluster
    // that is larger than one of its sides.
    for (const RegionGrid grid : {RegionGrid{0, 5, 0}, {5, 101, 2}, {5, 5, -1}, {5, 3, 4}}) {
        EXPECT_EQ(core::cropBlur(maps, grid, 30), -1);
    }
    EXPECT_EQ(core::cropBlur(*noiseImage(9, 9), {5, 5, 2}, 30), 0) << "not a single tile";
}

TEST(MotionBlur, ComesFromTheEigenvaluesOfTheWeightedTensor) {
    const LatticeNoise noise(4);
    const ImagePtr image = greyImage(301, 90, [&](int x, int y) { return noise(0.6 * x + 0.3 * y, y); });
    const std::vector<int16_t> pairs = elementsOf<int16_t>(image->getGradient());
    double weight = 0, xx = 0, xy = 0, yy = 0;
    // A margin of 5 pixels is left out on each side. The later case of a picture 10 wide depends
    // on this, as it has no column left.
    for (int y = 5; y < 85; ++y) {
        for (int x = 5; x < 296; ++x) {
            const double dx = pairs[2 * (y * 301 + x)];
            const double dy = pairs[2 * (y * 301 + x) + 1];
            // Each gradient weighs by its own length, so strong edges dominate the tensor.
            const double length = std::hypot(dx, dy);
            weight += length;
            xx += length * dx * dx;
            xy += length * dx * dy;
            yy += length * dy * dy;
        }
    }
    // The eigenvalues of the averaged tensor are centre + spread and centre - spread.
    const double centre = (xx + yy) / 2 / weight;
    const double spread = std::hypot((xx - yy) / 2, xy) / weight;

    const GradientScores scores = core::motionBlur(*image);
    // The energy is the logarithm of the smaller eigenvalue to the base 2040 squared.
    EXPECT_NEAR(scores.energy, std::log(centre - spread) / std::log(2040.0 * 2040), 1e-5);
    // This equals 1 minus the ratio of the eigenvalues. With 9 and 1 the centre is 5 and the
    // spread 4, which gives 8 / 9.
    EXPECT_NEAR(scores.anisotropy, 2 * spread / (centre + spread), 1e-5);
}

TEST(MotionBlur, TellsMotionFromDefocus) {
    const ImagePtr sharp = LatticeNoise(3).image({240, 180});
    const ImagePtr moved = smearedSideways(*sharp, 15);
    // Smearing along one axis weakens the gradients of that axis only, so the eigenvalues move
    // apart and the anisotropy rises.
    EXPECT_LT(core::motionBlur(*sharp).anisotropy, 0.05f);
    EXPECT_GT(core::motionBlur(*moved).anisotropy, 0.9f);
    EXPECT_LT(core::motionBlur(*sharp, AnisotropyMeasure::Projections).anisotropy, 0.1f);
    EXPECT_GT(core::motionBlur(*smearedSideways(*sharp, 7), AnisotropyMeasure::Projections).anisotropy, 0.3f);

    // Gaussian blur weakens gradients in all directions, so it shows in the energy. Each sigma is
    // compared with the one before it.
    float energy = core::motionBlur(*sharp).energy;
    for (const float sigma : {1.0f, 2.0f, 4.0f}) {
        const float lower = core::motionBlur(*sharp->getGaussianBlur(sigma)).energy;
        EXPECT_LT(lower, energy);
        energy = lower;
    }
}

TEST(MotionBlur, StaysMeaningfulForDegenerateGradients) {
    const auto scoresOf = [](auto level) { return core::motionBlur(*greyImage(60, 60, level)); };
    // Vertical stripes have no gradient along y, so the smaller eigenvalue is 0. The energy must
    // then settle near -1.3 instead of becoming minus infinity.
    EXPECT_THAT(scoresOf([](int x, int) { return x / 4 % 2 * 255; }), FieldsAre(FloatNear(-1.3f, 0.05f), 1));
    // Here the gradients are parallel but slanted, so the smaller eigenvalue is a difference of
    // large equal terms. Rounding may leave it slightly off 0, hence ranges instead of exact
    // values.
    for (const GradientScores scores : {scoresOf([](int x, int y) { return (x + y) / 4 % 2 * 255; }),
                                        scoresOf([](int x, int y) { return x + 2 * y; })}) {
        EXPECT_TRUE(scores.energy > -2 && scores.energy < 0) << scores.energy;
        EXPECT_TRUE(scores.anisotropy > 0.999f && scores.anisotropy <= 1) << scores.anisotropy;
    }
    EXPECT_THAT(scoresOf([](int x, int y) { return x == 30 && y == 30 ? 255 : 0; }),
                FieldsAre(FloatNear(0.76f, 0.01f), FloatNear(0, 1e-6f)));
    // A flat picture has no weight to divide by, and a width of 10 is used up by the two margins.
    // Both give the default scores.
    EXPECT_EQ(scoresOf([](int, int) { return 7; }), GradientScores());
    EXPECT_EQ(core::motionBlur(*noiseImage(10, 200)), GradientScores());
}

TEST(LineFit, GivesTheLeastSquaresSlope) {
    // The means are 1.5 and 2, the products of the deviations sum to 7 and the squares of x to 5,
    // so the slope is 1.4.
    EXPECT_NEAR(core::lineFitSlope(std::vector<Vector2D>{{0, 0}, {1, 2}, {2, 1}, {3, 5}}), 1.4, 1e-6);
    // A vertical line has no finite slope and gets a fixed large negative one, whichever way it
    // runs.
    EXPECT_EQ(core::lineFitSlope(std::vector<Vector2D>{{2, 0}, {2, 4}}), -1e6f);
    EXPECT_EQ(core::lineFitSlope({}), 0);
}

TEST(FeatureMeasures, CompareTheCornerDensitiesOfCentreAndRim) {
    const auto scoresOf = [](int inside, int outside, Point2D rim = {3, 3}) {
        std::vector<FeaturePoint> corners(inside, FeaturePoint(21, 40));
        corners.resize(inside + outside, FeaturePoint(rim, 0));
        return CornerScores::of(corners, {100, 51});
    };
    // The count is (625 / 20000) ^ 0.25 = 0.4204. The central box takes 0.6 of each side, so 0.36
    // of the area: 225 / 0.36 and 400 / 0.64 are both 625, and equal densities give 1 - exp(-1).
    EXPECT_THAT(scoresOf(225, 400), FieldsAre(FloatNear(0.4204f, 1e-4f), FloatNear(1 - std::exp(-1.0f), 1e-6f)));
    // Above 20,000 corners the count stays at 1, and an empty rim gives full centrality rather
    // than a division by 0.
    EXPECT_THAT(scoresOf(20001, 0), FieldsAre(1, 1));
    // With only 49 corners centrality is not judged, even though they are all inside.
    EXPECT_EQ(scoresOf(49, 0).centrality, 0);
    // Points exactly on an edge of the box belong to the rim. Counted as inside, they would give a
    // high centrality.
    for (const Point2D onTheBox : {Point2D(20, 25), Point2D(80, 25), Point2D(50, 10), Point2D(50, 41)}) {
        EXPECT_EQ(scoresOf(0, 50, onTheBox).centrality, 0);
    }
}

TEST(FeatureMeasures, CountTheCornersOfAnImage) {
    // The dots sit at 55, 65 and so on to 145 in both directions, which makes 100 well separated
    // corners, all inside the central box.
    const ImagePtr dots = greyImage(200, 200, [](int x, int y) {
        return x > 50 && x < 150 && y > 50 && y < 150 && x % 10 == 5 && y % 10 == 5 ? 255 : 0;
    });
    EXPECT_THAT(featureMeasures(*dots), FieldsAre(FloatNear(std::pow(100 / 20000.0f, 0.25f), 1e-6f), 1));
    EXPECT_THAT(featureMeasures(*flatImage(200, 200, 9)), FieldsAre(0, 0));
    EXPECT_THAT(featureMeasures(*noiseImage(50, 50, 1, PIXEL_RGB888)), FieldsAre(-1, -1));
}

TEST(FeatureMeasures, FoldLineDirectionsIntoHalfATurn) {
    const auto segment = [](int orientation, int length) {
        FeaturePoint feature;
        // Orientations are in units of 0.0001 radian, so 1745 is ten degrees and 31416 is half a
        // turn.
        feature.orientation = static_cast<int16_t>(orientation);
        feature.scaleCode = static_cast<uint16_t>(length);
        return feature;
    };
    // The first two segments point in opposite directions along the same line, so their lengths
    // must add up to 40.
    const LineDirection tenDegrees =
        LineDirection::of(std::vector{segment(1745, 20), segment(1745 - 31416, 20), segment(9000, 30)});
    // Directions are collected in 90 bins of 0.035 radian. The angle 0.1745 falls into bin 4,
    // whose centre is 4.5 * 0.035 = 0.1575. The strength is the peak over the mean bin: 40 / (70 /
    // 90) = 51.4.
    EXPECT_THAT(tenDegrees, FieldsAre(FloatNear(0.1575f, 1e-6f), FloatNear(40 * 90 / 70.0f, 1e-4f)));
    // The incline is the angle to the nearest axis with an eighth of a turn as 1: 0.1575 * 4 / pi
    // = 0.2005.
    EXPECT_NEAR(incline(tenDegrees), 0.2005, 1e-4);
    // A direction that hardly stands out from the others is treated as no incline at all.
    EXPECT_EQ(incline({tenDegrees.angle, 7.9f}), 0);
    // Direction 0 is stored as half a turn, which lies in bin 89, as 3.1416 / 0.035 = 89.76.
    EXPECT_NEAR(LineDirection::of(std::vector{segment(0, 9)}).angle, 89.5 * 0.035, 1e-6);
}

TEST(FeatureMeasures, FindTheInclineOfStripes) {
    const auto inclineOf = [](int alongX, int alongY) {
        const auto level = [&](int x, int y) { return (alongX * x + alongY * y) / 50 % 2 * 200; };
        return incline(dominantLineDirection(*greyImage(447, 335, level)));
    };
    EXPECT_GT(inclineOf(1, 1), 0.9f);
    // Upright and level stripes do not give exactly 0, because the angle is a bin centre. Upright
    // ones fall into bin 44 at 1.5575, which is 0.0133 short of a right angle and gives 0.017.
    EXPECT_NEAR(inclineOf(1, 0), 0.017, 1e-3);
    EXPECT_NEAR(inclineOf(0, 1), 0.012, 1e-3);
    EXPECT_EQ(inclineOf(0, 0), 0);
}

TEST(GradientFrequency, AStepFollowsTheGradientOnlyForwards) {
    const ImagePtr ramp = greyImage(30, 30, [](int x, int y) { return 3 * x + 4 * y; });
    const ImagePtr dip = greyImage(30, 30, [](int x, int) { return x == 15 ? 200 : x; });
    const struct {
        const ImagePtr& image;
        // With a reach of 5 in a picture of 30, columns 5 to 24 can be measured; at 4 and 25 the
        // step stays as it was. A step of (4, -3) is at right angles to the gradient (3, 4), so it
        // does not follow it. In the dip the step turns towards the rising side, but the slope is
        // 0, as the level falls from 200 to 20 at its end.
        int x;
        WalkStep before;
        WalkStep after;
        float slope;
    } cases[] = {{ramp, 15, {1, 0}, {3, 4}, 5}, {ramp, 15, {4, -3}, {4, -3}, 0}, {ramp, 4, {1, 0}, {1, 0}, 0},
                 {ramp, 24, {0, 1}, {3, 4}, 5}, {ramp, 25, {1, 0}, {1, 0}, 0},   {dip, 15, {1, 1}, {5, 0}, 0}};
    for (const auto& [image, x, before, after, slope] : cases) {
        WalkStep step = before;
        EXPECT_EQ(core::gradientStep(core::gradientWalkParams(1, 5, 0, 0), *image, x, 15, step), slope) << x;
        EXPECT_EQ(step, after) << x;
    }
}

TEST(GradientFrequency, CountsTheWalksThatGoFar) {
    constexpr GradientWalkParams kParams = core::gradientWalkParams(200, 4, 40, 0.5f);
    const auto shareOfStarts = [](auto isLong) {
        std::srand(3);
        int count = 0;
        for (int i = 0; i < 200; ++i) {
            // Draws x before y, as the walks do. Two statements are needed, because the order of
            // evaluating function arguments is not fixed, and y is drawn even where the predicate
            // ignores it so that the sequence stays in step.
            const int x = std::rand() % 300;
            count += isLong(x, std::rand() % 200) ? 1 : 0;
        }
        return count / 200.0f;
    };
    const auto measured = [&](auto level) {
        std::srand(3);
        return core::gradientFrequency(kParams, *greyImage(300, 200, level));
    };

    // Without gradients a walk runs to the right until it leaves the picture, so its length
    // depends on the starting column only and must exceed 40.
    EXPECT_EQ(measured([](int, int) { return 50; }), shareOfStarts([](int x, int) { return 300 - x > 40; }));
    // Columns 146 to 149 see the edge ahead and end the walk with a step of 4, except near the top and bottom. From
    // the next four a walk goes on in such steps.
    EXPECT_EQ(measured([](int x, int) { return x < 150 ? 50 : 200; }), shareOfStarts([](int x, int y) {
                  // A walk that meets the edge is 146 - x + 4 long, so it counts for starts left
                  // of column 110. In the top and bottom 4 rows the reach does not fit, the edge
                  // goes unseen, and the walk crosses the whole picture.
                  return y >= 4 && y < 196 && x < 150 ? 146 - x + 4 > 40 : 300 - x > 40;
              }));
    EXPECT_EQ(core::gradientFrequency(core::gradientWalkParams(200, 0, 0, 0.5f), *noiseImage(60, 49)), 1);
    // A width of 0 leaves no column to start from, so this must return before a random number is
    // reduced modulo the width.
    EXPECT_EQ(core::gradientFrequency(kParams, *flatImage(0, 9, 0)), 0);
    EXPECT_EQ(core::gradientFrequency({}, *noiseImage(9, 9)), 0);
}

}  // namespace
}  // namespace kelm
