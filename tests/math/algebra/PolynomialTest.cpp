/*
 * Checks polynomial arithmetic, printing and storage, then the root finder and the root refiners
 * built on it, against results worked out by hand or planted beforehand. Coefficients run from the
 * constant term upwards, so {1, -2, 3} is 3x² - 2x + 1. For the root finder the path runs
 * backwards: product() and withRoots() multiply chosen roots, and sometimes quadratics with
 * complex roots, out into coefficients, rootsOf() solves those, and the answer must match the real
 * roots chosen at the start. Arithmetic tests compare printed text, which shows terms that a
 * degree or a value would hide.
 */
#include "math/algebra/Polynomial.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "math/algebra/PolynomialRoots.h"
#include "math/algebra/RootRefinement.h"
#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::IsNear;
using testing::Contains;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using Reals = std::vector<double>;
using RealPolynomial = Polynomial<double>;

template <typename T>
std::string textOf(const Polynomial<T>& p) {
    std::ostringstream text;
    p.print(text);
    return text.str();
}

// Multiplies two coefficient lists by convolution: a[i] and b[k] meet in the term of degree i + k.
// Both lists need at least one element, since the size of the result is the sum of the sizes less
// one.
Reals product(const Reals& a, const Reals& b) {
    Reals result(a.size() + b.size() - 1);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t k = 0; k < b.size(); ++k) result[i + k] += a[i] * b[k];
    }
    return result;
}

// Multiplies (x - root) into factor for each root, so a repeated root gains multiplicity and
// factor can bring a leading coefficient or complex pairs. withRoots({1, 1, 4}) gives {-4, 9, -6,
// 1}.
Reals withRoots(const Reals& roots, Reals factor = {1.0}) {
    for (const double root : roots) factor = product(factor, {-root, 1.0});
    return factor;
}

// Copies the roots into a vector because a span owns nothing and p, which solves them, ends with
// this function.
Reals rootsOf(const Reals& coefficients, RootOrder order = RootOrder::Sorted) {
    PolynomialRoots p(coefficients);
    const std::span<const double> roots = p.solve(order);
    return {roots.begin(), roots.end()};
}

TEST(Polynomial, PrintsEveryTermFromTheHighest) {
    EXPECT_EQ(textOf(RealPolynomial{1, -2, 3}), "3x2-2x+1");
    // A zero coefficient is printed without a sign and a power without a caret, so 1x2, 0x and -1
    // run together as "1x20x-1".
    EXPECT_EQ(textOf(RealPolynomial{-1, 0, 1}), "1x20x-1");
    EXPECT_EQ(textOf(RealPolynomial{}), "0");
}

TEST(Polynomial, TrimsOnCopyingAndArithmeticButNotOnAssignment) {
    // 1e-39 is small enough to be trimmed, but building from a vector and assigning both keep it,
    // so p has degree 2 where a copy has degree 1.
    const RealPolynomial untrimmed(Reals{1, 2, 1e-39});
    RealPolynomial p;
    p = untrimmed;
    EXPECT_EQ(p.degree(), 2);
    EXPECT_EQ(RealPolynomial(untrimmed).degree(), 1);

    // Trimming works from the highest term down. The new -4x³ shields the 1e-39 below it, and once
    // the next line cancels the cube both terms go.
    p -= {0, 1, 0, 4};
    EXPECT_EQ(textOf(p), "-4x3+1e-39x2+1x+1");
    p += {0, 0, 0, 4};
    EXPECT_EQ(textOf(p), "1x+1");
    EXPECT_TRUE(p.derivative().derivative().empty());
    EXPECT_EQ(p.derivative().derivative().evaluate(3), 0);
}

TEST(Polynomial, AViewWritesThroughUntilItNeedsStorageOfItsOwn) {
    std::array<double, 5> storage{1, -7, 2, -7, 3};
    // A stride of 2 picks 1, 2 and 3 out of the storage and leaves the -7s between them alone: 1 +
    // 20 + 300 = 321 at x = 10.
    RealPolynomial view(storage, 2);
    EXPECT_EQ(view.evaluate(10), 321);
    view.trim();
    view.scale(2);
    // The shorter value overwrites two elements and lowers the degree. The last element keeps the
    // 6 that scale() wrote, but no longer belongs to the polynomial.
    view = {8, 9};
    EXPECT_THAT(storage, ElementsAre(8, -7, 9, -7, 6));

    // Four coefficients do not fit the view, so the sum moves to its own storage: 9 + 10x + x² +
    // x³ is 1209 at x = 10. The array must stay as it was.
    view += {1, 1, 1, 1};
    EXPECT_EQ(view.evaluate(10), 1209);
    EXPECT_THAT(storage, ElementsAre(8, -7, 9, -7, 6));
}

TEST(Polynomial, DividesWithARemainder) {
    const struct {
        RealPolynomial dividend, divisor;
        const char *quotient, *remainder;
    } kCases[] = {
        {{-1, 0, 1}, {-1, 1}, "1x+1", "0"},        {{5, 0, 3, 2}, {1, 0, 2}, "1x+1.5", "-1x+3.5"},
        {{-0.01, 0, 1}, {-0.1, 1}, "1x+0.1", "0"},  // 0.1² is not 0.01 to the last bit.
        {{1, 2}, {1, 2, 3}, "0", "2x+1"},          {{1, 2}, {}, "0", "2x+1"},
    };
    for (const auto& [dividend, divisor, expectedQuotient, expectedRemainder] : kCases) {
        // The outputs are the same objects as the inputs, so divide() has to finish with the
        // dividend and divisor before it overwrites them. An empty divisor gives quotient 0 and
        // leaves the dividend as the remainder.
        RealPolynomial quotient = dividend;
        RealPolynomial remainder = divisor;
        quotient.divide(remainder, quotient, remainder);
        EXPECT_EQ(textOf(quotient), expectedQuotient);
        EXPECT_EQ(textOf(remainder), expectedRemainder);
    }
}

TEST(Polynomial, ComputesInTheArithmeticOfItsCoefficients) {
    constexpr GF256 kOne = GF256::one;
    // Addition in GF(256) is exclusive or, so the 2x of the derivative vanishes and 3x² becomes
    // x². At 2 the cubic gives 1 ^ 2 ^ 4 ^ 8 = 15, which is also its remainder by 2x + 4, whose
    // root is 2.
    const Polynomial<GF256> cubic{kOne, kOne, kOne, kOne};
    EXPECT_EQ(textOf(cubic.derivative()), "1x20x+1");
    EXPECT_EQ(cubic.evaluate(GF256(2)).value(), 15);
    EXPECT_EQ(textOf(cubic.remainder({GF256(4), GF256(2)})), "15");

    // Bytes wrap modulo 256: 2 · 200 = 400 becomes 144 in the derivative, and 1 - 2 becomes 255.
    // The remainder by x + 1 is the value at -1, 1 - 2 + 200 = 199.
    Polynomial<uint8_t> bytes{1, 2, 200};
    EXPECT_EQ(textOf(bytes.derivative()), "144x+2");
    EXPECT_EQ(textOf(bytes.remainder({1, 1})), "199");
    bytes -= {2};
    EXPECT_EQ(textOf(bytes), "200x2+2x+255");
    // Dividing by zero sets the coefficients to zero but keeps their number, so three zero terms
    // are printed.
    bytes.divideBy(0);
    EXPECT_EQ(textOf(bytes), "0x20x0");
}

TEST(PolynomialRoots, FindsPlantedRootsAmongComplexPairs) {
    test::TestRandom random;
    for (int trial = 0; trial < 3000; ++trial) {
        const int degree = 1 + trial % 9;
        const int pairCount = random.integer(0, degree / 2);
        // Odd trials get a positive leading coefficient and even ones a negative, so the solver
        // cannot count on either sign.
        Reals factor{random.uniformDouble(0.5, 3) * (trial % 2 ? 1 : -1)};
        for (int i = 0; i < pairCount; ++i) {
            const double re = random.uniformDouble(-10, 10);
            const double im = random.uniformDouble(0.5, 10);
            // Multiplies in x² - 2 re x + re² + im², whose roots are re ± i im. With im at least
            // 0.5 the pair stays clear of the real axis and cannot pass for a double root.
            factor = product(factor, {re * re + im * im, -2 * re, 1});
        }
        Reals roots;
        // Fills the degrees that the pairs leave over, drawing again when a root falls within 0.3
        // of an earlier one. The loop ends because at most nine roots block only a small part of
        // the range of 20.
        while (std::ssize(roots) < degree - 2 * pairCount) {
            const double root = random.uniformDouble(-10, 10);
            const auto isClose = [root](double other) { return std::abs(root - other) < 0.3; };
            if (std::none_of(roots.begin(), roots.end(), isClose)) roots.push_back(root);
        }
        std::sort(roots.begin(), roots.end());
        ASSERT_THAT(rootsOf(withRoots(roots, factor)), IsNear(roots, 1e-7)) << "trial " << trial;
    }
}

TEST(PolynomialRoots, SolvesTheCasesInWhichTheFormulasDegenerate) {
    // Multiple roots are expected once and complex ones not at all. In the quintic the
    // coefficients of x⁴ and x³ are 10 and 40, so the x³ term of p mod p' is 0.4 · 40 - 0.16 · 100
    // = 0, and the chain drops from degree 4 past degree 3.
    const struct {
        const char* name;
        Reals coefficients, roots;
    } kCases[] = {
        {"x²", {0, 0, 1}, {0}},
        {"(x - 1)²", {1, -2, 1}, {1}},
        {"x³ - 1", {-1, 0, 0, 1}, {1}},
        {"x³ + 1e-5 x - 1", {-1, 1e-5, 0, 1}, {0.99999667}},
        {"x³ + 1e9", {1e9, 0, 0, 1}, {-1000}},
        {"(x - 2)³", withRoots({2, 2, 2}), {2}},
        {"(x - 1)² (x - 4)", withRoots({1, 1, 4}), {1, 4}},
        {"(x - 1) (x - 4)²", withRoots({1, 4, 4}), {1, 4}},
        {"x⁴ + 3x² - 4", {-4, 0, 3, 0, 1}, {-1, 1}},
        {"x⁴ + 1", {1, 0, 0, 0, 1}, {}},
        {"x⁴", {0, 0, 0, 0, 1}, {0}},
        {"x⁵ - x", {0, -1, 0, 0, 0, 1}, {-1, 0, 1}},
        {"x⁵", {0, 0, 0, 0, 0, 1}, {0}},
        {"a quintic whose first remainder lacks x³", withRoots({-4, -3, 3}, {25, 6, 1}), {-4, -3, 3}},
        {"a sextic with a double root", withRoots({-3, 1, 1, 2}, {1, 0, 1}), {-3, 1, 2}},
    };
    for (const auto& [name, coefficients, roots] : kCases) {
        EXPECT_THAT(rootsOf(coefficients), IsNear(roots, 2e-5)) << name;
    }
}

TEST(PolynomialRoots, ListsEachMultipleRootOnce) {
    // Rounding turns a multiple root into a complex pair, into two roots, or into a last remainder of noise that hides
    // the common divisor of p and p'. A root of multiplicity k is only defined to about the k-th root of 1e-16.
    const struct {
        Reals roots;
        // Follows the highest multiplicity in the row: 1e-7 for 2, 1e-4 for 3 and 1e-3 for 4, each
        // somewhat above the 1e-8, 5e-6 and 1e-4 to which such a root is defined.
        double tolerance;
    } kCases[] = {
        {{-5, -5, -4}, 1e-7},
        {{-10, -10, -9}, 1e-7},
        {{8, 10, 10}, 1e-7},
        {{-4, -2, -2, 5}, 1e-7},
        {{-5, 2, 2, 4}, 1e-7},
        {{-7, -5, -5, 5}, 1e-7},
        {{-3, -3, 6, 7, 8}, 1e-7},
        {{3, 5, 5, 7, 7}, 1e-7},
        {{2, 4, 8, 8, 8}, 1e-4},
        {{-6, -1, 2, 5, 5, 5}, 1e-4},
        {{-8, -6, 6, 6, 6, 6}, 1e-3},
        {{-7, -5, 2, 4, 8, 9, 9}, 1e-7},
        {{-2, 1, 3, 9, 9, 9, 9}, 1e-3},
        {{-4, -1, 0, 2, 6, 8, 9, 9}, 1e-7},
        {{-3, -3, -1, -1, 0, 1}, 1e-7},
    };
    for (const auto& [roots, tolerance] : kCases) {
        SCOPED_TRACE(testing::PrintToString(roots));
        Reals distinct = roots;
        // std::unique drops only adjacent duplicates, so the rows above must list their roots in
        // ascending order.
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_THAT(rootsOf(withRoots(roots)), IsNear(distinct, tolerance));
        for (const double root : distinct) {
            EXPECT_THAT(rootsOf(withRoots(roots), RootOrder::Unsorted), Contains(DoubleNear(root, tolerance)));
        }
    }
}

// Each remainder of the chain carries the rounding of every division before it, and the one after the common divisor of
// p and p' must still be told from a small remainder of distinct roots.
TEST(PolynomialRoots, ListsTheDistinctRootsOfEveryPolynomialWithSmallIntegerRootsAndDoubleOnes) {
    constexpr int kLeast = -4;
    constexpr int kCount = 9;
    // The bits of chosen select a non-empty subset of the integers from -4 to 4, in ascending
    // order. 257, with bits 0 and 8 set, gives {-4, 4}.
    for (int chosen = 1; chosen < 1 << kCount; ++chosen) {
        Reals distinct;
        for (int i = 0; i < kCount; ++i) {
            if (chosen >> i & 1) distinct.push_back(kLeast + i);
        }
        const int size = static_cast<int>(distinct.size());
        for (int doubled = 1; doubled < 1 << size; ++doubled) {
            const int doubles = std::popcount(static_cast<unsigned>(doubled));
            // Keeps one or two double roots and a total degree from 5 to 7. Since doubled starts
            // at 1, there is at least one double root.
            if (doubles > 2 || size + doubles < 5 || size + doubles > 7) continue;
            Reals roots = distinct;
            for (int i = 0; i < size; ++i) {
                if (doubled >> i & 1) roots.push_back(distinct[i]);
            }
            SCOPED_TRACE(testing::PrintToString(roots));
            EXPECT_THAT(rootsOf(withRoots(roots)), IsNear(distinct, 1e-7));
        }
    }
}

TEST(PolynomialRoots, EndsOnAClusterWithNoMoreRootsThanTheDegree) {
    for (const double gap : {1e-3, 1e-5, 1e-8, 1e-12}) {
        // Four roots crowd together just above 1, and how many of them are told apart is left
        // open. The solver must still end, report at most five roots and find the separate one at
        // -2.
        const Reals roots = rootsOf(withRoots({-2, 1, 1 + gap, 1 + 2 * gap, 1 + 3 * gap}), RootOrder::Unsorted);
        EXPECT_LE(roots.size(), 5u) << gap;
        EXPECT_THAT(roots, testing::Contains(testing::DoubleNear(-2, 1e-7))) << gap;
    }
}

TEST(PolynomialRoots, FindsNoRootsWithANonFiniteCoefficient) {
    for (int length = 2; length <= 7; ++length) {
        for (const double bad : {double{NAN}, double{INFINITY}}) {
            Reals coefficients(length, 1.0);
            // For length 2 the bad value is the leading coefficient; for longer lists it lies
            // inside, where a check of the leading coefficient alone would miss it.
            coefficients[length / 2] = bad;
            EXPECT_THAT(rootsOf(coefficients), IsEmpty()) << length;
        }
    }
}

TEST(PolynomialRoots, KnowsWhetherThereIsARealRoot) {
    const std::pair<RealPolynomial, bool> kCases[] = {
        {{}, false},
        {{3}, false},
        {{1, 0, 1}, false},
        {{1, -2, 1}, true},
        {{0, 0, 0, 1}, true},
        {{1, 0, 0, 0, 1}, false},
        {{-1, 0, 0, 0, 1}, true},
    };
    for (const auto& [p, expected] : kCases) EXPECT_EQ(PolynomialRoots(p).hasRealRoot(), expected) << textOf(p);

    // roots() is called with no solve() before it, so it has to do the solving itself.
    PolynomialRoots unsolved{2, -3, 1};
    EXPECT_THAT(unsolved.roots(), ElementsAre(1, 2));
}

TEST(RootRefinement, EveryMethodFindsSimpleAndMultipleRoots) {
    // The second and third polynomials, (x - 1)² and (x - 1)² (x + 3), are positive at both 0.3
    // and 2, so no sign change points to the root. Newton's method also meets a derivative that
    // vanishes at the multiple roots.
    const struct {
        RealPolynomial p;
        double root;
    } kCases[] = {{{-2, 0, 1}, std::sqrt(2.0)}, {{1, -2, 1}, 1}, {{3, -5, 1, 1}, 1}, {{-1, 3, -3, 1}, 1}};
    for (const auto& [p, root] : kCases) {
        SCOPED_TRACE(textOf(p));
        EXPECT_NEAR(refineRoot(p, 0.3, 2), root, 2e-5);
        EXPECT_NEAR(refineRootFalsePosition(p, 0.3, 2), root, 2e-5);
        EXPECT_NEAR(refineRootNewton(p, p.derivative(), 0.3, 2), root, 2e-5);
    }
}

}  // namespace
}  // namespace kelm
