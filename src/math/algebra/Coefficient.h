#pragma once

#include <cmath>
#include <type_traits>

namespace kelm {

/// a · b + addend in the arithmetic of a polynomial's coefficients: fused for reals, modulo 256 for plain bytes.
template <typename T>
[[nodiscard]] T coefficientMultiplyAdd(T a, T b, T addend) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::fma(a, b, addend);
    } else {
        return static_cast<T>(a * b + addend);
    }
}

/// a / b in the arithmetic of a polynomial's coefficients. Plain bytes, like field elements, give 0 for b = 0.
template <typename T>
[[nodiscard]] constexpr T coefficientQuotient(T a, T b) {
    if constexpr (std::is_integral_v<T>) {
        if (b == 0) return 0;
    }
    return static_cast<T>(a / b);
}

}  // namespace kelm
