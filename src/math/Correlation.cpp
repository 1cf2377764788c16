/*
 * Compares two sequences, by squared differences of bytes or by correlation of complex values.
 * Byte sums are gathered in runs short enough for 32 bits and added up in 64. The normalised
 * correlation divides the plain one by the energies of both sequences.
 */
#include "math/Correlation.h"

#include <algorithm>
#include <cmath>

namespace kelm::core {
namespace {

/// The most squared byte differences that 32 bits can sum.
constexpr size_t kLongestRun = 65536;

/// The sum over one run, in the narrow form that the compiler vectorises 16 bytes at a time.
uint32_t sumSquaredDifferencesU8Impl(const uint8_t* a, const uint8_t* b, size_t count) {
    // A full run of the largest difference gives 65536 · 255² = 4261478400, just below 2³².
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const int difference = a[i] - b[i];
        sum += static_cast<uint32_t>(difference * difference);
    }
    return sum;
}

float squaredMagnitude(Complex<> z) {
    return z.re * z.re + z.im * z.im;
}

float energy(std::span<const Complex<>> sequence) {
    float sum = 0;
    for (const Complex<> z : sequence) sum += squaredMagnitude(z);
    return sum;
}

}  // namespace

uint64_t sumSquaredDifferencesU8(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t count = std::min(a.size(), b.size());
    uint64_t sum = 0;
    for (size_t done = 0; done < count; done += kLongestRun) {
        sum += sumSquaredDifferencesU8Impl(&a[done], &b[done], std::min(kLongestRun, count - done));
    }
    return sum;
}

Complex<> circularCorrelation(std::span<const Complex<>> a, std::span<const Complex<>> b, int lag) {
    const ptrdiff_t n = std::min(std::ssize(a), std::ssize(b));
    if (n == 0) return {};
    Complex<> sum;
    // The remainder of a negative lag is negative or 0, hence the added n. With n = 4, lag -1
    // gives -1, 3, 3.
    ptrdiff_t shifted = (lag % n + n) % n;
    for (ptrdiff_t k = 0; k < n; ++k) {
        sum = sum + complexMultiply(a[k], b[shifted].conjugate());
        if (++shifted == n) shifted = 0;
    }
    return sum;
}

float normalizedCircularCorrelation(std::span<const Complex<>> a, std::span<const Complex<>> b, int lag) {
    const size_t n = std::min(a.size(), b.size());
    // Elements beyond n take no part in the correlation, so the energies leave them out too.
    const float ratio = squaredMagnitude(circularCorrelation(a, b, lag)) / (energy(a.first(n)) * energy(b.first(n)));
    // Rounding can lift the ratio a little above 1. NaN fails the comparison and passes through
    // the root.
    return ratio > 1 ? 1 : std::sqrt(ratio);
}

}  // namespace kelm::core
