/*
 * Checks the histograms of integers and of bytes against counts worked out by hand and against
 * plain loops over random samples and pixels. Several tests change one histogram step by step, so
 * each expectation depends on the statements before it. The shift tests set bin counts directly,
 * and the image test keeps one histogram for all its windows, so a fill must replace earlier
 * counts.
 */
#include "math/Histogram.h"

#include <algorithm>
#include <climits>

#include <gmock/gmock.h>

#include "support/TestRandom.h"

namespace kelm {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Values = std::vector<int32_t>;

Histogram withCounts(int32_t min, int32_t max, const std::vector<uint32_t>& counts) {
    Histogram histogram(min, max, static_cast<int>(counts.size()));
    for (int bin = 0; bin < histogram.bins(); ++bin) histogram.addToBin(bin, counts[bin]);
    return histogram;
}

TEST(Histogram, BinsValuesOfItsRangeAndIgnoresOthers) {
    // Each bin is 4 wide: -6 and -3 fall into bin 0, -2 into bin 1 and 5 into bin 2. The variance
    // is that of the counts 2, 1, 1 about 4/3, divided by bins - 1: (6/9) / 2 = 1/3.
    Histogram histogram(-6, 6, 3, Values{-6, -3, -2, 5});
    EXPECT_THAT(histogram.cumulative(), ElementsAre(0, 2, 3, 4));
    EXPECT_FLOAT_EQ(histogram.variance(), 1.0f / 3);
    // The range excludes its upper end; add returns the total, here unchanged.
    EXPECT_EQ(histogram.add(6), 4u);
    EXPECT_EQ(histogram.add(-7), 4u);
    EXPECT_EQ(histogram.add(1), 5u);
    histogram.addToBin(3, 10);
    histogram.addToBin(2, 4);
    EXPECT_THAT(histogram.cumulative(), ElementsAre(0, 2, 4, 9));
    EXPECT_EQ(histogram.meanBinCount(), 3);
    EXPECT_EQ(histogram.variance(), 3);

    // fill drops the old counts and stops at the first value outside, so the last 0 is not
    // counted.
    EXPECT_FALSE(histogram.fill(Values{0, 6, 0}));
    EXPECT_THAT(histogram.counts(), ElementsAre(0, 1, 0));
}

TEST(Histogram, SurvivesExtremeRangesAndBinCounts) {
    Histogram wide(INT_MIN, INT_MAX, 5000, Values{INT_MAX - 1});
    EXPECT_EQ(wide.counts().size(), 1024u);
    EXPECT_EQ(wide.counts().back(), 1u);
    EXPECT_EQ(wide.binStdDev(), 0);
    wide.addToBin(1023, 1u << 30);
    EXPECT_FLOAT_EQ(wide.meanBin(), 1023);

    wide = Histogram(3, 3, 0);
    EXPECT_EQ(wide.bins(), 1);
    EXPECT_EQ(wide.add(3), 0u);
    EXPECT_EQ(wide.variance(), 0);
    EXPECT_EQ(wide.meanBin(), 0);
}

TEST(Histogram, QuantilesAndMomentsAgreeWithTheSortedSamples) {
    test::TestRandom random;
    Values samples(400);
    for (int32_t& sample : samples) sample = random.integer(0, 99);
    // Occupies the top bin, so that the answers for the fraction 1 do not depend on the draw.
    samples[0] = 99;
    const Histogram histogram(0, 100, 100, samples);
    std::sort(samples.begin(), samples.end());

    // These fractions are exact in binary, so 400 times each gives back the rank. The answer is
    // the upper end of the bin that holds the sample of that rank.
    for (const int rank : {25, 100, 200, 375}) EXPECT_EQ(histogram.quantile(rank / 400.0f), samples[rank - 1] + 1);
    EXPECT_EQ(histogram.medianBin(), samples[199] + 1);
    for (const float fraction : {0.001f, 0.0f, -1.0f, NAN}) EXPECT_EQ(histogram.quantile(fraction), 0);
    EXPECT_EQ(histogram.quantile(1), 99);
    EXPECT_EQ(histogram.percentileBin(1), 100);
    EXPECT_EQ(histogram.percentileBin(1e30f), 100);

    double mean = 0;
    double variance = 0;
    for (const int32_t sample : samples) mean += sample / 400.0;
    for (const int32_t sample : samples) variance += (sample - mean) * (sample - mean) / 399;
    EXPECT_NEAR(histogram.meanBin(), mean, 1e-4);
    EXPECT_NEAR(histogram.binStdDev(), std::sqrt(variance), 1e-4);
}

TEST(Histogram, FindsTheCircularShiftInUnitsOfTheValues) {
    // Counts whose products do not fit 32 bits.
    const Histogram peak = withCounts(0, 60, {0, 100'000, 0, 0, 0, 0});
    const Histogram before = withCounts(0, 60, {300'000, 0, 0, 0, 0, 0});
    const Histogram leaning = withCounts(0, 60, {100'000, 300'000, 0, 0, 0, 0});
    EXPECT_EQ(leaning.circularShiftTo(leaning, false, 1), 0);
    // Moving bin 1 onto bin 0 takes 5 bins forward around the circle of 6, and 5 bins of width 10
    // make 50.
    EXPECT_EQ(peak.circularShiftTo(before, false, 0.9f), 50);
    EXPECT_EQ(peak.circularShiftTo(leaning, false, 0.9f), 0);
    // At the shifts -1, 0 and 1 the products stand as 1 : 3 : 0. A parabola through them peaks 0.1
    // bin before 0, which is -1 in values and wraps to 59.
    EXPECT_FLOAT_EQ(peak.circularShiftTo(leaning, true, 0.9f), 59);
    // A shift by 3 lies beyond the range and wraps by its length, 4, to -1.
    EXPECT_EQ(withCounts(-2, 2, {1, 0, 0, 0}).circularShiftTo(withCounts(-2, 2, {0, 0, 0, 1}), false, 0.9f), -1);
}

TEST(Histogram, AnswersBelowItsRangeWhenNoShiftFits) {
    const Histogram peak = withCounts(10, 16, {0, 1, 0, 0, 0, 0});
    // These two correlate by 0.94 at best.
    EXPECT_EQ(peak.circularShiftTo(withCounts(10, 16, {1, 3, 0, 0, 0, 0}), false, 0.95f), 9);
    EXPECT_EQ(peak.circularShiftTo(Histogram(10, 16, 6), true, 0.5f), 9);
    EXPECT_EQ(peak.circularShiftTo(Histogram(10, 16, 3), false, 0.5f), 9);
    EXPECT_EQ(peak.circularShiftTo(Histogram(11, 16, 6), false, 0.5f), 9);
    // The result is true when the bound lies below the correlation, which is 1 here, and not the
    // other way round.
    EXPECT_TRUE(Histogram::correlationBelow(peak, peak, 0, 0.1f));
    EXPECT_FALSE(Histogram::correlationBelow(peak, peak, 0, 1.5f));
}

TEST(ByteHistogram, CountsThePixelsOfAWindowClippedToAStridedImage) {
    test::TestRandom random;
    const Matrix<uint8_t> memory = random.byteMatrix(30, 20);
    const MatrixView<uint8_t> image = memory.window(2, 3, 23, 14).transposed();
    Matrix<uint8_t> mask = random.byteMatrix(14, 23);
    // Leaves flags of 0 and 2, so a mask must select by being nonzero, not by being 1.
    for (uint8_t& flag : mask.elements()) flag &= 2;

    ByteHistogram histogram;
    for (const Rect& window : {Rect(), Rect(3, 1, 18, 9), Rect(-5, -5, 100, 6), Rect(40, 0, 50, 5), Rect(9, 9, 2, 2)}) {
        std::array<uint32_t, 256> all{};
        std::array<uint32_t, 256> masked{};
        for (int y = 0; y < image.rows(); ++y) {
            for (int x = 0; x < image.cols(); ++x) {
                if (!window.isDegenerate() && !window.contains(Point2D(x, y))) continue;
                ++all[image(y, x)];
                masked[image(y, x)] += mask(y, x) != 0;
            }
        }
        histogram.fillFromImage(image, window);
        EXPECT_THAT(histogram.counts(), ElementsAreArray(all));
        histogram.fillFromImageMasked(image, mask, window);
        // A mask of another shape and an empty image must both leave the counts of the call before
        // as they are.
        histogram.fillFromImageMasked(image, mask.transposed());
        histogram.fillFromImageMasked({}, {});
        EXPECT_THAT(histogram.counts(), ElementsAreArray(masked));
    }
}

TEST(ByteHistogram, CountsRangesAndFindsTheDensestRunBelowWhite) {
    ByteHistogram histogram;
    EXPECT_EQ(histogram.densestWindowCentre(3), 0);
    histogram.fillFromImage(Matrix<uint8_t>({{100, 101, 102, 7}, {255, 255, 255, 255}}));
    EXPECT_EQ(histogram.total(), 8u);
    EXPECT_EQ(histogram.countInRange(7, 101), 3u);
    EXPECT_EQ(histogram.countInRange(103, 255), 4u);
    EXPECT_EQ(histogram.countInRange(102, 100), 0u);
    // The four pixels of 255 would win if white took part. Among equally dense runs the lowest
    // wins, hence 7 for single values.
    EXPECT_EQ(histogram.densestWindowCentre(3), 101);
    EXPECT_EQ(histogram.densestWindowCentre(1), 7);
    EXPECT_EQ(histogram.densestWindowCentre(0), 0);
}

}  // namespace
}  // namespace kelm
