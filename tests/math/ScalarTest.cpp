/*
 * Measures the fast scalar functions against the standard library in double precision, and checks
 * bit counts, correlations and random draws against values worked out by hand or from theory.
 * Accuracy tests sweep an interval through largestOver and bound the worst error. The random tests
 * reseed std::rand, whose state is global, so both the seed and the order of draws decide what
 * they see.
 */
#include "math/Scalar.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <numbers>
#include <set>

#include <gmock/gmock.h>

#include "math/Bits.h"
#include "math/Correlation.h"
#include "math/Random.h"

namespace kelm {
namespace {

using testing::ElementsAre;

// Samples both ends and the steps between them. A NaN is returned at once, because std::max would
// keep the earlier value and hide it; EXPECT_LT then fails, as a comparison with NaN is false.
template <typename Error>
double largestOver(float low, float high, Error error) {
    constexpr int kSteps = 20'000;
    double largest = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const double here = std::abs(error(low + (high - low) * static_cast<float>(i) / kSteps));
        if (std::isnan(here)) return here;
        largest = std::max(largest, here);
    }
    return largest;
}

TEST(Scalar, FastTrigonometryFollowsTheLibrary) {
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    const auto sineError = [](float x) { return core::fastSin(x) - std::sin(double{x}); };
    EXPECT_LT(largestOver(-kTurn, kTurn, sineError), 2e-6);
    EXPECT_LT(largestOver(-300, 300, sineError), 1e-5);
    EXPECT_LT(largestOver(-kTurn, kTurn, [](float x) { return core::fastCos(x) - std::cos(double{x}); }), 2e-6);
    // The centres are multiples of pi, so going 1 to either side stays clear of the poles at pi /
    // 2 = 1.57 from them.
    for (const float centre : {-kTurn / 2, 0.0f, kTurn / 2, kTurn}) {
        const auto tangentError = [](float x) { return core::fastTan(x) - std::tan(double{x}); };
        EXPECT_LT(largestOver(centre - 1, centre + 1, tangentError), 3e-5) << centre;
    }
    EXPECT_LT(largestOver(0.6f, 2.5f, [](float x) { return core::fastCot(x) - 1 / std::tan(double{x}); }), 3e-5);
    EXPECT_TRUE(std::isfinite(core::fastTan(kTurn / 4)));

    std::array angles = {0.0f, 1.0f};
    core::fastSinInPlace(angles);
    EXPECT_THAT(angles, ElementsAre(0, core::fastSin(1)));
}

TEST(Scalar, FastTrigonometryReducesLargeAnglesExactly) {
    // Where the tangent is steep, its error is the polynomial's.
    const auto tangentError = [](float x) {
        const double tangent = std::tan(double{x});
        // Samples on the steep parts count as an error of 0 and so drop out.
        return std::abs(tangent) < 1.5 ? core::fastTan(x) - tangent : 0;
    };
    // From 1e8 up, neighbouring floats are at least 8 apart, more than a full turn. A reduction
    // that lost bits would give a phase unrelated to the true one.
    for (const float low : {-1e4f, 300.0f, 1e5f, 1e8f, 1e20f, 1e30f, 3e38f}) {
        SCOPED_TRACE(low);
        const float high = low + std::min(std::abs(low) / 1000, 1e33f);
        EXPECT_LT(largestOver(low, high, [](float x) { return core::fastSin(x) - std::sin(double{x}); }), 2e-6);
        EXPECT_LT(largestOver(low, high, [](float x) { return core::fastCos(x) - std::cos(double{x}); }), 2e-6);
        EXPECT_LT(largestOver(low, high, tangentError), 3e-5);
    }
}

TEST(Scalar, AnglesThatAreNotFiniteGiveNaN) {
    for (const float angle : {NAN, INFINITY, -INFINITY}) {
        for (const auto function : {core::fastSin, core::fastCos, core::fastTan, core::fastCot}) {
            EXPECT_TRUE(std::isnan(function(angle)));
        }
    }
}

TEST(Scalar, InverseSquareRootsAreAccurateAndFiniteAtZero) {
    for (const float low : {1e-20f, 1.0f, 1e20f}) {
        // This is the relative error. Scaling x by 4 just halves the inverse root, so one factor
        // of 4 covers every mantissa with odd and even exponents.
        EXPECT_LT(largestOver(low, 4 * low, [](float x) { return core::invSqrt(x) * std::sqrt(double{x}) - 1; }), 2e-7);
        EXPECT_LT(largestOver(low, 4 * low, [](float x) { return core::invSqrtFast(x) * std::sqrt(double{x}) - 1; }),
                  5e-6);
    }
    EXPECT_NEAR(core::invSqrt(0), 4.5e19, 0.1e19);
}

TEST(Scalar, ComparisonsSettleTiesNaNAndWrapping) {
    // With a NaN the first argument comes back, whichever it is; of two equal zeros minFloat
    // returns the second.
    EXPECT_EQ(core::minFloat(1, NAN), 1);
    EXPECT_TRUE(std::isnan(core::maxFloat(NAN, 1)));
    EXPECT_TRUE(std::signbit(core::minFloat(0.0f, -0.0f)));
    EXPECT_EQ(core::argMax(std::array{1.0f, 3.0f, 3.0f, 2.0f}), 1);
    EXPECT_EQ(core::argMin(std::array{2.0f, 1.0f, 1.0f, 3.0f}), 1);
    EXPECT_EQ(core::argMinInt(std::array{4, 2, -1, -1}), 2);
    EXPECT_EQ(core::argMaxInt(std::array{2, 4, 4, -1}), 1);

    std::array<float, 2> distances{};
    core::absDiffArray(std::array{1.0f, 5.0f}, std::array{3.5f, 4.0f}, distances);
    EXPECT_THAT(distances, ElementsAre(2.5f, 1));

    std::array<int32_t, 3> differences{};
    // The length of the output decides, so the fourth pair is ignored. INT_MAX - INT_MIN wraps to
    // -1 and gives 1, and INT_MIN has no positive counterpart and stays.
    core::absDiffArrayInt(std::array{3, INT_MAX, INT_MIN, 0}, std::array{8, INT_MIN, 0, 0}, differences);
    EXPECT_THAT(differences, ElementsAre(5, 1, INT_MIN));
}

TEST(Scalar, ListsPrimeExponentsFromTheLargestFactorDown) {
    // 20 = 5 · 2² gives {1, 0, 2} for the primes 5, 3 and 2. 211 is too large a factor: the result
    // is false and the list covers only the rest, 2. 199, the 46th prime, is still accepted.
    const std::tuple<int32_t, bool, std::vector<int32_t>> cases[] = {
        {12, true, {1, 2}}, {20, true, {1, 0, 2}}, {49, true, {2, 0, 0, 0}}, {2 * 211, false, {1}},
        {1, true, {}},      {0, false, {}},        {-4, false, {}},
    };
    std::vector<int32_t> exponents;
    for (const auto& [n, smooth, expected] : cases) {
        EXPECT_EQ(core::primeExponents(n, exponents), smooth) << n;
        EXPECT_EQ(exponents, expected) << n;
    }
    EXPECT_TRUE(core::primeExponents(199, exponents));
    EXPECT_EQ(exponents.size(), 46u);
}

TEST(Bits, TheTableAndTheCountAgree) {
    std::array<uint8_t, 65536> table;
    core::fillBitCountTable(table);
    EXPECT_EQ(table[0x8001], 2);
    for (int word = 0; word <= 0xFFFF; ++word) ASSERT_EQ(core::bitCount16(word), table[word]);
}

TEST(Bits, HammingDistanceLeavesOutAnOddLastByte) {
    const std::vector<uint8_t> a(24, 0xF0);
    const std::vector<uint8_t> b(24, 0xF7);
    for (size_t size = 0; size <= a.size(); ++size) {
        // 0xF0 and 0xF7 differ in 3 bits, so each whole pair of bytes adds 6.
        EXPECT_EQ(core::hammingDistance16({a.data(), size}, b), size / 2 * 6);
    }
}

TEST(Correlation, SquaredByteDifferencesSumBeyond32Bits) {
    std::vector<uint8_t> a(140'003, 255);
    const std::vector<uint8_t> b(a.size(), 0);
    a.back() = 3;
    // The sum is about 9.1e9, over twice what 32 bits hold. The 9 comes from the last byte of an
    // odd length, which must not be skipped.
    EXPECT_EQ(core::sumSquaredDifferencesU8(b, a), uint64_t{140'002} * 255 * 255 + 9);
    EXPECT_EQ(core::sumSquaredDifferencesU8({}, {}), 0u);
}

TEST(Correlation, PeaksAtTheLagOfATurnedAndScaledCopy) {
    using Sequence = std::vector<Complex<>>;
    const Sequence a = {{1, 2}, {0, -1}, {3, 0}};
    const Sequence b = {{0, 6}, {-4, 2}, {2, 0}};  // 2i · a, one place later.
    // The second sequence is conjugated: the squares of a sum to 5 + 1 + 9 = 15, and 15 times the
    // conjugate of 2i is -30i.
    EXPECT_THAT(core::circularCorrelation(a, b, 1), testing::FieldsAre(0, -30));
    // Lag 3 is a full circle and equals lag 0.
    EXPECT_THAT(core::circularCorrelation(a, a, 3), testing::FieldsAre(15, 0));
    EXPECT_FLOAT_EQ(core::normalizedCircularCorrelation(a, b, 1), 1);
    EXPECT_FLOAT_EQ(core::normalizedCircularCorrelation(a, b, 0), std::sqrt(260.0f) / 30);
    EXPECT_TRUE(std::isnan(core::normalizedCircularCorrelation(Sequence(2), Sequence(2), 0)));
}

TEST(Random, IntegersAreMadeOfTheLibrarysDraws) {
    std::srand(1);
    std::array<uint32_t, 4> draws;
    for (uint32_t& draw : draws) draw = std::rand();
    std::srand(1);
    // The calls use up the draws in order, so they cannot be rearranged. The last bound exceeds a
    // 31-bit draw, so two draws are combined, wrapping at 32 bits, before the remainder is taken.
    EXPECT_EQ(core::randomInt(10), draws[0] % 10);
    EXPECT_EQ(core::randomInt(0), draws[1]);
    EXPECT_EQ(core::randomInt(3'000'000'000), (draws[2] + draws[3] * 2147483647u) % 3'000'000'000);

    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) seen.insert(core::randomIntRange(-2, 2));
    EXPECT_THAT(seen, ElementsAre(-2, -1, 0, 1));
}

TEST(Random, DrawsHaveTheMeanAndVarianceOfTheirDistribution) {
    // A uniform draw from an interval of length 6 has the variance 6² / 12 = 3. The full int range
    // is scaled by 3 / 2^31 to the same interval, and a deviation of 2 gives 4.
    const std::tuple<double (*)(), double, double> cases[] = {
        {[]() -> double { return core::randomFloat(2, 8); }, 5, 3},
        {[]() -> double { return core::randomDouble(2, 8); }, 5, 3},
        {[]() -> double { return core::randomSymmetricFloat(3); }, 0, 3},
        {[]() -> double { return core::randomSymmetricDouble(3); }, 0, 3},
        {[]() -> double { return core::randomIntRange(INT_MIN, INT_MAX) * 0x3p-31; }, 0, 3},
        {[]() -> double { return core::gaussianRandom(-1, 2); }, -1, 4},
        {[]() -> double { return core::gaussianRandom2D(2, -1, 7).y; }, 7, 4},
    };
    constexpr int kDraws = 20'000;
    std::srand(1);
    for (const auto& [draw, mean, variance] : cases) {
        double sum = 0;
        double squares = 0;
        for (int i = 0; i < kDraws; ++i) {
            const double deviation = draw() - mean;
            sum += deviation;
            squares += deviation * deviation;
        }
        // The standard error of the mean is at most 2 / sqrt(20000) = 0.014, so the bound allows
        // five of them.
        EXPECT_NEAR(sum / kDraws, 0, 0.07);
        EXPECT_NEAR(squares / kDraws, variance, 0.2);
    }
}

TEST(Random, AFloatNeverRoundsUpToTheExcludedEnd) {
    // No float lies between 1 and next, so a draw from the upper half of the interval would round
    // to next.
    const float next = std::nextafter(1.0f, 2.0f);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(core::randomFloat(1, next), 1);
}

}  // namespace
}  // namespace kelm
