/*
 * Compares the fast transform with a slow one written from the definition, and pins down which
 * sizes it takes. packedSpectrum() runs transformRows() twice, since each pass also transposes,
 * and lays out the result as transform2D() does in place. The remaining tests cover refused sizes,
 * rounding to good sizes and factorization.
 */
#include "math/FFT.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::IsNear;
using Direction = FFT::Direction;

/// The discrete Fourier transform of each row by its definition, transposed.
std::vector<std::complex<double>> transformRows(const std::vector<std::complex<double>>& values, int rows, int width) {
    std::vector<std::complex<double>> roots(width);
    for (int k = 0; k < width; ++k) roots[k] = std::polar(1.0, -2 * std::numbers::pi * k / width);

    std::vector<std::complex<double>> result(values.size());
    for (int y = 0; y < rows; ++y) {
        for (int k = 0; k < width; ++k) {
            // The roots repeat after `width` steps, so the remainder of k * x finds the right one
            // in the table.
            for (int x = 0; x < width; ++x) result[k * rows + y] += values[y * width + x] * roots[k * x % width];
        }
    }
    return result;
}

// Real input gives a spectrum with conjugate symmetry, so half the columns suffice, plus column
// width / 2, which is folded into column 0. In rows 0 and rows / 2 both values are real and share
// one complex slot. Rows past the middle hold column width / 2 instead, because column 0 there
// merely mirrors earlier rows.
std::vector<double> packedSpectrum(const std::vector<float>& image, int rows, int width) {
    const auto spectrum = transformRows(transformRows({image.begin(), image.end()}, rows, width), width, rows);
    std::vector<double> packed;
    for (int k = 0; k < rows; ++k) {
        const std::complex<double>* row = &spectrum[k * width];
        for (int l = 0; l < width / 2; ++l) {
            std::complex<double> value = row[l];
            if (l == 0 && (k == 0 || 2 * k == rows)) value.imag(row[width / 2].real());
            if (l == 0 && 2 * k > rows) value = row[width / 2];
            packed.insert(packed.end(), {value.real(), value.imag()});
        }
    }
    return packed;
}

TEST(FFT, GivesThePackedSpectrumAndComesBackScaled) {
    constexpr std::pair<int, int> kSizes[] = {{45, 50}, {50, 50}, {16, 16}, {6, 12},  {1, 2},
                                              {2, 4},   {3, 240}, {27, 64}, {500, 2}, {5, 250}};
    test::TestRandom random;
    // One object serves all the sizes, so nothing kept from one size may leak into the next.
    FFT fft;
    for (const auto& [rows, width] : kSizes) {
        SCOPED_TRACE(testing::Message() << rows << " x " << width);
        std::vector<float> image(rows * width);
        for (float& value : image) value = random.uniform(-1, 1);
        std::vector<float> data = image;

        ASSERT_TRUE(fft.transform2D(data, rows, width, Direction::Forward));
        EXPECT_THAT(data, IsNear(packedSpectrum(image, rows, width), 5e-5 * std::sqrt(rows * width)));

        ASSERT_TRUE(fft.transform2D(data, rows, width, Direction::Inverse));
        // A round trip multiplies by rows * width / 2, for example by 128 at 16 x 16; the caller
        // has to divide.
        for (float& value : data) value /= static_cast<float>(rows * width / 2);
        EXPECT_THAT(data, IsNear(image, 5e-5));
    }
}

TEST(FFT, TakesAnOddWidthAsOneLess) {
    std::vector<float> data(4 * 9, 3.0f);
    ASSERT_TRUE(FFT().transform2D(data, 4, 9, Direction::Forward));

    // The data is read as 4 x 8 values without gaps. Their sum, 96, comes first, and the last four
    // values of the array stay 3.
    std::vector<double> expected(4 * 8);
    expected[0] = 4 * 8 * 3;
    expected.resize(4 * 9, 3);
    EXPECT_THAT(data, IsNear(expected, 1e-3));
}

TEST(FFT, LeavesTheDataAloneWhenItRefusesASize) {
    // 14 and 7 contain a factor 7, and 45 is taken as 44 = 4 * 11. 512 rows and a width of 2048
    // are refused though they are powers of two and fit the data; 100 x 100 exceeds the 4096
    // values.
    constexpr std::pair<int, int> kSizes[] = {{3, 14},  {7, 8},   {50, 45},  {0, 8},    {4, 1},
                                              {-4, -8}, {512, 2}, {1, 2048}, {100, 100}};
    const std::vector<float> image(4096, 1.0f);
    for (const auto& [rows, width] : kSizes) {
        std::vector<float> data = image;
        EXPECT_FALSE(FFT().transform2D(data, rows, width, Direction::Forward)) << rows << " x " << width;
        EXPECT_EQ(data, image);
    }
}

TEST(FFT, RoundsToGoodSizes) {
    // Above 4050 = 2 * 3^4 * 5^2 the sizes jump by powers of two. For INT_MAX the next power,
    // 2^31, does not fit an int, so nextGoodSize() returns less than it was given.
    const struct {
        int n, previous, next;
    } kCases[] = {{-5, 0, 1},
                  {0, 0, 1},
                  {2, 1, 4},
                  {5, 4, 6},
                  {7, 6, 8},
                  {47, 45, 48},
                  {4050, 4050, 4050},
                  {4051, 2048, 4096},
                  {4096, 4096, 4096},
                  {8191, 4096, 8192},
                  {INT_MAX, 1 << 30, 1 << 30}};
    for (const auto& [n, previous, next] : kCases) {
        EXPECT_EQ(FFT::previousGoodSize(n), previous) << n;
        EXPECT_EQ(FFT::nextGoodSize(n), next) << n;
    }
}

TEST(FFT, FactorizesIntoTwosThreesAndFives) {
    // 360 = 2^3 * 3^2 * 5 divides out completely; 14 leaves a 7. Zero can be divided without end,
    // so it needs its own way out.
    EXPECT_THAT(FFT::factorize(360), testing::FieldsAre(3, 2, 1, true));
    EXPECT_THAT(FFT::factorize(14), testing::FieldsAre(1, 0, 0, false));
    EXPECT_FALSE(FFT::factorize(0).complete);
}

}  // namespace
}  // namespace kelm
