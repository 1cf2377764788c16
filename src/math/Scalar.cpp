#include "math/Scalar.h"

#include <array>
#include <limits>
#include <numbers>

#include "core/Saturate.h"

namespace kelm::core {
namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
constexpr float kTwoOverPi = 0.63661975f;

/// |angle| as `offset` from a multiple of π.
struct ReducedAngle {
    float offset;       ///< In (-π/2, π/2).
    bool oddHalfTurns;  ///< Whether that multiple is odd, which negates the sine.
};

ReducedAngle reduce(float angle) {
    if (!std::isfinite(angle)) return {std::numeric_limits<float>::quiet_NaN(), false};
    const float magnitude = std::fabs(angle);
    const int32_t quadrant = saturateCast<int32_t>(magnitude * kTwoOverPi);
    const float inQuadrant = std::fma(-static_cast<float>(quadrant), kHalfPi, magnitude);
    return {(quadrant & 1) != 0 ? inQuadrant - kHalfPi : inQuadrant, ((quadrant ^ (quadrant >> 1)) & 1) != 0};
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
    const auto [offset, oddHalfTurns] = reduce(angle);
    return sinePolynomial(oddHalfTurns != (angle < 0) ? -offset : offset);
}

float fastCos(float angle) {
    return fastSin(angle + kHalfPi);
}

float fastTan(float angle) {
    const float offset = reduce(angle).offset;
    const float sine = sinePolynomial(std::signbit(angle) ? -offset : offset);
    const float cosineSquared = 1.0f - sine * sine;
    float secant = detail::invSqrtEstimate(cosineSquared);
    for (int step = 0; step < 2; ++step) secant = secant * (3.0f - cosineSquared * secant * secant) * 0.5f;
    return sine * secant;
}

float fastCot(float angle) {
    return -fastTan(angle + kHalfPi);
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
