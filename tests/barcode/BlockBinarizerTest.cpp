#include "barcode/BlockBinarizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include <gtest/gtest.h>

#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using Plane = Matrix<uint8_t>;

/// Patches of random brightness, whose contrast lies on either side of the minimum range or exactly on it.
Plane patchwork(int rows, int cols) {
    test::TestRandom random(static_cast<uint64_t>(rows * cols));
    const Plane base = random.byteMatrix(rows / 12 + 1, cols / 12 + 1);
    const Plane kind = random.byteMatrix(rows / 24 + 1, cols / 24 + 1);
    return test::planeOf(rows, cols, [&](int y, int x) {
        const int contrast = std::array{0, 23, 24, 25, 200}[kind(y / 24, x / 24) % 5];
        return std::min(base(y / 12, x / 12) + random.integer(0, contrast), 255);
    });
}

Plane meansOf(const Plane& source) {
    return test::planeOf(source.rows() / 8, source.cols() / 8,
                         [&](int r, int c) { return test::blockSum(source, 8 * r, 8 * c, 8, 8) / 64; });
}

std::pair<int, int> rangeOf(const Plane& source, int r, int c) {
    const Plane block(source.window(8 * r, 8 * c, 8, 8));
    const auto [low, high] = std::minmax_element(block.elements().begin(), block.elements().end());
    return {*low, *high};
}

int neighboursOf(const Plane& values, int r, int c) {
    return (values(r - 1, c) + 2 * values(r, c - 1) + values(r - 1, c - 1)) / 4;
}

Plane thresholded(const Plane& source, const Plane& values, int radius) {
    const int lastRow = values.rows() - 1;
    const int lastCol = values.cols() - 1;
    const Plane thresholds = test::planeOf(values.rows(), values.cols(), [&](int r, int c) {
        int sum = 0;
        for (int i = r - radius; i <= r + radius; ++i) {
            for (int j = c - radius; j <= c + radius; ++j) {
                sum += values(std::clamp(i, 0, lastRow), std::clamp(j, 0, lastCol));
            }
        }
        return sum / ((2 * radius + 1) * (2 * radius + 1));
    });
    return test::planeOf(source.rows(), source.cols(), [&](int y, int x) {
        return source(y, x) > thresholds(std::min(y / 8, lastRow), std::min(x / 8, lastCol)) ? 255 : 0;
    });
}

Plane plainBinarize(const Plane& source) {
    Plane values = meansOf(source);
    const int darkest = *std::min_element(values.elements().begin(), values.elements().end());
    const int shorterSide = std::min(values.rows(), values.cols());
    for (int r = 1; r < values.rows() && shorterSide >= 3; ++r) {
        for (int c = 1; c < values.cols(); ++c) {
            const auto [low, high] = rangeOf(source, r, c);
            if (high - low >= 24) continue;
            const int n = neighboursOf(values, r, c);
            values(r, c) = static_cast<uint8_t>(n > low ? n : (values(r, c) + darkest) / 2);
        }
    }
    return thresholded(source, values, shorterSide >= 5 ? 2 : 0);
}

Plane plainBinarizeLarge(const Plane& source, int radius) {
    Plane values = meansOf(source);
    for (int r = 0; r < values.rows(); ++r) {
        for (int c = 0; c < values.cols(); ++c) {
            const auto [low, high] = rangeOf(source, r, c);
            if (high - low > 24) continue;
            const int n = neighboursOf(values, r, c);
            values(r, c) = static_cast<uint8_t>(r > 0 && c > 0 && n >= low ? n : values(r, c) / 2);
        }
    }
    return thresholded(source, values, radius);
}

bool samePixels(const Plane& a, const Plane& b) {
    return a.hasShapeOf(b) && std::equal(a.elements().begin(), a.elements().end(), b.elements().begin());
}

bool isAllDark(const Plane& plane) {
    return samePixels(plane, Plane(plane.rows(), plane.cols()));
}

TEST(BlockBinarizer, MatchesAPlainReference) {
    const std::pair<int, int> shapes[] = {{8, 8},   {21, 21},  {16, 90},   {24, 24},  {39, 200},
                                          {40, 40}, {47, 111}, {131, 173}, {9, 2567}, {1927, 15}};
    for (const auto& [rows, cols] : shapes) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        const Plane source = patchwork(rows, cols);
        Plane result = test::flatPlane(rows, cols, 7);
        binarizeBlocks(source, meansOf(source), result, 24);
        EXPECT_TRUE(samePixels(result, plainBinarize(source)));

        for (const int radius : {0, 1, 7}) {
            result.fill(7);
            binarizeBlocksLarge(source, result, radius, 24);
            EXPECT_TRUE(samePixels(result, plainBinarizeLarge(source, radius))) << "radius " << radius;
        }
    }
}

TEST(BlockBinarizer, MakesAUniformImageDark) {
    const Plane source = test::flatPlane(48, 48, 100);
    Plane result = test::flatPlane(48, 48, 7);
    binarizeBlocks(source, meansOf(source), result, 24);
    EXPECT_TRUE(isAllDark(result));
}

TEST(BlockBinarizer, TakesAnyRadius) {
    const Plane stripes = test::planeOf(32, 32, [](int, int x) { return x % 2 * 255; });
    Plane result(32, 32);
    binarizeBlocksLarge(stripes, result, INT_MAX, 24);
    EXPECT_TRUE(samePixels(result, stripes));
}

TEST(BlockBinarizer, GivesADarkImageForUnusableInput) {
    const auto expectDark = [](int rows, int cols, auto binarize) {
        Plane result = test::flatPlane(rows, cols, 7);
        binarize(result);
        EXPECT_TRUE(isAllDark(result)) << rows << " x " << cols;
    };
    for (const auto& [rows, cols] : {std::pair{7, 64}, {64, 7}, {8, 2568}, {1928, 8}}) {
        const Plane source = patchwork(rows, cols);
        expectDark(rows, cols, [&](Plane& out) { binarizeBlocks(source, meansOf(source), out, 24); });
        expectDark(rows, cols, [&](Plane& out) { binarizeBlocksLarge(source, out, 2, 24); });
    }

    const Plane source = patchwork(40, 40);
    expectDark(40, 40, [&](Plane& out) { binarizeBlocks(source, Plane(5, 4), out, 24); });
    expectDark(40, 41, [&](Plane& out) { binarizeBlocks(source, meansOf(source), out, 24); });
    expectDark(40, 40, [&](Plane& out) { binarizeBlocksLarge(source, out, -1, 24); });
}

}  // namespace
}  // namespace kelm
