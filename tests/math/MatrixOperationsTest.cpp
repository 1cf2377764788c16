/*
 * Compares matrix arithmetic, smoothing, gradients, downscaling and stream storage with naive
 * loops or with small results worked out by hand. Operands are often transposed or cut out of a
 * larger matrix, because the operations have to follow row and column strides instead of assuming
 * compact memory. The stream tests build their expected bytes with storedForm, which also produces
 * the damaged input.
 */
#include "math/MatrixOperations.h"

#include <array>
#include <climits>
#include <sstream>

#include <gmock/gmock.h>

#include "core/BinaryStream.h"
#include "math/MatrixStream.h"
#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;

// Reads through element access, so strides cannot affect it, and sums in double. The sums rely on
// a new matrix being zero.
Matrix<double> naiveProduct(MatrixView<float> a, MatrixView<float> b) {
    Matrix<double> product(a.rows(), b.cols());
    for (int i = 0; i < a.rows(); ++i) {
        for (int j = 0; j < b.cols(); ++j) {
            for (int k = 0; k < a.cols(); ++k) product(i, j) += double{a(i, k)} * b(k, j);
        }
    }
    return product;
}

TEST(MatrixOperations, ProductsHonourTheStridesOfBothOperands) {
    const Matrix<float> memory = test::TestRandom().matrix(9, 11);
    // Four views of the same memory: compact, compact transposed, a window with gaps between its
    // rows, and such a window transposed. None owns its elements, so memory must outlive them.
    const auto layouts = [&](int rows, int cols) {
        return std::array{MatrixView(memory.data(), rows, cols), MatrixView(memory.data(), cols, rows).transposed(),
                          memory.window(1, 2, rows, cols), memory.window(2, 1, cols, rows).transposed()};
    };
    for (const MatrixView<float> a : layouts(4, 5)) {
        EXPECT_THAT(gramMatrix(a), IsNear(naiveProduct(a.transposed(), a), 1e-5));
        for (const MatrixView<float> b : layouts(5, 3)) {
            const Matrix<double> expected = naiveProduct(a, b);
            EXPECT_THAT(a * b, IsNear(expected, 1e-6));
            EXPECT_THAT(a * b.column(1), IsNear(expected.column(1), 1e-5));
        }
    }
    EXPECT_THAT(Matrix<float>(2, 0) * Matrix<float>(0, 3), HasElementsOf(Matrix<float>(2, 3)));
}

TEST(MatrixOperations, TheMatrixProductSumsInDoublePrecision) {
    // Near 1e8 floats are 8 apart, so a float sum would lose the 1 and end at 0.
    EXPECT_EQ((Matrix<float>({{1e8f, 1, -1e8f}}) * Matrix<float>({{1, 1, 1}}).transposed())(0, 0), 1);
}

TEST(MatrixOperations, MixedProductsConvertIntegersWithTheirSign) {
    const Matrix<float> reals({{1, 2, 3}, {4, 5, 6}});
    const Matrix<uint8_t> bytes({{255, 0, 1}, {2, 3, 4}});
    // Read as unsigned, -1 would count as 255. In the lines below, 255 and 2^63 would turn
    // negative if read as signed.
    EXPECT_THAT(multiplyVector(reals, Vector<int8_t>{-1, -1, -1}), IsNear({-6, -15}, 0));
    EXPECT_THAT(multiplyVector(bytes, Vector<float>{1, 0.5f, 2}), IsNear({257, 11.5}, 0));
    EXPECT_THAT(multiplyVector(Vector<uint64_t>{1ull << 63, 0}, reals), IsNear({0x1p63, 0x1p64, 0x3p63}, 0));
    EXPECT_THAT(multiplyVector(Vector<float>{1, -1}, bytes), IsNear({253, -3, -3}, 0));
}

TEST(MatrixOperations, MeanSquaredDifferenceNeedsEqualShapesWithElements) {
    EXPECT_EQ(meanSquaredDifference(Matrix<float>({{1, 2}, {3, 4}}), Matrix<float>({{1, 0}, {3, 8}})), 5);
    // NaN never equals itself, so the bits are compared. Both matrices have six elements; only the
    // shapes differ.
    EXPECT_EQ(std::bit_cast<uint64_t>(meanSquaredDifference(Matrix<float>(2, 3), Matrix<float>(3, 2))),
              0x7ff8000000000000u);
    EXPECT_TRUE(std::isnan(meanSquaredDifference({}, {})));
}

TEST(MatrixOperations, SmoothingSpreadsAPointAndLosesWhatCrossesTheBorder) {
    // Sigma 1 weighs 0.274, 0.452, 0.274.
    Matrix<uint8_t> image(3, 6);
    image(1, 1) = 255;
    image(0, 5) = 200;
    const Matrix<uint8_t> before = image;
    for (const float sigma : {0.0f, -3.0f, NAN}) gaussianSmooth(image, sigma);
    EXPECT_THAT(image, HasElementsOf(before));

    // The window remains a view, so smoothing it writes into image. The 200 lies just outside and
    // must neither change nor leak in. At the centre, 255 · 0.452² gives 52.
    Matrix<uint8_t> left = image.window(0, 0, 3, 5);
    gaussianSmooth(left, 1);
    EXPECT_THAT(
        image, HasElementsOf(Matrix<uint8_t>({{19, 32, 19, 0, 0, 200}, {32, 52, 32, 0, 0, 0}, {19, 32, 19, 0, 0, 0}})));
}

TEST(MatrixOperations, SmoothingReachesTenElementsAtMost) {
    Matrix<uint8_t> image(21, 15);
    image.column(0).fill(255);
    // So wide a kernel is almost flat: at distance 10 about 255 / 21 still arrives, which cannot
    // round to 0. A 0 at distance 11 therefore shows the limit.
    gaussianSmooth(image, 25);
    EXPECT_GT(image(10, 10), 0);
    EXPECT_EQ(image(10, 11), 0);
}

TEST(MatrixOperations, SubtractsTheMean) {
    Matrix<float> a({{1, 2}, {3, 10}});
    subtractMean(a);
    EXPECT_THAT(a, HasElementsOf(Matrix<float>({{-3, -2}, {-1, 6}})));
}

TEST(MatrixOperations, GradientsAreOneSidedAtBordersAndZeroAlongASingleElement) {
    const Matrix<float> a({{1, 4, 9}, {2, 8, 18}, {0, 0, 0}});
    Matrix<float> gx(3, 3);
    Matrix<float> gy(3, 3);
    gradients(a, gx, gy);
    // Inner elements hold the plain difference of their two neighbours, not halved: 9 - 1 = 8. At
    // the borders it is 4 - 1 = 3 and 9 - 4 = 5.
    EXPECT_THAT(gx, HasElementsOf(Matrix<float>({{3, 8, 5}, {6, 16, 10}, {0, 0, 0}})));
    EXPECT_THAT(gy, HasElementsOf(Matrix<float>({{1, 4, 9}, {-1, -4, -9}, {-2, -8, -18}})));
    gradients(a.window(0, 0, 1, 3), gx, gy);
    EXPECT_THAT(gy.window(0, 0, 1, 3), IsNear({0, 0, 0}, 0));
}

TEST(MatrixOperations, DownscalingPicksTheMiddleOfEachBlock) {
    const Matrix<float> original({{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}});
    // Factor 2 picks rows and columns 1 and 3. With 2.5 only one whole block fits into 4, and its
    // middle, 1.25, falls on index 1. Factors below 1 and NaN change nothing.
    const std::pair<double, Matrix<float>> cases[] = {
        {2, Matrix<float>({{5, 7}, {13, 15}})},
        {2.5, Matrix<float>(original.window(1, 1, 1, 1))},
        {1e300, Matrix<float>()},
        {0.5, original},
        {0, original},
        {NAN, original},
    };
    for (const auto& [factor, expected] : cases) {
        Matrix<float> a = original;
        downscale(a, factor);
        EXPECT_THAT(a, HasElementsOf(expected)) << factor;
    }
}

// Does not check that the sizes match the elements, which lets the tests store false sizes.
std::string storedForm(std::vector<int32_t> sizes, std::vector<float> elements) {
    std::ostringstream stream;
    BinaryWriter writer(stream);
    writer.writeArray(std::span(sizes));
    writer.writeArray(std::span(elements));
    return stream.str();
}

TEST(MatrixStream, StoresSizesThenElementsInLogicalOrder) {
    const Matrix<float> a({{1, 2}, {3, 4}, {5, 6}});
    std::stringstream stream;
    core::writeMatrix(stream, a.transposed());
    core::writeVector(stream, a.column(1));
    EXPECT_EQ(stream.str(), storedForm({2, 3}, {1, 3, 5, 2, 4, 6}) + storedForm({3}, {2, 4, 6}));

    Matrix<float> matrix;
    Vector<float> vector;
    core::readMatrix(stream, matrix);
    core::readVector(stream, vector);
    EXPECT_TRUE(stream.good());
    EXPECT_THAT(matrix, HasElementsOf(a.transposed()));
    EXPECT_THAT(vector, IsNear({2, 4, 6}, 0));
}

TEST(MatrixStream, PrintsRowsInFixedFields) {
    std::ostringstream text;
    core::printMatrix(text, Matrix<float>({{1, -0.5f}, {300, 4}}).transposed());
    // Each number is right-aligned in 13 characters and followed by a space.
    EXPECT_EQ(text.str(), "            1           300 \n         -0.5             4 \n");
}

TEST(MatrixStream, FalseSizesLeaveTheObjectEmptyAndTheStreamFailed) {
    using Sizes = std::vector<int32_t>;
    // Only three elements follow. Two negative sizes have a positive product, here exactly 3;
    // 65536 · 65536 wraps to 0 in 32 bits; and with no sizes stored, the elements themselves are
    // read as sizes. A check of the product alone would miss some of these.
    for (const Sizes& sizes : {Sizes{}, {2, 2}, {-1, -3}, {0, -1}, {65536, 65536}, {INT_MAX, 1}}) {
        std::istringstream stream(storedForm(sizes, {1, 2, 3}));
        Matrix<float> matrix(2, 2);
        core::readMatrix(stream, matrix);
        EXPECT_TRUE(stream.fail() && matrix.empty()) << testing::PrintToString(sizes);
    }
    for (const int32_t length : {4, -1, INT_MAX}) {
        std::istringstream stream(storedForm({length}, {1, 2, 3}));
        Vector<float> vector(2);
        core::readVector(stream, vector);
        EXPECT_TRUE(stream.fail() && vector.empty()) << length;
    }
}

}  // namespace
}  // namespace kelm
