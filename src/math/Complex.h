#pragma once

namespace kelm {

/// A complex number, or with a vector type for `T` several of them side by side. Unlike `std::complex` it multiplies
/// by the plain formula, with no recovery of infinities.
template <typename T = float>
struct Complex {
    T re{};
    T im{};

    friend constexpr Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
    friend constexpr Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }

    [[nodiscard]] constexpr Complex conjugate() const { return {re, -im}; }
    [[nodiscard]] constexpr Complex timesI() const { return {-im, re}; }
};

namespace core {

template <typename T>
[[nodiscard]] constexpr Complex<T> complexMultiply(Complex<T> a, Complex<float> b) {
    return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

template <typename T>
[[nodiscard]] constexpr Complex<T> complexScale(Complex<T> a, float factor) {
    return {a.re * factor, a.im * factor};
}

}  // namespace core
}  // namespace kelm
