/*
 * Checks both binarizers against slow references built from plain loops, then against images whose
 * result is known beforehand. meansOf() derives from each source the 2 × 2 and 8 × 8 means that
 * binarizeBlocks() takes, and samePixels() or isAllDark() judges the outcome. The references first
 * settle one value per block in raster order, and thresholded() then turns these into pixels.
 * Several result planes start out filled with 7, neither dark nor light, so that a pixel left
 * unwritten shows.
 */
#include "barcode/BlockBinarizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using Plane = Matrix<uint8_t>;

/// Patches of random brightness, whose contrast lies on either side of the minimum range or exactly on it. In some the
/// pixels vary singly, in others by squares of 2 × 2.
Plane patchwork(int rows, int cols) {
    test::TestRandom random(static_cast<uint64_t>(rows * cols));
    const Plane base = random.byteMatrix(rows / 12 + 1, cols / 12 + 1);
    const Plane kind = random.byteMatrix(rows / 24 + 1, cols / 24 + 1);
    const Plane squares = random.byteMatrix(rows / 2 + 1, cols / 2 + 1);
    return test::planeOf(rows, cols, [&](int y, int x) {
        const int patch = kind(y / 24, x / 24);
        const int contrast = std::array{0, 23, 24, 25, 200}[patch % 5];
        // Squares of one value keep their contrast in the 2 × 2 means, where single pixels largely
        // average out. For patch 7, 7 % 5 = 2 selects contrast 24, and the odd number takes the
        // squares % 25, so offsets run from 0 to 24.
        const int offset = patch % 2 == 0 ? random.integer(0, contrast) : squares(y / 2, x / 2) % (contrast + 1);
        return std::min(base(y / 12, x / 12) + offset, 255);
    });
}

/// The means of its squares of `side` × `side`, as the levels of its pyramid hold them.
Plane meansOf(const Plane& source, int side = 8) {
    // Rows and columns that do not fill a square drop out: 21 pixels give 2 blocks of 8.
    return test::planeOf(source.rows() / side, source.cols() / side, [&](int r, int c) {
        return test::blockSum(source, side * r, side * c, side, side) / (side * side);
    });
}

/// The least and the greatest element of a block of `side` × `side`.
std::pair<int, int> rangeOf(const Plane& source, int r, int c, int side = 8) {
    const Plane block(source.window(side * r, side * c, side, side));
    const auto [low, high] = std::minmax_element(block.elements().begin(), block.elements().end());
    return {*low, *high};
}

void binarize(const Plane& source, Plane& destination) {
    binarizeBlocks(source, meansOf(source, 2), meansOf(source), destination, 24);
}

// Relies on the callers' raster order, by which these three blocks are already settled. The left
// one counts twice: 100 above, 120 left and 80 diagonally give 420 / 4 = 105.
int neighboursOf(const Plane& values, int r, int c) {
    return (values(r - 1, c) + 2 * values(r, c - 1) + values(r - 1, c - 1)) / 4;
}

// A block's threshold is the mean over the blocks within `radius`, with edge blocks repeated
// beyond the edge. Pixels past the last whole block use that block's threshold, and a pixel equal
// to its threshold turns dark.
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
    const Plane pairs = meansOf(source, 2);
    Plane values = meansOf(source);
    // Must be taken before the loop lowers or replaces any mean.
    const int darkest = *std::min_element(values.elements().begin(), values.elements().end());
    const int shorterSide = std::min(values.rows(), values.cols());
    for (int r = 1; r < values.rows() && shorterSide >= 3; ++r) {
        for (int c = 1; c < values.cols(); ++c) {
            const auto [pairLow, pairHigh] = rangeOf(pairs, r, c, 4);
            if (pairHigh - pairLow >= 24) continue;
            const int n = neighboursOf(values, r, c);
            // If the neighbours are brighter than the block's brightest pixel, their value keeps
            // the whole block dark. Otherwise the threshold moves towards the darkest mean, which
            // leaves paper light: 200 with a darkest mean of 40 gives 120.
            values(r, c) = static_cast<uint8_t>(n > rangeOf(source, r, c).second ? n : (values(r, c) + darkest) / 2);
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
            // Here the neighbours need only reach the darkest pixel. With pixels from 90 to 100
            // and n = 95 the block takes 95, which plainBinarize() would refuse. A range of
            // exactly 24 also counts as flat here, but not there.
            values(r, c) = static_cast<uint8_t>(r > 0 && c > 0 && n >= low ? n : values(r, c) / 2);
        }
    }
    return thresholded(source, values, radius);
}

// The shapes must be compared first, since std::equal reads as many elements of b as a has.
bool samePixels(const Plane& a, const Plane& b) {
    return a.hasShapeOf(b) && std::equal(a.elements().begin(), a.elements().end(), b.elements().begin());
}

bool isAllDark(const Plane& plane) {
    return samePixels(plane, Plane(plane.rows(), plane.cols()));
}

TEST(BlockBinarizer, MatchesAPlainReference) {
    // The square shapes have 1, 2, 3 and 5 blocks a side, around the limits of 3 and 5 in
    // plainBinarize(). The longest ones have 320 columns or 240 rows of blocks, and one more pixel
    // would add another.
    const std::pair<int, int> shapes[] = {{8, 8},   {21, 21},  {16, 90},   {24, 24},  {39, 200},
                                          {40, 40}, {47, 111}, {131, 173}, {9, 2567}, {1927, 15}};
    for (const auto& [rows, cols] : shapes) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        const Plane source = patchwork(rows, cols);
        Plane result = test::flatPlane(rows, cols, 7);
        binarize(source, result);
        EXPECT_TRUE(samePixels(result, plainBinarize(source)));

        for (const int radius : {0, 1, 7}) {
            result.fill(7);
            binarizeBlocksLarge(source, result, radius, 24);
            EXPECT_TRUE(samePixels(result, plainBinarizeLarge(source, radius))) << "radius " << radius;
        }
    }
}

TEST(BlockBinarizer, MakesAUniformImageDark) {
    // Each mean equals the darkest one, so the values stay at (100 + 100) / 2 = 100, which no
    // pixel exceeds.
    const Plane source = test::flatPlane(48, 48, 100);
    Plane result = test::flatPlane(48, 48, 7);
    binarize(source, result);
    EXPECT_TRUE(isAllDark(result));
}

TEST(BlockBinarizer, KeepsFlatAreasWholeUnderSensorNoise) {
    // Ink on paper, as a camera shows a label: each pixel with noise of the given deviation in grey levels. The ink
    // square is so large that its middle sees no paper, and the paper reaches the image's first rows and columns.
    constexpr int kSide = 160;
    constexpr int kInkFrom = 48;
    constexpr int kInkTo = 112;
    // Blocks on an edge between ink and paper may go either way, and their neighbours' thresholds with them. The first
    // row and column of blocks keep their means, so that noise speckles them.
    constexpr int kMargin = 16;
    constexpr int kFirstBlock = 8;
    const auto isInk = [](int y, int x) { return y >= kInkFrom && y < kInkTo && x >= kInkFrom && x < kInkTo; };
    const auto isJudged = [](int y, int x) {
        const auto nearEdge = [](int v) { return std::abs(v - kInkFrom) < kMargin || std::abs(v - kInkTo) < kMargin; };
        const auto within = [](int v) { return v > kInkFrom - kMargin && v < kInkTo + kMargin; };
        // Paper that is merely level with an edge, but far from the square, is still judged. Of
        // the ink, 64 to 96 remains in both directions.
        const bool nearInk = (nearEdge(y) && within(x)) || (nearEdge(x) && within(y));
        return !nearInk && y >= kFirstBlock && x >= kFirstBlock;
    };

    // Without noise, paper blocks past the first row and column settle at (200 + 40) / 2 = 120,
    // and ink blocks take over that 120 from their neighbours.
    for (const float noise : {0.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(testing::Message() << "noise " << noise);
        test::TestRandom random(7);
        const Plane source = test::planeOf(kSide, kSide, [&](int y, int x) {
            return std::clamp(std::lround(random.normal(isInk(y, x) ? 40.0f : 200.0f, noise)), 0l, 255l);
        });
        Plane result(kSide, kSide);
        binarize(source, result);

        int wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) wrong += isJudged(y, x) && result(y, x) != (isInk(y, x) ? 0 : 255);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(BlockBinarizer, TakesAnyRadius) {
    // Half of each block is 0 and half 255, so every mean is 127 and averaging changes nothing.
    // The reference cannot serve here, as its 2 * radius + 1 would overflow.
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
    // One side holds no whole block, or the grid has 321 columns or 241 rows, one more than the
    // largest above.
    for (const auto& [rows, cols] : {std::pair{7, 64}, {64, 7}, {8, 2568}, {1928, 8}}) {
        const Plane source = patchwork(rows, cols);
        expectDark(rows, cols, [&](Plane& out) { binarize(source, out); });
        expectDark(rows, cols, [&](Plane& out) { binarizeBlocksLarge(source, out, 2, 24); });
    }

    const Plane source = patchwork(40, 40);
    // A 40 × 40 source needs means of 20 × 20 and 5 × 5, so this call and the next each pass one
    // level a column short.
    expectDark(40, 40, [&](Plane& out) { binarizeBlocks(source, meansOf(source, 2), Plane(5, 4), out, 24); });
    expectDark(40, 40, [&](Plane& out) { binarizeBlocks(source, Plane(20, 19), meansOf(source), out, 24); });
    expectDark(40, 41, [&](Plane& out) { binarize(source, out); });
    expectDark(40, 40, [&](Plane& out) { binarizeBlocksLarge(source, out, -1, 24); });
}

}  // namespace
}  // namespace kelm
