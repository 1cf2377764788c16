/*
 * Holds blur, convolution and bilateral filters against references computed in double precision
 * straight from their definitions. The references read small random planes pixel by pixel, and
 * matchers then allow just the loss that the integer or float arithmetic may cause. Hand-made
 * planes cover what random ones rarely reach, such as steps, flat areas, useless parameters and
 * shapes that do not fit. The filters treat borders differently, by zeros outside, by repeating
 * the nearest result or by leaving neighbours out, and each reference follows its filter.
 */
#include "image/filters/Convolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include "image/filters/Bilateral.h"
#include "image/filters/Gaussian.h"
#include "math/shapes/Point2D.h"
#include "support/Matchers.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using Plane = Matrix<uint8_t>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Lays the kernel on unflipped, with its centre at rows / 2 and cols / 2, so an even kernel of 4
// reaches two back and one ahead. Near the border it counts on the plane reading as zero outside.
template <typename T>
double correlation(MatrixView<uint8_t> plane, int y, int x, const Matrix<T>& kernel) {
    double sum = 0;
    for (int i = 0; i < kernel.rows(); ++i) {
        for (int j = 0; j < kernel.cols(); ++j) {
            sum += static_cast<double>(kernel(i, j)) * plane(y + i - kernel.rows() / 2, x + j - kernel.cols() / 2);
        }
    }
    return sum;
}

// The kernel is normalised once and not again at the border, so the zeros outside darken the
// edges. The bias shifts the result to the middle of the error range that the caller accepts.
Matrix<double> exactGaussianBlur(const Plane& source, double sigma, int radius, double bias) {
    const auto bell = [&](int i) { return std::exp(-(i - radius) * (i - radius) / (2 * sigma * sigma)); };
    const int taps = 2 * radius + 1;
    double sum = 0;
    for (int i = 0; i < taps; ++i) sum += bell(i);
    const auto kernel = planeOf<double>(taps, taps, [&](int i, int j) { return bell(i) * bell(j) / (sum * sum); });
    return planeOf<double>(source.rows(), source.cols(),
                           [&](int y, int x) { return correlation(source, y, x, kernel) + bias; });
}

// Neighbours outside the plane are left out of both sums. The centre has weight 1, so the total is
// never zero. The starting 0.5 is divided by the total as well, so it adds less than half once
// neighbours count. A strength of 1 makes the distance term vanish, and one of 0 must not be
// passed.
double exactBilateral(const Plane& plane, int y, int x, double strength, double rangeExponent) {
    double sum = 0.5;
    double total = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (!plane.contains(y + dy, x + dx)) continue;
            const int d = plane(y + dy, x + dx) - plane(y, x);
            const double weight = std::exp((dx * dx + dy * dy) * (0.5 - 0.5 / strength) + rangeExponent * d * d);
            sum += weight * plane(y + dy, x + dx);
            total += weight;
        }
    }
    return sum / total;
}

/// Matches the integer part of a value, give or take the rounding of `float`.
auto IsTruncationOf(const Matrix<double>& exact) {
    // Accepts values from 1.001 below the exact one to 0.001 above it: 7.9 is compared as 7.4,
    // which lies 0.4 from the truncated 7.
    return IsNear(planeOf<double>(exact.rows(), exact.cols(), [&](int y, int x) { return exact(y, x) - 0.5; }), 0.501);
}

TEST(Gaussian, KernelsAreNormalisedBells) {
    const std::vector<double> bell = {0.120078, 0.233881, 0.292082, 0.233881, 0.120078};
    EXPECT_THAT(core::gaussianKernel(1.5f), IsNear(bell, 1e-6));
    // A size of 4 still gives five taps. The second argument says how many sigmas the radius
    // spans, so a radius of 2 leads back to 2 / (2 / 1.5) = 1.5.
    EXPECT_THAT(core::gaussianKernelBySize(4, 2 / 1.5f), IsNear(bell, 1e-6));
    EXPECT_THAT(core::gaussianKernelBySize(-3, 1), IsNear(core::gaussianKernel(1), 1e-7));
    // The sigma is so small that its square vanishes in float, yet the result must be a clean
    // single peak and not NaN.
    EXPECT_THAT(core::gaussianKernel(1e-30f), ElementsAre(0, 1, 0));
    for (const float sigma : {0.0f, -2.0f, kNaN}) EXPECT_THAT(core::gaussianKernel(sigma), ElementsAre(1));
}

TEST(Gaussian, SeparableBlurLosesAtMostTwoToTruncation) {
    const Plane source = TestRandom().byteMatrix(9, 21);
    for (const float sigma : {0.5f, 2.0f, 11.0f}) {
        const std::vector<float> kernel = core::gaussianKernel(sigma);
        Plane blurred;
        core::convolveSeparable(source, blurred, kernel, kernel, 1);
        // Each of the two passes cuts off less than one, so results lie between the exact value
        // and two below it. A bias of -1 centres that range.
        EXPECT_THAT(blurred, IsNear(exactGaussianBlur(source, sigma, static_cast<int>(std::ceil(sigma)), -1), 1.001));
    }
}

TEST(Gaussian, SeparableKernelsNeedNotBeNormalised) {
    const Plane source = TestRandom().byteMatrix(6, 8);
    const std::vector<float> vertical = {1, 2, 3};
    const std::vector<float> horizontal = {4, -3};
    // The outer product of the two lists, for example 3 * -3 = -9 in the last corner.
    const Matrix<int> product({{4, -3}, {8, -6}, {12, -9}});
    for (const float divisor : {8.0f, 0.0f}) {
        Plane filtered = source;
        // Source and destination are the same plane, so the filter must not read pixels that it
        // has already replaced. Sums between the passes may leave the byte range, and only the end
        // result is clamped. A divisor of 0 acts as 1.
        core::convolveSeparable(filtered, filtered, vertical, horizontal, divisor);
        EXPECT_THAT(filtered, HasElementsOf(planeOf(6, 8, [&](int y, int x) {
                        return std::clamp(correlation(source, y, x, product) / std::max(divisor, 1.0f), 0.0, 255.0);
                    })));
    }
}

TEST(Gaussian, SmoothingRoundsAndLimitsItsRadius) {
    const Plane source = TestRandom().byteMatrix(13, 25);
    Plane smoothed(13, 25);
    // The radius is sigma rounded up, but no more than 10, which the last pair shows.
    for (const auto& [sigma, radius] : {std::pair{0.5f, 1}, {2.5f, 3}, {25.0f, 10}}) {
        ASSERT_TRUE(core::gaussianSmooth(source, smoothed, sigma));
        EXPECT_THAT(smoothed, IsNear(exactGaussianBlur(source, sigma, radius, 0), 1.001));
    }
    ASSERT_TRUE(core::gaussianSmooth(source, smoothed, 0));
    EXPECT_THAT(smoothed, HasElementsOf(source));
    EXPECT_FALSE(core::gaussianSmooth(source.transposed(), smoothed, 1));
}

TEST(Convolution, IntegerKernelsCorrelateAndRepeatTheNearestResult) {
    TestRandom random;
    for (const Size size : {Size(1, 1), Size(3, 3), Size(5, 3), Size(2, 4), Size(8, 6)}) {
        const auto kernel = planeOf<int32_t>(size.height, size.width, [&](int, int) { return random.integer(-4, 4); });
        const auto expected = [&](MatrixView<uint8_t> plane) {
            const auto nearest = [](int i, int length, int half) {
                // The order of min and max matters once the kernel is as wide as the plane. With 8
                // columns and a half of 4, min gives at most 3 and max lifts that to 4, the one
                // position where the kernel fits.
                return std::max(std::min(i, length - 1 - half), half);
            };
            return planeOf(6, 8, [&](int y, int x) {
                const double sum =
                    correlation(plane, nearest(y, 6, size.height / 2), nearest(x, 8, size.width / 2), kernel);
                // The quotient is truncated toward zero before the offset is added: a sum of -10
                // gives -1 and then 127, where rounding down would give 126.
                return std::clamp(static_cast<int>(sum) / 7 + 128, 0, 255);
            });
        };

        const Plane grey = random.byteMatrix(6, 8);
        Plane filtered(6, 8);
        core::convolveIntU8(grey, filtered.elements(), kernel, 128, 7);
        EXPECT_THAT(filtered, HasElementsOf(expected(grey)));

        const Plane colour = random.byteMatrix(6, 32);
        filtered.reshape(6, 32);
        core::convolveIntRGBA(colour, filtered.elements(), kernel, 128, 7);
        // Views one channel of the interleaved pixels: 6 rows of 8, with 32 bytes from row to row
        // and 4 from pixel to pixel.
        const auto channel = [](const Plane& pixels, int c) { return MatrixView(pixels.data() + c, 6, 8, 32, 4); };
        for (int c = 0; c < 3; ++c) EXPECT_THAT(channel(filtered, c), HasElementsOf(expected(channel(colour, c))));
        // Alpha comes out opaque whatever the random source holds there.
        EXPECT_THAT(channel(filtered, 3), HasElementsOf(flatPlane(6, 8, 255)));
    }
}

TEST(Convolution, OnlyTheOffsetRemainsWithoutADivisorOrRoomForTheKernel) {
    const auto kernel = flatPlane<int32_t>(3, 3, 1);
    Plane filtered(3, 4);
    core::convolveIntU8(flatPlane(3, 4, 9), filtered.elements(), kernel, 128, 0);
    EXPECT_THAT(filtered, HasElementsOf(flatPlane(3, 4, 128)));
    // Two rows cannot hold a kernel of three, so only the offset is left, clamped from 300 to 255.
    core::convolveIntU8(flatPlane(2, 6, 9), filtered.elements(), kernel, 300, 1);
    EXPECT_THAT(filtered, HasElementsOf(flatPlane(3, 4, 255)));
    // Read as RGBA, four bytes are a single pixel per row, too narrow for the kernel. Alpha is
    // still set to 255.
    core::convolveIntRGBA(flatPlane(3, 4, 9), filtered.elements(), kernel, 5, 1);
    EXPECT_THAT(filtered, HasElementsOf(Plane({{5, 5, 5, 255}, {5, 5, 5, 255}, {5, 5, 5, 255}})));
}

TEST(Convolution, FloatKernelsSeeZerosOutside) {
    const Plane source = TestRandom().byteMatrix(5, 7);
    const Matrix<float> kernel({{0.5f, -1, 0.25f}, {0, 2, -0.5f}});
    Plane filtered;
    // Gives the divisor passed in and the one that takes effect: 0.0005 is too small to use and
    // counts as 1.
    for (const auto& [divisor, effective] : {std::pair{2.0f, 2.0}, {0.0005f, 1.0}}) {
        core::convolveFloat(source, filtered, kernel, divisor);
        EXPECT_THAT(filtered, HasElementsOf(planeOf(5, 7, [&, by = effective](int y, int x) {
                        return std::clamp(correlation(source, y, x, kernel) / by, 0.0, 255.0);
                    })));
    }
    core::sharpen3x3(flatPlane(3, 3, 50), filtered);
    // The values fit a centre weight of 9 with -1 around it. An edge pixel has five neighbours,
    // 450 - 250 = 200, and a corner has three, 300, clamped to 255.
    EXPECT_THAT(filtered, HasElementsOf(Plane({{255, 200, 255}, {200, 50, 200}, {255, 200, 255}})));
}

TEST(Convolution, LaplacianOfGaussianBrightensFlatAreasInsideABlackFrame) {
    const struct {
        int size;
        double sigma;
        int frame;
        // A size of 8 gives the same frame as 7, while 1 is raised to a frame of 1 and 40 is held
        // at 5. Sigmas that are zero, negative, NaN or extreme leave the flat 100 unchanged.
        int value;
    } cases[] = {{7, 2, 3, 160},   {8, 2, 3, 160},    {7, 1, 3, 100},     {1, 0, 1, 100},
                 {40, -1, 5, 100}, {7, kNaN, 3, 100}, {7, 1e-30, 3, 100}, {7, 1e30, 3, 100}};
    for (const auto [size, sigma, frame, value] : cases) {
        Plane expected(12, 13);
        expected.window(frame, frame, 12 - 2 * frame, 13 - 2 * frame).fill(static_cast<uint8_t>(value));
        // Starts at 1 so that the black frame has to be written and cannot be left over.
        Plane filtered = flatPlane(12, 13, 1);
        core::laplacianOfGaussianFilter(flatPlane(12, 13, 100), filtered, size, sigma);
        EXPECT_THAT(filtered, HasElementsOf(expected)) << size << ", " << sigma;
    }
}

TEST(Bilateral, MatchesTheExactWeightedMean) {
    const Plane source = TestRandom().byteMatrix(6, 9);
    for (const float strength : {0.2f, 0.5f, 1.0f, 3.0f}) {
        // Strengths above 1 act like 1, where both exponents are zero and the filter is a plain
        // mean of the neighbourhood.
        const double s = std::min(strength, 1.0f);
        const auto exact = [&](int y, int x) { return exactBilateral(source, y, x, s, 0.0005 - 0.0005 / s); };
        Plane full(6, 9);
        Plane half(3, 4);
        ASSERT_TRUE(core::bilateralSmooth(source, full, strength));
        ASSERT_TRUE(core::bilateralHalfSize(source, half, strength));
        EXPECT_THAT(full, IsTruncationOf(planeOf<double>(6, 9, exact)));
        // The half-size result equals the full one at odd rows and columns. The step of 18 skips
        // two rows of 9, and the last column, 8, is never taken.
        EXPECT_THAT(half, HasElementsOf(MatrixView(&full(1, 1), 3, 4, 18, 2)));
    }
}

TEST(Bilateral, KeepsAStepAndDoesNothingWithoutStrength) {
    const Plane step = planeOf(4, 6, [](int, int x) { return x < 3 ? 20 : 220; });
    // At 0.5 the step of 200 has the exponent -0.0005 * 40000 = -20, too little weight to show.
    // The reciprocal of 1e-44 overflows float, and 0 and NaN must give a copy.
    for (const float strength : {0.5f, 1e-44f, 0.0f, kNaN}) {
        Plane smoothed(4, 6);
        ASSERT_TRUE(core::bilateralSmooth(step, smoothed, strength));
        EXPECT_THAT(smoothed, HasElementsOf(step));
    }
    Plane half(2, 3);
    ASSERT_TRUE(core::bilateralHalfSize(step, half, 0));
    // Without strength, halving averages blocks of 2 x 2 instead of picking pixels: the middle
    // block straddles the step and gives (20 + 220) / 2 = 120.
    EXPECT_THAT(half, HasElementsOf(Plane({{20, 120, 220}, {20, 120, 220}})));
}

TEST(Bilateral, AdaptiveScalesFollowTheirEstimates) {
    // Columns 1 and 2 start at the scales 100 and 30. Row 1 starts its estimate at 35, which takes 60 from the first
    // scale, and then raises it by 10 toward 135, which leaves the second as it is.
    const Plane source({{0, 100, 130, 60}, {0, 135, 20, 250}, {90, 10, 200, 40}, {240, 120, 70, 160}});
    // The border keeps the exponent -0.0005, which is a scale of 10 in the formula below. Only the
    // four inner pixels get scales of their own.
    auto exact = planeOf<double>(4, 4, [&](int y, int x) { return exactBilateral(source, y, x, 0.5, -0.0005); });
    const auto setScale = [&](int y, int x, double scale) {
        exact(y, x) = exactBilateral(source, y, x, 0.5, -0.05 / (scale * scale));
    };
    setScale(1, 1, 100);
    setScale(1, 2, 30);
    setScale(2, 1, 40);
    setScale(2, 2, 30);

    Plane full(4, 4);
    Plane half(2, 2);
    ASSERT_TRUE(core::bilateralSmoothAdaptive(source, full));
    ASSERT_TRUE(core::bilateralHalfSizeAdaptive(source, half));
    EXPECT_THAT(full, IsTruncationOf(exact));
    EXPECT_THAT(half, HasElementsOf(MatrixView(&full(1, 1), 2, 2, 8, 2)));
}

TEST(Bilateral, ChecksTheShapes) {
    const Plane column = flatPlane(4, 1, 9);
    Plane sameShape(4, 1);
    EXPECT_FALSE(core::bilateralSmooth(column, sameShape, 0.5f));
    EXPECT_FALSE(core::bilateralSmoothAdaptive(column, sameShape));
    EXPECT_FALSE(core::bilateralHalfSize(column, sameShape, 0.5f));
    // The refused calls must not have written anything, so the plane is still zero.
    EXPECT_THAT(sameShape, HasElementsOf(Plane(4, 1)));

    // Half of a 4 x 1 plane is 2 x 0, so this destination has the right shape and the call
    // succeeds with nothing to do. An empty source is refused all the same.
    Plane noColumns(2, 0);
    EXPECT_TRUE(core::bilateralHalfSizeAdaptive(column, noColumns));
    Plane nothing;
    EXPECT_FALSE(core::bilateralHalfSizeAdaptive(Plane(), nothing));
}

}  // namespace
}  // namespace kelm
