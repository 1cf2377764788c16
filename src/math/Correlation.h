#pragma once

#include <cstdint>
#include <span>

#include "math/Complex.h"

/// Measures of how alike two sequences are. Each takes as many elements n as both sequences have.
namespace kelm::core {

/// Σ (a[i] - b[i])².
[[nodiscard]] uint64_t sumSquaredDifferencesU8(std::span<const uint8_t> a, std::span<const uint8_t> b);

/// Σ a[k] · conj(b[(k + lag) mod n]).
[[nodiscard]] Complex<> circularCorrelation(std::span<const Complex<>> a, std::span<const Complex<>> b, int lag);

/// The magnitude of `circularCorrelation` over the norms of both sequences, in [0, 1]; NaN when either is all zero.
[[nodiscard]] float normalizedCircularCorrelation(std::span<const Complex<>> a, std::span<const Complex<>> b, int lag);

}  // namespace kelm::core
