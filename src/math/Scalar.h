#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace kelm::core {

/// The sine of an angle in radians by a polynomial of degree 7: within 2e-6 over one turn either way and 1e-5 up to
/// ±256, beyond which the angle is reduced exactly and the error is within 2e-6 again. Its peak stays just below 1. An
/// angle that is not finite gives NaN.
[[nodiscard]] float fastSin(float angle);
[[nodiscard]] float fastCos(float angle);

/// sin / √(1 - sin²) on the same polynomial, so it stays finite at the poles.
[[nodiscard]] float fastTan(float angle);
[[nodiscard]] float fastCot(float angle);

void fastSinInPlace(std::span<float> angles);

/// Writes as many sines as both spans have room for.
void fastSinArray(std::span<const float> angles, std::span<float> sines);

namespace detail {

/// A first guess at 1 / √x, within 4 %, from halving the exponent.
[[nodiscard]] constexpr float invSqrtEstimate(float x) {
    return std::bit_cast<float>(0x5F3759DFu - static_cast<uint32_t>(std::bit_cast<int32_t>(x) >> 1));
}

[[nodiscard]] inline float invSqrtNewtonStep(float x, float y) {
    return y * std::fma(y, -0.5f * x * y, 1.5f);
}

}  // namespace detail

/// 1 / √x within 5e-6 relative.
[[nodiscard]] inline float invSqrtFast(float x) {
    return detail::invSqrtNewtonStep(x, detail::invSqrtNewtonStep(x, detail::invSqrtEstimate(x)));
}

/// 1 / √x within 2e-7 relative. At 0 it is finite, about 4.5e19: a zero vector normalises to zero, and callers take a
/// huge result as the sign of one.
[[nodiscard]] inline float invSqrtPrecise(float x) {
    return detail::invSqrtNewtonStep(x, invSqrtFast(x));
}

[[nodiscard]] inline float invSqrt(float x) {
    return invSqrtPrecise(x);
}

[[nodiscard]] constexpr float reciprocal(float x) {
    return 1.0f / x;
}

[[nodiscard]] inline float absDiff(float a, float b) {
    return std::fabs(a - b);
}

/// The larger of a - b and b - a, both wrapping at 32 bits.
[[nodiscard]] constexpr int32_t absDiffInt(int32_t a, int32_t b) {
    const uint32_t difference = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    return std::max(static_cast<int32_t>(difference), static_cast<int32_t>(0u - difference));
}

/// Both give `b` on a tie and `a` when either is NaN.
[[nodiscard]] constexpr float minFloat(float a, float b) {
    return a >= b ? b : a;
}
[[nodiscard]] constexpr float maxFloat(float a, float b) {
    return a <= b ? b : a;
}

[[nodiscard]] constexpr int32_t minInt(int32_t a, int32_t b) {
    return std::min(a, b);
}
[[nodiscard]] constexpr int32_t maxInt(int32_t a, int32_t b) {
    return std::max(a, b);
}
[[nodiscard]] constexpr uint32_t minUnsigned(uint32_t a, uint32_t b) {
    return std::min(a, b);
}
[[nodiscard]] constexpr uint32_t maxUnsigned(uint32_t a, uint32_t b) {
    return std::max(a, b);
}

/// out[i] = |a[i] - b[i]| over the shortest of the three spans.
void absDiffArray(std::span<const float> a, std::span<const float> b, std::span<float> out);
void absDiffArrayInt(std::span<const int32_t> a, std::span<const int32_t> b, std::span<int32_t> out);

/// The index of the first smallest or largest value; 0, which is then the end, for no values.
[[nodiscard]] int argMin(std::span<const float> values);
[[nodiscard]] int argMax(std::span<const float> values);
[[nodiscard]] int argMinInt(std::span<const int32_t> values);
[[nodiscard]] int argMaxInt(std::span<const int32_t> values);

/// Lists the exponents of n's prime factors below 200, from the largest such factor down to 2, zeros included: 20 gives
/// {1, 0, 2}. False when n is below 1 or has a larger prime factor too.
[[nodiscard]] bool primeExponents(int32_t n, std::vector<int32_t>& exponents);

}  // namespace kelm::core
