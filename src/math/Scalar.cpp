#include "math/Scalar.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kelm::core {
namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
constexpr float kTwoOverPi = 0.63661975f;

/// An angle as `offset` from a multiple of π.
struct ReducedAngle {
    float offset;       ///< In [-π/2, π/2].
    bool oddHalfTurns;  ///< Whether that multiple is odd, which negates the sine.
    bool negative;      ///< Whether the angle is, which negates the sine and the tangent too.
};

/// Beyond this the error of π/2 as a float, times the quarter turns, would outgrow that of the polynomial.
constexpr float kLargestDirectAngle = 256.0f;

ReducedAngle reduceDirectly(float angle) {
    const float magnitude = std::fabs(angle);
    const auto quadrant = static_cast<int32_t>(magnitude * kTwoOverPi);
    const float inQuadrant = std::fma(-static_cast<float>(quadrant), kHalfPi, magnitude);
    return {(quadrant & 1) != 0 ? inQuadrant - kHalfPi : inQuadrant, ((quadrant ^ (quadrant >> 1)) & 1) != 0,
            std::signbit(angle)};
}

/// The bits of 2/π after the point, behind a word of zeros for angles whose exponent reaches below the point.
constexpr std::array<uint32_t, 8> kTwoOverPiBits = {0,          0xA2F9836E, 0x4E441529, 0xFC2757D1,
                                                    0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB};

/// The 32 bits of 2/π from bit `first` of `kTwoOverPiBits` on.
uint64_t twoOverPiWord(int first) {
    const int word = first / 32;
    const uint64_t pair = (uint64_t{kTwoOverPiBits[word]} << 32) | kTwoOverPiBits[word + 1];
    return static_cast<uint32_t>(pair >> (32 - first % 32));
}

/// With |angle| = m 2ᵉ for an integer m of 24 bits, |angle| · 2/π modulo 4 needs only the 96 bits of 2/π that follow
/// its bit of 2^(1 - e): the earlier ones give multiples of 4, and the later ones less than 2⁻⁷⁰. Their product with m
/// gives the quarter turns in 2 bits before the point and 62 after it, whatever the size of the angle.
ReducedAngle reduceExactly(float angle, int quarterTurns) {
    constexpr int kSignificandBits = 23;
    constexpr uint32_t kSignificandMask = (1u << kSignificandBits) - 1;
    constexpr int kExponentBias = 127 + kSignificandBits;
    constexpr uint64_t kFractionMask = (uint64_t{1} << 62) - 1;
    constexpr double kRadiansPerUnit = std::numbers::pi / 2 / 0x1p62;

    const auto bits = std::bit_cast<uint32_t>(angle);
    const uint64_t significand = (bits & kSignificandMask) | (kSignificandMask + 1);
    const int exponent = static_cast<int>((bits >> kSignificandBits) & 0xFF) - kExponentBias;
    const int first = 30 + exponent;
    const uint64_t quarterTurnsInAngle = ((significand * twoOverPiWord(first)) << 32) +
                                         significand * twoOverPiWord(first + 32) +
                                         ((significand * twoOverPiWord(first + 64)) >> 32);

    const int64_t added = std::signbit(angle) ? -quarterTurns : quarterTurns;
    const auto quadrant = static_cast<uint32_t>((quarterTurnsInAngle >> 62) + static_cast<uint64_t>(added)) & 3;
    auto fraction = static_cast<int64_t>(quarterTurnsInAngle & kFractionMask);
    if ((quadrant & 1) != 0) fraction -= int64_t{1} << 62;
    return {static_cast<float>(static_cast<double>(fraction) * kRadiansPerUnit),
            ((quadrant ^ (quadrant >> 1)) & 1) != 0, std::signbit(angle)};
}

/// `angle` plus `quarterTurns` quarter turns, the sum in single precision where that is exact enough.
ReducedAngle reduce(float angle, int quarterTurns = 0) {
    if (!std::isfinite(angle)) return {std::numeric_limits<float>::quiet_NaN(), false, false};
    if (std::fabs(angle) > kLargestDirectAngle) return reduceExactly(angle, quarterTurns);
    return reduceDirectly(quarterTurns == 0 ? angle : angle + static_cast<float>(quarterTurns) * kHalfPi);
}

float sinePolynomial(float t) {
    constexpr float kC1 = 0.9999966f;
    constexpr float kC3 = -0.16664831f;
    constexpr float kC5 = 0.00830636f;
    constexpr float kC7 = -0.00018365f;
    const float t2 = t * t;
    const float low = std::fma(kC3 * t, t2, kC1 * t);
    const float high = std::fma(kC7 * t, t2, kC5 * t);
    return std::fma(high, t2 * t2, low);
}

float sineOf(const ReducedAngle& angle) {
    return sinePolynomial(angle.oddHalfTurns != angle.negative ? -angle.offset : angle.offset);
}

/// The tangent repeats every half turn, so the parity of the half turns does not matter.
float tangentOf(const ReducedAngle& angle) {
    const float sine = sinePolynomial(angle.negative ? -angle.offset : angle.offset);
    const float cosineSquared = 1.0f - sine * sine;
    float secant = detail::invSqrtEstimate(cosineSquared);
    for (int step = 0; step < 2; ++step) secant = secant * (3.0f - cosineSquared * secant * secant) * 0.5f;
    return sine * secant;
}

template <typename T, typename Difference>
void writeDifferences(std::span<const T> a, std::span<const T> b, std::span<T> out, Difference difference) {
    const size_t count = std::min({a.size(), b.size(), out.size()});
    for (size_t i = 0; i < count; ++i) out[i] = difference(a[i], b[i]);
}

constexpr std::array<int32_t, 46> kSmallPrimes = {
    2,  3,  5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,  79,  83,
    89, 97, 101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193, 197, 199};

}  // namespace

float fastSin(float angle) {
    return sineOf(reduce(angle));
}

float fastCos(float angle) {
    return sineOf(reduce(angle, 1));
}

float fastTan(float angle) {
    return tangentOf(reduce(angle));
}

float fastCot(float angle) {
    return -tangentOf(reduce(angle, 1));
}

void fastSinInPlace(std::span<float> angles) {
    fastSinArray(angles, angles);
}

void fastSinArray(std::span<const float> angles, std::span<float> sines) {
    const size_t count = std::min(angles.size(), sines.size());
    for (size_t i = 0; i < count; ++i) sines[i] = fastSin(angles[i]);
}

void absDiffArray(std::span<const float> a, std::span<const float> b, std::span<float> out) {
    writeDifferences(a, b, out, absDiff);
}

void absDiffArrayInt(std::span<const int32_t> a, std::span<const int32_t> b, std::span<int32_t> out) {
    writeDifferences(a, b, out, absDiffInt);
}

int argMin(std::span<const float> values) {
    return static_cast<int>(std::min_element(values.begin(), values.end()) - values.begin());
}

int argMax(std::span<const float> values) {
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

int argMinInt(std::span<const int32_t> values) {
    return static_cast<int>(std::min_element(values.begin(), values.end()) - values.begin());
}

int argMaxInt(std::span<const int32_t> values) {
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

bool primeExponents(int32_t n, std::vector<int32_t>& exponents) {
    exponents.clear();
    if (n < 1) return false;
    for (auto prime = kSmallPrimes.rbegin(); prime != kSmallPrimes.rend(); ++prime) {
        int32_t exponent = 0;
        for (; n % *prime == 0; n /= *prime) ++exponent;
        if (exponent > 0 || !exponents.empty()) exponents.push_back(exponent);
    }
    return n == 1;
}

}  // namespace kelm::core
