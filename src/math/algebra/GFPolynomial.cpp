/*
 * Does polynomial arithmetic in one reusable block of coefficients, of which the first `dropped_`
 * are hidden rather than erased. A remainder copies the dividend into this block, divides by a
 * divisor scaled to lead with one, and then hides the positions the quotient digits cleared.
 * Evaluation works on a bare span and needs no object.
 */
#include "math/algebra/GFPolynomial.h"

#include <algorithm>

#include "math/algebra/Coefficient.h"

namespace kelm {

template <typename F>
GFPolynomial<F>::GFPolynomial(std::span<const F> coefficients) : block_(coefficients.begin(), coefficients.end()) {}

template <typename F>
GFPolynomial<F>::GFPolynomial(std::span<const F> leading, int degree) {
    assign(leading, degree);
}

template <typename F>
GFPolynomial<F>& GFPolynomial<F>::operator=(const GFPolynomial& other) {
    if (this != &other) assign(other.coefficients(), other.degree());
    return *this;
}

template <typename F>
void GFPolynomial<F>::assign(std::span<const F> leading, int degree) {
    // The block has at least one element, even for a negative degree. Of a `leading` longer than
    // degree + 1, the excess low-order end is cut off.
    block_.assign(static_cast<size_t>(std::max(degree, 0)) + 1, kZero);
    std::copy_n(leading.begin(), std::min(leading.size(), block_.size()), block_.begin());
    dropped_ = 0;
}

template <typename F>
std::span<F> GFPolynomial<F>::coefficients() {
    // An empty block stands for the constant zero, and a writable span needs a real element behind
    // it.
    if (block_.empty()) block_.push_back(kZero);
    return std::span(block_).subspan(dropped_);
}

template <typename F>
void GFPolynomial<F>::dropLeading(int count) {
    dropped_ += std::clamp(count, 0, degree());
}

template <typename F>
void GFPolynomial<F>::restoreLeading(int count) {
    dropped_ -= std::clamp(count, 0, static_cast<int>(dropped_));
}

template <typename F>
void GFPolynomial<F>::scale(F factor) {
    for (F& coefficient : coefficients()) coefficient *= factor;
}

template <typename F>
void GFPolynomial<F>::divideBy(F divisor) {
    for (F& coefficient : coefficients()) coefficient = coefficientQuotient(coefficient, divisor);
}

template <typename F>
void GFPolynomial<F>::remainder(const GFPolynomial& dividend, const GFPolynomial& divisor) {
    const F leading = divisor.coefficients().front();
    if (leading == F{1} && this != &divisor) {
        *this = dividend;
        reduceBy(divisor.coefficients());
        return;
    }

    // The copy also covers a divisor that is this object, which the assignment below would
    // otherwise overwrite before the division reads it.
    GFPolynomial monic(divisor);
    monic.divideBy(leading);
    *this = dividend;
    reduceBy(monic.coefficients());
}

template <typename F>
void GFPolynomial<F>::reduceBy(std::span<const F> monicDivisor) {
    const std::span<F> rest = coefficients();
    if (rest.size() < monicDivisor.size()) return;

    const size_t digitCount = rest.size() - monicDivisor.size() + 1;
    for (size_t i = 0; i < digitCount; ++i) {
        const F digit = rest[i];
        if (!digit) continue;
        // With a leading one in the divisor, the step k = 0 XORs the digit with itself, so
        // position i becomes zero.
        for (size_t k = 0; k < monicDivisor.size(); ++k) rest[i + k] ^= static_cast<F>(digit * monicDivisor[k]);
    }
    // Five coefficients divided by three give 3 digits and leave 2 coefficients. For a constant
    // divisor every position is a digit, and the clamp in `dropLeading` keeps one zero.
    dropLeading(static_cast<int>(digitCount));
}

// Each step of Horner's rule waits for two table look-ups of the step before. Four interleaved rules in x⁴, one for
// each class of exponents modulo 4, do their waiting side by side.
template <typename F>
F GFPolynomial<F>::evaluate(std::span<const F> coefficients, F x) {
    const F x2 = static_cast<F>(x * x);
    const F x4 = static_cast<F>(x2 * x2);
    F a{}, b{}, c{}, d{};
    size_t i = 0;
    for (; i + 4 <= coefficients.size(); i += 4) {
        a = coefficientMultiplyAdd(a, x4, coefficients[i]);
        b = coefficientMultiplyAdd(b, x4, coefficients[i + 1]);
        c = coefficientMultiplyAdd(c, x4, coefficients[i + 2]);
        d = coefficientMultiplyAdd(d, x4, coefficients[i + 3]);
    }

    // Joins the four rules as (a x + b) x² + (c x + d). Of six coefficients the loop above takes
    // four and the plain rule below the last two; with fewer than four, the value starts from
    // zero.
    F value = coefficientMultiplyAdd(coefficientMultiplyAdd(a, x, b), x2, coefficientMultiplyAdd(c, x, d));
    for (; i < coefficients.size(); ++i) value = coefficientMultiplyAdd(value, x, coefficients[i]);
    return value;
}

template class GFPolynomial<GF16>;
template class GFPolynomial<GF32>;
template class GFPolynomial<GF64>;
template class GFPolynomial<GF256>;
template class GFPolynomial<uint8_t>;

}  // namespace kelm
