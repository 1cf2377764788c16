/*
 * Checks box reduction, bilinear resampling, padding and integral images against plain reference
 * versions written here for clarity, not speed. The references compute each element on its own or
 * pass by pass, mostly from blockSum, and the tests compare them with the output of core over many
 * sizes. Sizes are chosen to leave remainders, to be empty or to be odd, since these are the cases
 * that block-wise loops get wrong. Where the rounding is known, results must match exactly;
 * elsewhere a tolerance is derived from the fixed-point step.
 */
#include "image/filters/Resample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include <gmock/gmock.h>

#include "image/filters/BoxReduce.h"
#include "image/filters/Integral.h"
#include "image/filters/PlaneOperations.h"
#include "support/Matchers.h"
#include "support/Planes.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using namespace test;
using testing::ElementsAre;
using Plane = Matrix<uint8_t>;
using Table = Matrix<uint32_t>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Blocks have a side of 2^k, and the shifts drop rows and columns that do not fill a whole block.
// The integer division truncates, so a block sum of 11 with k = 1 gives 2.
Plane blockMeans(const Plane& source, int k) {
    const int side = 1 << k;
    return planeOf(source.rows() >> k, source.cols() >> k,
                   [&](int y, int x) { return blockSum(source, y * side, x * side, side, side) / (side * side); });
}

// Size is width first while planes take rows first. The fill of 77 exposes pixels that the
// resampler did not write.
Plane resampled(const Plane& source, Size size) {
    Plane result = flatPlane(size.height, size.width, 77);
    core::resampleU8(source, result.elements(), size);
    return result;
}

/// Exactly the bytes of an NV21 image, so that the address sanitizer sees any access past them.
std::vector<uint8_t> flatNV21(Size size, uint8_t y, uint8_t v, uint8_t u) {
    std::vector<uint8_t> bytes(size.width * size.height, y);
    for (int i = 0; i < (size.width / 2) * (size.height / 2); ++i) bytes.insert(bytes.end(), {v, u});
    // Growing by insert can leave spare capacity, in which an access just past the end would go
    // unnoticed.
    bytes.shrink_to_fit();
    return bytes;
}

TEST(BoxReduce, TakesTruncatedBlockMeansAtEveryWidth) {
    TestRandom random;
    // The widths lie at and around multiples of 16, so both full runs and leftovers occur. Those
    // below 2^k give a result without columns.
    for (const int cols : {0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 47, 64, 67, 130}) {
        const Plane source = random.byteMatrix(19, cols);
        for (int k = 0; k <= 4; ++k) {
            Plane reduced(19 >> k, cols >> k);
            core::boxReduce(source, reduced.elements(), k);
            EXPECT_THAT(reduced, HasElementsOf(blockMeans(source, k))) << cols << " columns, k = " << k;
        }
    }
}

TEST(BoxReduce, HalvesIntoAViewOnlyIfItFits) {
    const Plane source({{1, 2, 9}, {3, 5, 9}});
    uint8_t memory[2] = {};

    // Half of 2 x 3 is 1 x 1, so a view of two elements does not fit. The matrix then gets storage
    // of its own, and the viewed memory stays at 0.
    Plane misfit = Plane::view(memory, 1, 2);
    core::halveMatrix(source, misfit);
    EXPECT_THAT(misfit.elements(), HasElementsOf(std::vector{2}));
    EXPECT_THAT(memory, ElementsAre(0, 0));

    // With the right size the result goes through the view: (1 + 2 + 3 + 5) / 4 = 2, and the third
    // column is dropped.
    Plane fit = Plane::view(memory, 1, 1);
    core::halveMatrix(source, fit);
    EXPECT_THAT(memory, ElementsAre(2, 0));
}

TEST(BoxReduce, UpsamplingRepeatsEachPixel) {
    const Plane source = TestRandom().byteMatrix(3, 37);
    Plane doubled;
    core::upsample2x(source, doubled);
    EXPECT_THAT(doubled, HasElementsOf(planeOf(6, 74, [&](int y, int x) { return source(y / 2, x / 2); })));
}

TEST(Resample, CopiesAtEqualSizeAndAveragesAtHalf) {
    const Plane source = TestRandom().byteMatrix(14, 38);
    EXPECT_THAT(resampled(source, {38, 14}), HasElementsOf(source));
    EXPECT_THAT(resampled(source, {19, 7}), HasElementsOf(blockMeans(source, 1)));
    // Interpolation weights that did not add up to exactly one would darken this white plane.
    EXPECT_THAT(resampled(flatPlane(9, 9, 255), {7, 5}), HasElementsOf(flatPlane(5, 7, 255)));
    // An empty source has no pixel to read, so the output keeps its fill.
    EXPECT_THAT(resampled(Plane(), {2, 2}), HasElementsOf(flatPlane(2, 2, 77)));
}

TEST(Resample, ReadsARampAtPixelCentresClampedToTheSource) {
    // Each pixel holds its own coordinate, so the output shows directly from which position it was
    // read.
    const Plane across = planeOf(2, 256, [](int, int x) { return x; });
    const Plane down = planeOf(256, 2, [](int y, int) { return y; });
    for (const int length : {1, 100, 171, 255, 300, 700}) {
        // Output pixel i has its centre at i + 0.5, which is scaled to the source and moved back
        // by half a pixel. A length of 1 reads at 127.5, and enlarging gives positions below 0 or
        // above 255 at the ends, hence the clamp.
        const auto expected = planeOf<double>(
            1, length, [&](int, int i) { return std::clamp((i + 0.5) * 256 / length - 0.5, 0.0, 255.0); });
        // The step is cut by less than 1/4096 pixel, and over length steps the losses add up to
        // less than length / 4096.
        const double tolerance = 1 + length / 4096.0;  // The truncation of the result, and of each step.
        EXPECT_THAT(resampled(across, {length, 1}), IsNear(expected, tolerance));
        EXPECT_THAT(resampled(down, {1, length}), IsNear(expected.transposed(), tolerance));
    }
}

/// The positions of the 12-bit fixed-point resampler between two sizes: the first one and the step.
struct FixedPointWalk {
    // One pixel is 4096 units. From 37 to 10 columns the step is 151552 / 10, truncated to 15155.
    // The shift is done in 64 bits, as an int would overflow from a width of 524288.
    FixedPointWalk(Size from, Size to)
        : sx((int64_t{from.width} << 12) / to.width), sy((int64_t{from.height} << 12) / to.height) {}
    int64_t sx, sy;
};

/// One output byte of the resampler, from its formula, for a reduction. The plane has `side` samples of `channels`
/// bytes, and neighbours beyond it are taken from its last column or row.
int resampledByte(const uint8_t* plane, Size side, int channels, FixedPointWalk walk, int channel, int i, int j) {
    // Half of the step less one pixel puts the first sample at the centre of its output pixel:
    // (15155 - 4096) >> 1 = 5529, or 1.35 pixels. In a reduction the step is at least 4096, so
    // positions are not negative and at needs no lower clamp.
    const int64_t x = ((walk.sx - 4096) >> 1) + i * walk.sx;
    const int64_t y = ((walk.sy - 4096) >> 1) + j * walk.sy;
    const auto at = [&](int64_t column, int64_t row) -> int64_t {
        column = std::min<int64_t>(column, side.width - 1);
        row = std::min<int64_t>(row, side.height - 1);
        return plane[(row * side.width + column) * channels + channel];
    };
    // The low 12 bits are the weight of the next neighbour and the rest is the pixel index.
    const int64_t fx = x & 4095, fy = y & 4095, xi = x >> 12, yi = y >> 12;
    const int64_t top = at(xi, yi) * (4096 - fx) + at(xi + 1, yi) * fx;
    const int64_t bottom = at(xi, yi + 1) * (4096 - fx) + at(xi + 1, yi + 1) * fx;
    // The weights of each direction add up to 4096, so those of all four pixels add up to 2^24,
    // which the shift removes.
    return static_cast<int>((top * (4096 - fy) + bottom * fy) >> 24);
}

TEST(Resample, ReductionsFollowTheFixedPointFormula) {
    TestRandom random;
    // Odd sizes make the chroma planes round down, and an output of one row, as in the fifth case,
    // has no chroma at all.
    const std::pair<Size, Size> cases[] = {{{37, 23}, {10, 7}}, {{16, 9}, {15, 8}},  {{50, 50}, {3, 49}},
                                           {{9, 31}, {4, 4}},   {{255, 2}, {97, 1}}, {{64, 48}, {22, 17}}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(testing::Message() << from.width << " x " << from.height << " to " << to.width << " x "
                                        << to.height);
        const Size pairs(from.width / 2, from.height / 2);
        const std::vector<uint8_t> source = random.bytes(from.width * from.height + 2 * pairs.width * pairs.height);
        const FixedPointWalk walk(from, to);
        std::vector<uint8_t> expected;
        for (int j = 0; j < to.height; ++j) {
            for (int i = 0; i < to.width; ++i) expected.push_back(resampledByte(source.data(), from, 1, walk, 0, i, j));
        }
        std::vector<uint8_t> luminance(expected.size());
        // The luminance is checked alone first, because expected grows by the chroma afterwards
        // and then describes a whole NV21 image.
        core::resampleU8(MatrixView(source.data(), from.height, from.width), luminance, to);
        EXPECT_EQ(luminance, expected);

        // The chroma pairs take the positions of the luminance, counted in pairs and rows of pairs.
        for (int j = 0; j < to.height / 2; ++j) {
            for (int i = 0; i < to.width / 2; ++i) {
                for (int channel = 0; channel < 2; ++channel) {
                    expected.push_back(resampledByte(&source[from.width * from.height], pairs, 2, walk, channel, i, j));
                }
            }
        }
        std::vector<uint8_t> nv21(expected.size());
        core::resampleNV21(source, from, nv21, to);
        EXPECT_EQ(nv21, expected);
    }
}

TEST(Resample, BothHalvingsOfNV21AverageEachChannel) {
    const Size size(12, 8);
    const std::vector<uint8_t> source = TestRandom().bytes(12 * 8 * 3 / 2);
    std::vector<uint8_t> boxed(6 * 4 * 3 / 2);
    std::vector<uint8_t> interpolated(boxed.size());
    core::boxReduceNV21(source, size, boxed, 1);
    // At exactly half size the step is 8192 and the first position 2048, half a pixel. All four
    // weights are equal, so interpolation has to give the truncated mean of the box filter.
    core::resampleNV21(source, size, interpolated, {6, 4});

    EXPECT_EQ(interpolated, boxed);
    for (int channel = 0; channel < 2; ++channel) {
        // The view picks one channel out of the interleaved pairs: 4 rows of 6 samples, 12 bytes
        // from row to row and 2 from sample to sample.
        const Plane chroma(MatrixView(&source[12 * 8 + channel], 4, 6, 12, 2));
        EXPECT_THAT(MatrixView(&boxed[6 * 4 + channel], 2, 3, 6, 2), HasElementsOf(blockMeans(chroma, 1)));
    }
}

TEST(Resample, NV21OfAnySizeKeepsToItsPlanes) {
    const Size sizes[] = {{1, 1}, {1, 6}, {2, 2}, {3, 5}, {7, 4}, {10, 10}, {13, 9}};
    for (const Size from : sizes) {
        const std::vector<uint8_t> source = flatNV21(from, 50, 10, 200);
        for (const Size to : sizes) {
            std::vector<uint8_t> result = flatNV21(to, 0, 0, 0);
            core::resampleNV21(source, from, result, to);
            // A source one pixel wide has no chroma pair to read, and the result gets the neutral
            // 128 in both channels. The three distinct values reveal any mixing of the planes.
            EXPECT_EQ(result, from.width > 1 ? flatNV21(to, 50, 10, 200) : flatNV21(to, 50, 128, 128));
        }
        for (const int k : {1, 2}) {
            // A width of 1 becomes 0 here, so the output is empty and the neutral chroma does not
            // arise.
            const Size to(from.width >> k, from.height >> k);
            std::vector<uint8_t> result = flatNV21(to, 0, 0, 0);
            core::boxReduceNV21(source, from, result, k);
            EXPECT_EQ(result, flatNV21(to, 50, 10, 200));
        }
    }
}

TEST(Resample, ResizesColourPixelsAndMakesThemOpaque) {
    const std::vector<uint8_t> row = {0, 100, 8, 1, 40, 200, 1, 2};
    // The mean of 8 and 1 is 4.5 and is truncated to 4. The fourth bytes, 1 and 2, are ignored and
    // replaced by 255.
    EXPECT_THAT(core::resizeBilinear(row, {2, 1}, {1, 1}), ElementsAre(20, 150, 4, 255));
    // The four rows are read at -0.25, 0.25, 0.75 and 1.25. The outer two are clamped to the
    // source rows, and the second gives 0.75 · 8 + 0.25 · 1 = 6.25, truncated to 6.
    EXPECT_THAT(core::resizeBilinear(row, {1, 2}, {1, 4}),
                ElementsAre(0, 100, 8, 255, 10, 125, 6, 255, 30, 175, 2, 255, 40, 200, 1, 255));
    EXPECT_TRUE(core::resizeBilinear(row, {2, 1}, {0, 1}).empty());
}

TEST(Resample, SamplesWhiteOutsideThePlane) {
    const Plane plane({{0, 100}, {41, 100}});
    const struct {
        float x, y;
        int expected;
    } cases[] = {{1, 1, 100},  {0.5f, 0, 50}, {0, 0.5f, 21},  {0.25f, 0.5f, 40}, {-0.5f, 0, 128},     {1, 1.5f, 178},
                 {-1, 0, 255}, {0, 2, 255},   {kNaN, 0, 255}, {0, 3e30f, 255},   {-kInfinity, 0, 255}};
    for (const auto [x, y, expected] : cases) {
        EXPECT_EQ(core::sampleBilinearU8(plane, x, y), expected) << x << ", " << y;
        // Swapping the coordinates on the transposed plane must reach the same pixels, which
        // checks that the steps of a view are respected.
        EXPECT_EQ(core::sampleBilinearU8(plane.transposed(), y, x), expected) << x << ", " << y;
    }
}

TEST(PlaneOperations, PadsCentrallyAndCutsOutAgain) {
    const Plane source({{7, 9}});
    Plane padded = flatPlane(4, 5, 1);
    // A size of 1 x 20 has the right number of elements but is narrower than the source, so the
    // element count alone is not enough to accept it.
    EXPECT_FALSE(core::padCentredChecked(source, padded.elements(), {1, 20}));
    EXPECT_THAT(padded, HasElementsOf(flatPlane(4, 5, 1)));

    ASSERT_TRUE(core::padCentredChecked(source, padded.elements(), {5, 4}));
    // The spare three columns split into one on the left and two on the right, and the spare three
    // rows likewise into one above and two below.
    EXPECT_THAT(padded, HasElementsOf(Plane({{0, 0, 0, 0, 0}, {0, 7, 9, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})));

    std::vector<uint8_t> region(6);
    // The size is width first and the origin x first: columns 1 to 3 of rows 0 and 1.
    core::copyRegion(padded, region, {3, 2}, {1, 0});
    EXPECT_THAT(region, ElementsAre(0, 0, 0, 7, 9, 0));
}

TEST(Integral, BorderClampsSumsToTheImage) {
    const Plane source = TestRandom().byteMatrix(5, 9);
    for (const int border : {-1, 0, 2}) {
        // A border of -1 means no zero row or column, so element (y, x) already includes its own
        // pixel. Otherwise the table has one leading zero row and column besides the border on
        // each side.
        const int extra = border < 0 ? 0 : 2 * border + 1;
        Table table = flatPlane<uint32_t>(5 + extra, 9 + extra, 12345);
        core::integralWithBorder(source, table, border);
        EXPECT_THAT(table, HasElementsOf(planeOf<uint32_t>(5 + extra, 9 + extra, [&](int y, int x) {
                        return blockSum(source, 0, 0, y - border, x - border);
                    })));
        if (border < 0) continue;
        EXPECT_THAT(core::integralImageU32(planeOf<uint32_t>(5, 9, source), border), HasElementsOf(table));
    }
}

TEST(Integral, SignExtendsSignedPixelsAndLeavesTheMargin) {
    std::vector<int32_t> table(9, 99);
    // Only the sums are written. The first row and column, which a reader of the table expects to
    // be 0, are left to the caller.
    core::integralImage(Matrix<int8_t>({{1, -2}, {-3, -4}}), table, 0);
    EXPECT_THAT(table, ElementsAre(99, 99, 99, 99, 1, -1, 99, -2, -8));

    std::vector<uint32_t> wrapped(2);
    core::integralImage(Matrix<int8_t>({{1, -2}}), wrapped, -1);
    // In an unsigned table the sum of -1 wraps modulo 2^32, so differences of entries still come
    // out right.
    EXPECT_THAT(wrapped, ElementsAre(1, UINT32_MAX));
    core::integralImage(Plane({{1, 254}}), table, -1);
    // Read as a signed byte, 254 would be -2 and the sum -1, so unsigned pixels must not be
    // sign-extended.
    EXPECT_EQ(table[1], 255);
}

TEST(Integral, GivesTheSumsOfBoxes) {
    const Plane source = TestRandom().byteMatrix(8, 11);
    Table table;
    core::integralWithBorder(source, table, 0);
    // A box 3 wide and 2 high fits at 8 - 2 + 1 = 7 rows and 11 - 3 + 1 = 9 columns.
    Table sums(7, 9);
    core::boxSums(table, {3, 2}, sums);
    EXPECT_THAT(sums, HasElementsOf(planeOf<int>(7, 9, [&](int y, int x) { return blockSum(source, y, x, 2, 3); })));
}

TEST(Integral, SlantedColumnsFollowTheAngle) {
    const Plane source = TestRandom().byteMatrix(6, 7);
    Table upright;
    Table slanted;
    core::integralWithBorder(source, upright, 0);
    ASSERT_TRUE(core::slantedIntegral(source, slanted, 0));
    EXPECT_THAT(slanted, HasElementsOf(upright));

    // Slopes of a little over 1: the columns move by one pixel in each row.
    const Plane small({{1, 2, 4}, {10, 20, 40}});
    ASSERT_TRUE(core::slantedIntegral(small, slanted, 0.8f));
    // The line has the offsets 1, 0 and -1. In the last row, 10 adds the 3 from one column further
    // right in the row above and gives 13, and 30 adds 7 to give 37.
    EXPECT_THAT(slanted, HasElementsOf(Table({{0, 0, 0, 0}, {1, 3, 7, 7}, {13, 37, 77, 77}})));
    ASSERT_TRUE(core::slantedIntegral(small, slanted, -0.8f));
    EXPECT_THAT(slanted, HasElementsOf(Table({{0, 0, 0, 0}, {0, 0, 1, 3}, {0, 0, 10, 31}})));

    // Two pixels in each row, either way, and a single step between the second row and the third.
    const Plane taller({{1, 2, 4, 8}, {10, 20, 40, 80}, {100, 200, 0, 50}});
    for (const auto& [angle, lastRow] : {std::pair<float, std::vector<uint32_t>>{1.2f, {465, 465, 515, 515, 515}},
                                         {-1.2f, {0, 0, 0, 100, 300}},
                                         {0.5f, {11, 133, 377, 465, 515}}}) {
        ASSERT_TRUE(core::slantedIntegral(taller, slanted, angle));
        EXPECT_EQ(std::vector(slanted.row(3), slanted.row(4)), lastRow) << angle;
    }
}

/// The slanted table from its definition: a digital line gives each row's column offset, a row pass lays the row's
/// running sums out from its offset, and a column pass adds the row above along the line. Nothing for a line that
/// moves by more than the width between two rows.
std::optional<Table> slantedTableOf(const Plane& source, float angle) {
    const int h = source.rows(), w = source.cols();
    const float t = std::tan(angle);
    // The line passes through offset 0 at row h / 2, so a is its offset at the top and z the one
    // at the bottom. Both are truncated toward zero.
    const auto a = static_cast<int64_t>(std::trunc(static_cast<float>(h / 2) * t));
    const auto z = static_cast<int64_t>(std::trunc(static_cast<float>(h / 2 - h) * t));
    std::vector<int64_t> o(h + 1);
    const int64_t dx = std::abs(z - a), dy = h, sx = z > a ? 1 : -1;
    // This is Bresenham's line from (a, 0) to (z, h). For h = 2, a = 1 and z = -1 it visits 1, 0
    // and -1.
    int64_t err = dx - dy, x = a, y = 0;
    while (true) {
        // A flat line visits several columns in one row, and the last of them is the one that
        // stays.
        o[y] = x;
        if (x == z && y == h) break;
        // Both tests need the error from before this step, so it is saved before either of them
        // changes err.
        const int64_t e2 = 2 * err;
        if (e2 > -dy) err -= dy, x += sx;
        if (e2 < dx) err += dx, y += 1;
    }
    o[h] = z;
    for (int r = 0; r < h; ++r) {
        // The bound also protects the row pass below: c starts at 1 - w or later, so fewer than w
        // pixels are skipped there.
        if (std::abs(o[r + 1] - o[r]) > w) return std::nullopt;
    }

    Table table = flatPlane<uint32_t>(h + 1, w + 1, 0);
    for (int r = 0; r < h; ++r) {
        int64_t c = o[r + 1] - o[r] + 1;
        int k = 0;
        uint32_t sum = 0;
        // Pixels left of the table have no column of their own but still count in the sums to
        // their right.
        for (; c < 0; ++c) sum += source(r, k++);
        for (; k < w && c <= w; ++c) table(r + 1, c) = sum += source(r, k++);
        // Once the pixels run out, the columns that remain hold the total of the row. Columns
        // before the first pixel keep their 0.
        for (const uint32_t total = blockSum(source, r, 0, 1, w); c <= w; ++c) table(r + 1, c) = total;
    }
    // Rows are completed from top to bottom, since each adds the finished row above it.
    for (int r = 1; r <= h; ++r) {
        const int64_t e = o[r - 1] - o[r];
        // Starting at -e keeps c + e from going below 0. Past the right edge the last column is
        // used, since it already holds everything to its left.
        for (int64_t c = std::max<int64_t>(0, -e); c <= w; ++c)
            table(r, c) += table(r - 1, std::min(c + e, int64_t{w}));
    }
    return table;
}

TEST(Integral, SlantedColumnsFollowTheirDigitalLine) {
    TestRandom random;
    for (int h = 1; h <= 9; ++h) {
        for (int w = 1; w <= 8; ++w) {
            const Plane source = random.byteMatrix(h, w);
            // The step of 1/16 is exact in binary, so the loop reaches 1.5 without drift and
            // includes both ends.
            for (float angle = -1.5f; angle <= 1.5f; angle += 0.0625f) {
                SCOPED_TRACE(testing::Message() << h << " x " << w << " at " << angle);
                const std::optional<Table> expected = slantedTableOf(source, angle);
                Table table;
                // Refusals have to agree too, so the steep angles on narrow planes test the limit
                // on the shift from both sides.
                ASSERT_EQ(core::slantedIntegral(source, table, angle), expected.has_value());
                if (expected) {
                    EXPECT_THAT(table, HasElementsOf(*expected));
                }
            }
        }
    }
}

TEST(Integral, RefusesAnglesThatOutrunTheWidth) {
    const Plane source = flatPlane(6, 7, 1);
    Table table;
    // At 1.5 the tangent is about 14, twice the width of 7, while at 1.3 it is about 3.6 and the
    // line moves by few enough columns in each row. NaN and infinity have no usable tangent and
    // must be refused before they become an integer offset.
    for (const float angle : {kNaN, kInfinity, std::numbers::pi_v<float> / 2, 1.5f, -1.5f}) {
        EXPECT_FALSE(core::slantedIntegral(source, table, angle)) << angle;
        EXPECT_TRUE(table.empty());
    }
    for (const float angle : {1.3f, -1.3f}) EXPECT_TRUE(core::slantedIntegral(source, table, angle));
}

}  // namespace
}  // namespace kelm
