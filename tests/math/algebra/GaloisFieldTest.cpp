/*
 * Checks Galois field arithmetic, polynomials over such fields and over bytes, and the elimination
 * of linear systems. The reference is shiftAndXorProduct, which multiplies without tables; the
 * polynomial tests build Horner's rule on it. Polynomials list their leading coefficient first,
 * and linear systems are stored row by row with the constant at the end of each row.
 */
#include "math/algebra/GaloisField.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "math/algebra/GFPolynomial.h"
#include "math/algebra/LinearSystem.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// 2^8 = 256 overflows the byte and is reduced to 256 ^ 0x11D = 29.
static_assert(GF256::one + GF256::one == GF256::zero && GF256::fromExponent(8).value() == 29,
              "tables built from these need no start-up code");

// order is the largest element, so exceeding it after the shift means that the top bit left the
// field. polynomial includes that bit and clears it. In GF16, 8 · 2 = 16 becomes 16 ^ 0x13 = 3.
int shiftAndXorProduct(int a, int b, int polynomial, int order) {
    int product = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) product ^= a;
        a <<= 1;
        if (a > order) a ^= polynomial;
    }
    return product;
}

template <typename F>
void expectFieldModulo(int polynomial) {
    SCOPED_TRACE(polynomial);
    // Mismatches are counted and reported once, since GF256 alone has 65536 pairs.
    int wrong = 0;
    for (int a = 0; a <= F::order(); ++a) {
        const F x(static_cast<uint8_t>(a));
        int power = 1;
        for (int b = 0; b <= F::order(); ++b) {
            const F y(static_cast<uint8_t>(b));
            wrong += (x * y).value() != shiftAndXorProduct(a, b, polynomial, F::order());
            // Dividing by zero is defined and gives zero, so the product is not recovered there.
            wrong += x * y / y != (y ? x : F::zero);
            wrong += (x + y).value() != (a ^ b) || x - y != x + y;
            // Zero to the power 0 gives zero here, while power starts at 1.
            wrong += x.pow(y.value()).value() != (x ? power : 0);
            power = shiftAndXorProduct(power, a, polynomial, F::order());
        }
        // fromExponent accepts the order itself, where the powers of 2 are back at 1 and the
        // logarithm at 0.
        wrong += F::fromExponent(a) != F(2).pow(x.value()) || F::fromExponent(a).log() != a % F::order();
    }
    EXPECT_EQ(wrong, 0);
    // Zero and one share the logarithm 0, so it cannot tell them apart.
    EXPECT_EQ(F::zero.log(), 0);
    EXPECT_EQ(F::one / F::zero, F::zero);
    EXPECT_EQ(F::fromExponent(F::order() + 1), F::zero);
}

std::vector<GF256> elements(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

Bytes bytesOf(std::span<const GF256> values) {
    Bytes bytes;
    for (const GF256 value : values) bytes.push_back(value.value());
    return bytes;
}

TEST(GaloisField, AgreesWithShiftAndXorArithmeticOnEveryPair) {
    expectFieldModulo<GF16>(0x13);
    expectFieldModulo<GF32>(0x25);
    expectFieldModulo<GF64>(0x43);
    expectFieldModulo<GF256>(0x11D);
}

TEST(GaloisField, BitOperationsWorkOnTheRawByte) {
    // The complement leaves the field: 0xF0 is no element of GF16. Shifts by 33 and 34 act like
    // shifts by 1 and 2.
    EXPECT_EQ((~GF16(0x0F)).value(), 0xF0);
    EXPECT_EQ((GF256(0xC3) <<= 33).value(), 0x86);
    EXPECT_EQ((GF256(0xC3) >>= 34).value(), 0x30);
    EXPECT_EQ((GF256(0xC3) &= GF256(0x41)).value(), 0x41);
}

TEST(GFPolynomial, RemainderGivesTheCodewordsOfTheQRStandardsExample) {
    std::vector<GF256> generator;
    for (const int exponent : {0, 251, 67, 46, 61, 118, 70, 64, 94, 32, 45}) {
        generator.push_back(GF256::fromExponent(exponent));
    }
    const auto data =
        elements({0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11});
    const Bytes expected{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    // Degree 25 means 26 coefficients: the 16 data bytes and ten zeros, which make room for the
    // ten check bytes of a generator of degree 10.
    GFPolynomial<GF256> message(data, 25);
    GFPolynomial<GF256> divisor(generator);

    GFPolynomial<GF256> result;
    result.remainder(message, divisor);
    EXPECT_EQ(bytesOf(result.coefficients()), expected);

    result = divisor;
    result.remainder(message, result);
    EXPECT_EQ(bytesOf(result.coefficients()), expected) << "in place of the divisor";

    // A constant factor in the divisor changes the quotient but not the remainder. This comes last
    // because it overwrites message.
    divisor.scale(GF256(77));
    message.remainder(message, divisor);
    EXPECT_EQ(bytesOf(message.coefficients()), expected) << "in place of the dividend, by a divisor that is not monic";
}

/// The remainder modulo c (x + a)(x + b) is of degree 1 and agrees with the dividend at a and b, both evaluated by
/// Horner's rule in shift-and-xor arithmetic.
template <typename F>
void expectRemaindersAgreeAtTheDivisorsRoots(int polynomial) {
    SCOPED_TRACE(polynomial);
    test::TestRandom random;
    const auto element = [&](int low) { return F(static_cast<uint8_t>(random.integer(low, F::order()))); };
    const auto horner = [&](std::span<const F> coefficients, F x) {
        int value = 0;
        for (const F c : coefficients) value = shiftAndXorProduct(value, x.value(), polynomial, F::order()) ^ c.value();
        return value;
    };
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<F> coefficients(random.integer(3, 12));
        for (F& c : coefficients) c = element(0);
        const F a = element(0);
        const F b = element(0);
        const GFPolynomial<F> dividend(coefficients);
        // Addition and subtraction are the same here, so a and b themselves are the roots of x² +
        // (a + b)x + ab.
        GFPolynomial<F> divisor(std::vector<F>{F::one, a + b, a * b});
        // Drawn from 1 up, because a factor of 0 would leave no divisor.
        divisor.scale(element(1));

        GFPolynomial<F> rest;
        rest.remainder(dividend, divisor);
        ASSERT_EQ(rest.degree(), 1);
        EXPECT_EQ(horner(rest.coefficients(), a), horner(coefficients, a));
        EXPECT_EQ(horner(rest.coefficients(), b), horner(coefficients, b));
        EXPECT_EQ(dividend.evaluate(a).value(), horner(coefficients, a));
    }
}

TEST(GFPolynomial, RemaindersAgreeWithTheDividendAtTheDivisorsRootsInEveryField) {
    expectRemaindersAgreeAtTheDivisorsRoots<GF16>(0x13);
    expectRemaindersAgreeAtTheDivisorsRoots<GF32>(0x25);
    expectRemaindersAgreeAtTheDivisorsRoots<GF64>(0x43);
    expectRemaindersAgreeAtTheDivisorsRoots<GF256>(0x11D);
}

TEST(GFPolynomial, BinaryRemaindersKeepTheirLeadingZeros) {
    // A remainder has one coefficient fewer than the divisor as written, but at least one. So {0,
    // 1, 1} divides as x + 1 and still yields two. A dividend shorter than the divisor comes back
    // unchanged, and an empty one gives 0.
    const struct {
        Bytes dividend, divisor, remainder;
    } kCases[] = {
        // The check bits of the QR format 00101.
        {{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1},
         {0, 0, 1, 1, 0, 1, 1, 1, 0, 0}},
        {{0, 1}, {1, 0, 0, 1}, {0, 1}},
        {{1, 1, 1}, {1}, {0}},
        {{1, 1, 0, 1}, {0, 1, 1}, {0, 1}},
        {{}, {1, 1}, {0}},
    };
    for (const auto& [dividend, divisor, remainder] : kCases) {
        BinaryPolynomial result;
        result.remainder(BinaryPolynomial(dividend), BinaryPolynomial(divisor));
        EXPECT_THAT(result.coefficients(), testing::ElementsAreArray(remainder));
    }
}

TEST(GFPolynomial, EvaluatesLikeHornersRuleAtEveryLength) {
    test::TestRandom random;
    for (size_t length = 0; length <= 13; ++length) {
        const Bytes bytes = random.bytes(length);
        const uint8_t x = random.byte();
        int inField = 0;
        int inBytes = 0;
        for (const uint8_t c : bytes) {
            inField = shiftAndXorProduct(inField, x, 0x11D, 255) ^ c;
            // Byte polynomials use ordinary arithmetic modulo 256, not that of the field.
            inBytes = (inBytes * x + c) % 256;
        }
        EXPECT_EQ(GFPolynomial<GF256>(elements(bytes)).evaluate(GF256(x)).value(), inField) << length;
        EXPECT_EQ(BinaryPolynomial(bytes).evaluate(x), inBytes) << length;
    }
}

TEST(GFPolynomial, DropsAndRestoresLeadingCoefficientsWithinItsBlock) {
    // Degree 3 keeps the first four bytes, and the rest can never be restored. Dropping a negative
    // number does nothing, and dropping too many leaves the last coefficient.
    BinaryPolynomial p(Bytes{1, 2, 3, 4, 5, 6}, 3);
    p.dropLeading(-1);
    p = std::as_const(p);
    EXPECT_THAT(p.coefficients(), ElementsAre(1, 2, 3, 4));
    p.dropLeading(9);
    EXPECT_THAT(p.coefficients(), ElementsAre(4));
    p.restoreLeading(1);
    EXPECT_EQ(p.degree(), 1);

    // A copy takes just the visible coefficients, so it has nothing more to restore, unlike p
    // itself.
    BinaryPolynomial copy = p;
    copy.restoreAll();
    EXPECT_THAT(copy.coefficients(), ElementsAre(3, 4));
    p.restoreLeading(9);
    EXPECT_THAT(p.coefficients(), ElementsAre(1, 2, 3, 4));
}

TEST(LinearSystem, RecoversAPlantedSolutionOverGF256) {
    constexpr int kSize = 15;
    test::TestRandom random;
    const std::vector<GF256> planted = elements(random.bytes(kSize));
    std::vector<GF256> system;
    for (int row = 0; row < kSize; ++row) {
        GF256 constant;
        for (int column = 0; column < kSize; ++column) {
            // The exponent reaches 14 · 14 = 196. It must not pass 255, beyond which fromExponent
            // may give zero and spoil the matrix, so kSize cannot grow past 16.
            system.push_back(GF256::fromExponent(row * column));  // Vandermonde, so regular.
            // back() is the coefficient just added, so the constant may only be appended after the
            // loop.
            constant += system.back() * planted[column];
        }
        system.push_back(constant);
    }

    std::vector<GF256> solution(kSize);
    EXPECT_EQ(core::solveLinearSystemGF256(system, kSize, solution), kSize);
    EXPECT_EQ(bytesOf(solution), bytesOf(planted));
}

TEST(LinearSystem, TellsHowFarEliminationGot) {
    // The result counts the unknowns that found a pivot. Below the number of unknowns, the system
    // has no unique solution, whatever the solution array holds.
    const struct {
        const char* name;
        Bytes system;
        int result;
        Bytes solution;
    } kCases[] = {
        {"rows to exchange", {0, 1, 5, 1, 0, 7}, 2, {7, 5}},
        {"no pivot in column 2", {1, 1, 1, 1, 0, 1, 1, 2, 1, 1, 1, 1}, 2, {0, 0, 0}},
        {"column 1 empty", {1, 0, 0, 4, 0, 0, 1, 6, 1, 0, 1, 2}, 2, {4, 6, 6}},
        {"all empty", {0, 0, 3, 0, 0, 0}, 0, {0, 0}},
        {"too short", {1, 0, 3, 0, 1}, 0, {9, 9}},
    };
    for (const auto& [name, system, result, expected] : kCases) {
        std::vector<GF256> matrix = elements(system);
        // The nines show whether the solver wrote anything: a system that is too short leaves
        // them, an all-empty one sets zeros.
        std::vector<GF256> solution(expected.size(), GF256(9));
        EXPECT_EQ(core::solveLinearSystemGF256(matrix, static_cast<int>(solution.size()), solution), result) << name;
        EXPECT_EQ(bytesOf(solution), expected) << name;
    }
}

TEST(LinearSystem, SolvesOverTheRealsAndPassesOverANegativeZero) {
    // The constant stands on the same side as the coefficients, so each row sums to zero: 4 · 2 +
    // 1 · (-1) - 7 = 0. Over GF256 the sign makes no difference. Taking -0 as a pivot would divide
    // by zero, so rows must be exchanged.
    std::array system{-0.0f, 2.0f, 1.0f, -1.0f, 4.0f, 1.0f, 0.0f, -7.0f, 2.0f, 0.5f, 1.0f, -6.5f};
    std::array<float, 3> solution;
    EXPECT_EQ(core::solveLinearSystemFloat(system, 3, solution), 3);
    EXPECT_THAT(solution, ElementsAre(2.0f, -1.0f, 3.0f));
}

}  // namespace
}  // namespace kelm
