#pragma once

#include <concepts>
#include <limits>
#include <utility>

namespace kelm {

/// Converts to the integer type `To`, truncating toward zero and stopping at the ends of its range.
/// NaN gives `nanValue`. Use it wherever the input is not known to fit: the plain cast is undefined there.
template <std::integral To, std::floating_point From>
[[nodiscard]] constexpr To saturateCast(From value, To nanValue = 0) {
    using Limits = std::numeric_limits<To>;
    if (value != value) return nanValue;
    if (value <= static_cast<From>(Limits::min())) return Limits::min();
    if (value >= static_cast<From>(Limits::max())) return Limits::max();
    return static_cast<To>(value);
}

/// Converts between integer types, stopping at the ends of the range of `To`.
template <std::integral To, std::integral From>
[[nodiscard]] constexpr To saturateCast(From value) {
    using Limits = std::numeric_limits<To>;
    if (std::cmp_less(value, Limits::min())) return Limits::min();
    if (std::cmp_greater(value, Limits::max())) return Limits::max();
    return static_cast<To>(value);
}

}  // namespace kelm
