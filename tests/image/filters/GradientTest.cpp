/*
 * Checks the gradient-based image filters and measures on small planes whose results can be worked
 * out by hand, and on random planes against a direct formula. A test builds a source plane, runs
 * functions of core on it and compares the output element by element. Outputs are often filled
 * with a marker such as 7 or 9 beforehand, which tells the pixels a function writes from those it
 * leaves alone. The helpers at the top build ramps and steps, for which a derivative kernel gives
 * the same value over whole areas. The tests share no state, so their order does not matter.
 */
#include "image/filters/Gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include "image/Image.h"
#include "image/filters/Canny.h"
#include "image/filters/MaxPool.h"
#include "image/filters/Measures.h"
#include "image/filters/Orientation.h"
#include "math/geometry/Angles.h"
#include "support/Matchers.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using Plane = Matrix<uint8_t>;

// The value is 128 at (rows / 2, cols / 2) and changes by a fixed amount per pixel. Slopes must be
// small enough for the size to stay within 0 to 255: 40 columns at slope 6 run from 8 to 242.
Plane ramp(int rows, int cols, int slopeX, int slopeY) {
    return planeOf(rows, cols, [=](int y, int x) { return 128 + slopeX * (x - cols / 2) + slopeY * (y - rows / 2); });
}

// The jump lies between columns cols / 2 - 1 and cols / 2. The Sobel kernel spans three columns,
// so it sees the full 4 · height from both of them.
Plane verticalStep(int rows, int cols, int height) {
    return planeOf(rows, cols, [=](int, int x) { return x < cols / 2 ? 0 : height; });
}

/// The edge map, for the thresholds 50 and 100, of gradients that point to the right.
Plane edgesOfHorizontalGradients(const Matrix<int16_t>& dx) {
    // Canny takes interleaved pairs, dx at even and dy at odd columns. With dy at 0 each gradient
    // is horizontal, so a pixel competes only with its left and right neighbours.
    const auto pairs =
        planeOf<int16_t>(dx.rows(), 2 * dx.cols(), [&](int y, int i) { return i % 2 ? 0 : dx(y, i / 2); });
    Plane map(dx.rows(), dx.cols());
    core::canny(map, 50, 100, pairs);
    return map;
}

TEST(Sobel, MatchesItsKernelsInsideAZeroBorder) {
    TestRandom random;
    for (const int cols : {3, 10, 17, 18, 19, 43}) {
        const Plane p = random.byteMatrix(5, cols);
        // Each pixel x owns the columns 2x for the horizontal and 2x + 1 for the vertical
        // derivative.
        const auto expected = planeOf<int>(5, 2 * cols, [&](int y, int i) {
            const int x = i / 2;
            if (y == 0 || y == 4 || x == 0 || x == cols - 1) return 0;
            const auto columnSum = [&](int c) { return p(y - 1, c) + 2 * p(y, c) + p(y + 1, c); };
            const auto rowSum = [&](int r) { return p(r, x - 1) + 2 * p(r, x) + p(r, x + 1); };
            return i % 2 == 0 ? columnSum(x + 1) - columnSum(x - 1) : rowSum(y + 1) - rowSum(y - 1);
        });
        // The fill of 7 proves that the zero border is written by the call and was not there
        // before.
        auto integers = flatPlane<int16_t>(5, 2 * cols, 7);
        auto floats = flatPlane<float>(5, 2 * cols, 7);
        ASSERT_TRUE(core::sobelS16(p, integers));
        ASSERT_TRUE(core::sobelF32(p, floats));
        EXPECT_THAT(integers, HasElementsOf(expected));
        EXPECT_THAT(floats, HasElementsOf(expected));
    }
}

TEST(Sobel, RefusesPlanesThatDoNotFit) {
    // Eight columns are right for a width of 4, so the refusal comes from the two rows, which hold
    // no inner pixel.
    Matrix<int16_t> gradients(2, 8);
    EXPECT_FALSE(core::sobelS16(Plane(2, 4), gradients));
    gradients.reshape(4, 4);
    EXPECT_FALSE(core::sobelS16(Plane(4, 4), gradients));
    Plane magnitudes(3, 3);
    EXPECT_FALSE(core::sobelMagnitudeU8(Plane(3, 4), magnitudes));
    // The sizes agree here, but 3 x 3 is below what this function accepts, unlike the Sobel
    // versions, which take three rows.
    EXPECT_FALSE(core::gradientMagnitude(Plane(3, 3), magnitudes));
}

TEST(GradientMagnitude, SobelUsesTheRoughSquareRoot) {
    Plane magnitudes = flatPlane(3, 4, 9);
    // Both inner pixels have a horizontal derivative of 4 · 255 = 1020. At 4.5 units per grey
    // level, the ratio of 720 to 160, that is 226.7, expected as 227.
    ASSERT_TRUE(core::sobelMagnitudeU8(verticalStep(3, 4, 255), magnitudes));
    EXPECT_THAT(magnitudes, HasElementsOf(Plane({{0, 0, 0, 0}, {0, 227, 227, 0}, {0, 0, 0, 0}})));

    // The rough root of 720² is 762, where the true one would give 160.
    ASSERT_TRUE(core::sobelMagnitudeU8(verticalStep(3, 4, 180), magnitudes));
    EXPECT_EQ(magnitudes(1, 1), 169);
    // The derivatives at (1, 1) are 1020 and 765 - 255 = 510. The true root, about 1140, would
    // give only 253.
    ASSERT_TRUE(core::sobelMagnitudeU8(Plane({{0, 0, 255, 0}, {0, 0, 255, 0}, {0, 255, 255, 0}}), magnitudes));
    EXPECT_EQ(magnitudes(1, 1), 255);
}

TEST(GradientMagnitude, ScharrSaturatesAndLeavesTheBorder) {
    Plane magnitudes = flatPlane(4, 4, 9);
    // A ramp has the same gradient everywhere, so all four inner pixels agree, while the 9s show
    // that this function does not touch the border.
    ASSERT_TRUE(core::gradientMagnitude(ramp(4, 4, 30, -20), magnitudes));
    EXPECT_THAT(magnitudes, HasElementsOf(Plane({{9, 9, 9, 9}, {9, 62, 62, 9}, {9, 62, 62, 9}, {9, 9, 9, 9}})));
    ASSERT_TRUE(
        core::gradientMagnitude(planeOf(4, 4, [](int y, int x) { return 2 * x + y > 3 ? 255 : 0; }), magnitudes));
    EXPECT_EQ(magnitudes(1, 1), 255);
}

TEST(GradientMagnitude, ApproximationAndMean) {
    // The exact length of (5, 12) is 13, so 14 pins down the approximation.
    EXPECT_EQ(core::approxMagnitude(-5, 12), 14);
    // The magnitude would be 2³¹, one more than int32_t can hold, so the result has to stop at the
    // maximum.
    EXPECT_EQ(core::approxMagnitude(std::numeric_limits<int32_t>::min(), 0), std::numeric_limits<int32_t>::max());
    // On a ramp Sobel gives 8 times the slope: 24 and 32, whose length is 40. Transposing swaps
    // the two and keeps the length.
    EXPECT_FLOAT_EQ(core::meanSobelMagnitude(ramp(5, 8, 3, -4).transposed()), 40);
    // Two rows leave no inner pixel to average, and the mean of nothing is NaN.
    EXPECT_TRUE(std::isnan(core::meanSobelMagnitude(Plane(2, 5))));
}

// For the gradients strong enough to count, the codes follow 1 + 254 · a / π, truncated, where a
// is the angle folded into 0 to π. Thus 45° to either side gives 64.5 and the code 64, and 135°
// gives 191.5 and the code 191. An offset of 1 from straight up makes π + 1, which folds back to π
// - 1 and the code 174. The slopes (6, 6) are too weak and get 0, which no angle produces.
TEST(Orientation, CodesTheAngleFromStraightDown) {
    const struct {
        int slopeX, slopeY;
        float angleOffset;
        int code;
    } cases[] = {{0, 13, 0, 1}, {0, -13, 0, 255}, {10, 10, 0, 64},  {-10, 10, 0, 64},    {10, -10, 0, 191},
                 {6, 6, 0, 0},  {0, 13, 1, 81},   {0, -13, 1, 174}, {-10, -10, -2, 156}, {0, 13, 1e20f, 255}};
    for (const auto [slopeX, slopeY, angleOffset, code] : cases) {
        Plane expected = flatPlane(3, 3, 127);
        expected(1, 1) = static_cast<uint8_t>(code);
        Plane codes(3, 3);
        ASSERT_TRUE(core::gradientOrientation(ramp(3, 3, slopeX, slopeY), codes, 0, 0, angleOffset));
        EXPECT_THAT(codes, HasElementsOf(expected)) << slopeX << ", " << slopeY << ", " << angleOffset;
    }
}

TEST(Orientation, OffsetsSelectAWindowOfTheSource) {
    const Plane source = TestRandom().byteMatrix(7, 8);
    Plane whole(7, 8);
    // Four rows from row 3 end exactly at the last of the 7 rows, so the window also takes in a
    // part of the source's border.
    Plane part(4, 5);
    ASSERT_TRUE(core::gradientOrientation(source, whole, 0, 0, 0));
    ASSERT_TRUE(core::gradientOrientation(source, part, 3, 1, 0));
    EXPECT_THAT(part, HasElementsOf(whole.window(3, 1, 4, 5)));

    // One row further the window would need row 7, which does not exist. A refused call must leave
    // the output as it was, which the comparison below checks.
    EXPECT_FALSE(core::gradientOrientation(source, part, 4, 1, 0));
    EXPECT_FALSE(core::denseOrientation(source, part, 0, -1, 0));
    EXPECT_THAT(part, HasElementsOf(whole.window(3, 1, 4, 5)));
    Plane empty;
    EXPECT_TRUE(core::denseOrientation(source, empty, 0, 0, 0));
}

TEST(Orientation, DenseFieldInterpolatesWeakPixelsAndKeepsTheOthers) {
    // Every line runs from 256 - 127 above to 127 below, so the middle of a flat plane is 128.
    Plane dense(3, 3);
    ASSERT_TRUE(core::denseOrientation(Plane(3, 3), dense, 0, 0, 0));
    EXPECT_THAT(dense, HasElementsOf(flatPlane(3, 3, 127)));

    // Brightening downwards in rows 2 and 3 gives the code 1, which pulls the pixels below toward 255.
    const Plane source = planeOf(15, 21, [](int y, int) { return y < 3 ? 0 : 200; });
    dense.reshape(15, 21);
    ASSERT_TRUE(core::denseOrientation(source, dense, 0, 0, 0));
    // Rows 2 and 3 keep their measured code, and the first and last rows hold the border value
    // 127. Only the weak pixels between them are interpolated, hence the tolerance of 1.
    EXPECT_THAT(dense.column(10), IsNear({127, 67, 1, 1, 170, 227, 216, 201, 184, 169, 160, 151, 142, 134, 127}, 1));
}

TEST(Orientation, WalksStayInsideAWindowWhoseBorderIsWeak) {
    Plane dense(5, 5);
    // The window begins two pixels inside the flat source, so its outer pixels are weak as well,
    // and only the window's own limits can end a walk.
    ASSERT_TRUE(core::denseOrientation(Plane(9, 9), dense, 2, 2, 0));
    EXPECT_THAT(dense.window(2, 0, 1, 5), IsNear({119, 144, 128, 161, 149}, 1));
}

TEST(Canny, ThinsAStepToOnePixelInEveryDirection) {
    const auto step = [](int a, int b) {
        // The clamp gives three levels, 20, 100 and 180, with the middle one on the line through
        // (4, 4). The gradient is strongest on that line, so there is a single right answer.
        return planeOf(9, 9, [=](int y, int x) { return 100 + 80 * std::clamp(a * (x - 4) + b * (y - 4), -1, 1); });
    };
    for (const auto& [a, b] : {std::pair{1, 0}, {0, -1}, {1, 1}, {1, -1}}) {
        Plane map(9, 9);
        core::cannyFromImage(step(a, b), map, 50, 100);
        for (int i = -2; i <= 2; ++i) {
            // This index runs along the edge, at right angles to (a, b), and the next one runs
            // across it.
            EXPECT_EQ(map(4 + a * i, 4 - b * i), kCannyEdge) << a << ", " << b;
            EXPECT_EQ(map(4 + b * i, 4 + a * i), i == 0 ? kCannyEdge : kCannyNoEdge) << a << ", " << b;
        }
    }

    // Of two equal columns the first wins.
    Plane map(4, 6);
    // Columns 2 and 3 both measure 4 · 200 = 800. The term y % 3 leaves out rows 0 and 3, the
    // border.
    core::cannyFromImage(verticalStep(4, 6, 200), map, 50, 100);
    EXPECT_THAT(map, HasElementsOf(planeOf(4, 6, [](int y, int x) { return x == 2 && y % 3 != 0 ? kCannyEdge : 0; })));
}

TEST(Canny, ConfirmsOnlyTheWeakPixelsLinkedToStrongOnes) {
    Matrix<int16_t> dx(9, 3);
    // A strong pixel must exceed 100, while 50 is enough for a weak one. The 101 confirms 100 and
    // then 50 through it, 49 breaks the chain, and the last 100 and 60 keep the weak mark 1.
    const int16_t column[] = {0, 101, 100, 50, 49, 100, 60, 0, 0};
    for (int y = 0; y < 9; ++y) dx(y, 1) = column[y];
    EXPECT_THAT(edgesOfHorizontalGradients(dx).column(1), IsNear({0, 128, 128, 128, 0, 1, 1, 0, 0}, 0));
}

TEST(Canny, AWeakNeighbourRevivesASuppressedStrongPixel) {
    // The 150 is above the upper threshold but loses to the 200 on its left.
    Matrix<int16_t> dx({{0, 0, 0, 0, 0}, {0, 200, 150, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    EXPECT_EQ(edgesOfHorizontalGradients(dx)(1, 2), kCannyNoEdge);
    // This pixel touches (1, 2) diagonally and is not next to the 200 at (1, 1).
    dx(2, 3) = 60;
    EXPECT_EQ(edgesOfHorizontalGradients(dx)(1, 2), kCannyEdge);
}

TEST(Canny, FollowsAChainOfMoreThan32767Pixels) {
    Plane map(3, 40000);
    map.window(1, 0, 1, 40000).fill(kCannyWeakEdge);
    core::cannyHysteresis(map, {1, 1});
    EXPECT_EQ(std::count(map.row(1), map.row(2), kCannyEdge), 40000);
}

TEST(Canny, CopesWithMisfittingInputAndHugeThresholds) {
    const Plane source = verticalStep(3, 4, 255);
    const Plane cleared({{9, 9, 9, 9}, {9, 0, 0, 9}, {9, 9, 9, 9}});

    Plane map = flatPlane(3, 4, 9);
    // Four pixels need eight columns of gradients, so seven make the call return without touching
    // the map.
    Matrix<int16_t> tooFew(3, 7);
    core::cannyFromGradients(source, map, 1, 2, tooFew);
    EXPECT_THAT(map, HasElementsOf(flatPlane(3, 4, 9)));
    // Here the image does not fit the map, and the inner pixels are cleared instead, so that no
    // stale edges remain.
    core::cannyFromImage(verticalStep(5, 5, 255), map, 1, 2);
    EXPECT_THAT(map, HasElementsOf(cleared));
    // Cut to 16 bits, 65536 would become 0 and let every gradient pass.
    core::cannyFromImage(source, map, 65536, 65536);
    EXPECT_THAT(map, HasElementsOf(cleared));
}

TEST(MaxPool, TakesTheMaximumOfEachWholeBlock) {
    // Both lengths are prime, so no block size above 1 divides them.
    const Plane plane = TestRandom().byteMatrix(17, 277);
    for (const MatrixView<uint8_t> source : {MatrixView<uint8_t>(plane), plane.transposed()}) {
        for (const int k : {1, 2, 3, 4, 8, 18}) {
            Plane expected(source.rows() / k, source.cols() / k);
            for (int y = 0; y < source.rows(); ++y) {
                for (int x = 0; x < source.cols(); ++x)
                    expected(y / k, x / k) = std::max(expected(y / k, x / k), source(y, x));
            }
            Plane pooled;
            core::maxPool(source, k, pooled);
            EXPECT_THAT(pooled, HasElementsOf(expected)) << k;
        }
    }
}

TEST(MaxPool, KeepsTheContentOfAnOutputThatFits) {
    // An output of the right size is not cleared but takes part in the maximum: 3 gives way to 5,
    // and 9 stays.
    Plane pooled({{3, 9}});
    core::maxPool(flatPlane(2, 4, 5), 2, pooled);
    EXPECT_THAT(pooled, HasElementsOf(Plane({{5, 9}})));
    core::maxPool(flatPlane(2, 4, 5), 0, pooled);
    EXPECT_TRUE(pooled.empty());
}

TEST(Sharpness, GrowsWithTheFourthPowerOfTheSlope) {
    // The rectangle reaches beyond the planes on all sides and has to be clipped to them.
    const Rect all(-50, -50, 500, 500);
    for (int g = 0; g <= 6; ++g) {
        const float expected = 16.0f * static_cast<float>(g * g * g * g) / 35000;
        EXPECT_NEAR(core::patchSharpness(ramp(40, 40, g, 0), all), expected, 1e-4 * expected);
        EXPECT_NEAR(core::patchSharpness(ramp(40, 40, 0, -g), all), expected, 1e-4 * expected);
    }
    // The formula would give 16 · 2401 / 35000 = 1.098, so this is the upper limit at work.
    EXPECT_EQ(core::patchSharpness(ramp(30, 30, 7, 0), all), 1);

    // The bar rises by whole patches of 2304 pixels, 16 at most.
    EXPECT_FLOAT_EQ(core::patchSharpness(ramp(110, 110, 1, 1), {5, 5, 105, 105}), 64.0f / (4 * 35000));
    EXPECT_FLOAT_EQ(core::patchSharpness(ramp(250, 250, 1, 0), all), 16.0f / (16 * 35000));
}

TEST(Sharpness, LeavesOutTheLastTwoRowsAndColumns) {
    Plane plane(8, 8);
    plane.window(7, 0, 1, 8).fill(255);
    plane.window(0, 7, 8, 1).fill(255);
    EXPECT_EQ(core::patchSharpness(plane, {0, 0, 8, 8}), 0);
    // Two columns are all left out, and an area with nothing to measure counts as fully sharp.
    EXPECT_EQ(core::patchSharpness(plane, {6, 0, 8, 8}), 1);
    EXPECT_EQ(core::patchSharpness(Plane(2, 2), {0, 0, 2, 2}), 1);
}

TEST(Sharpness, MeasuresTheLuminanceOfAFrame) {
    const Plane luminance = ramp(16, 20, 3, 0);
    // Random chroma after the luminance would change the result if it were read.
    std::vector<uint8_t> frame = TestRandom().bytes(20 * 16 * 3 / 2);
    std::copy_n(luminance.data(), luminance.count(), frame.begin());
    const ImagePtr image = Image::wrap(frame.data(), 20, 16, PIXEL_NV21);
    EXPECT_FLOAT_EQ(core::imageSharpness(*image, {0, 0, 20, 16}), 16.0f * 81 / 35000);
}

TEST(PrincipalAxes, RecoverARotatedDiagonal) {
    for (const float angle : {0.0f, 0.3f, 1.2f, kPi / 2, -0.9f}) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The matrix has the eigenvalue 4 along the direction angle and 1 at right angles to it.
        // An axis has no sign, so the checks below use a sine and a cosine that vanish at either
        // end of it.
        const Matrix<float> moments({{4 * c * c + s * s, 3 * c * s}, {3 * c * s, 4 * s * s + c * c}});
        const PrincipalAxes axes = core::principalAxes(moments);
        EXPECT_NEAR(axes.moment1, 1, 4e-4);
        EXPECT_NEAR(axes.moment2, 4, 4e-4);
        EXPECT_NEAR(std::cos(axes.angle1 - angle), 0, 1e-3);
        EXPECT_NEAR(std::sin(axes.angle2 - angle), 0, 1e-3);
    }

    // Equal moments keep the order in which the angles were found.
    const PrincipalAxes round = core::principalAxes(Matrix<float>({{2, 0}, {0, 2}}));
    EXPECT_EQ(round.angle1, 0);
    EXPECT_FLOAT_EQ(round.angle2, kPi / 2);
    EXPECT_FLOAT_EQ(round.moment1, 2);
    EXPECT_FLOAT_EQ(round.moment2, 2);
}

TEST(HistogramStatistics, SeedsAWideAndANarrowComponent) {
    std::vector<int32_t> bins(1024);
    MixtureRecord record;
    // The record refers to bins and does not copy them: the counts written further down are seen
    // without another assignment.
    record.histogram = bins;
    record.components[0].table = {7};
    // An empty histogram is refused before the tables are changed.
    EXPECT_FALSE(core::histogramStatistics(record));
    EXPECT_THAT(record.components[0].table, ElementsAre(7));

    bins[0] = 15000;
    bins[1000] = 5000;  // 1000² · 5000 exceeds 32 bits.
    ASSERT_TRUE(core::histogramStatistics(record));
    EXPECT_EQ(record.total, 20000);
    EXPECT_EQ(record.used, 1001);
    // This is the root mean square of the bin numbers, √(5 · 10⁹ / 20000) = 500, and the second
    // component gets a fifth of it.
    EXPECT_EQ(record.components[0].scale, 500);
    EXPECT_EQ(record.components[1].scale, 100);
    // The table grows to the used bins but keeps its earlier content.
    EXPECT_EQ(record.components[0].table[0], 7);
    for (const auto& component : record.components) {
        EXPECT_EQ(component.weight, 0.5f);
        EXPECT_EQ(component.table.size(), 1001u);
    }
}

}  // namespace
}  // namespace kelm
