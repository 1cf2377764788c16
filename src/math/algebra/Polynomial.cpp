/*
 * Polynomial arithmetic, compiled for real, GF256 and byte coefficients. data_ points either into
 * owned_ or, for a view, at every stride_-th element of borrowed storage, and the algorithms use
 * coefficient(i) so as not to tell the two apart. resizeOwned, reached from assignment, addition
 * and trimming, is the step that leaves borrowed storage. Sums and differences both run through
 * addMultiple, and remainder through divide, which works on copies.
 */
#include "math/algebra/Polynomial.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <ostream>

namespace kelm {
namespace {

constexpr double kRemainderNoise = 1e-14;

template <typename T>
bool vanishes(T coefficient) {
    if constexpr (std::same_as<T, double>) {
        return std::abs(coefficient) <= kVanishingCoefficient;
    } else {
        return !coefficient;
    }
}

template <typename T>
T negated(T coefficient) {
    // Bytes are promoted to int here, and the cast brings them back modulo 256: 1 gives -1 and
    // then 255.
    return static_cast<T>(T{} - coefficient);
}

/// The sum of `count` copies of `coefficient`.
template <typename T>
T repeated(T coefficient, int count) {
    if constexpr (std::same_as<T, GF256>) {
        // In GF(256) two equal terms cancel, so only the parity of count matters: the derivative
        // of cx² is 0 and that of cx³ is cx².
        coefficient.scaleByBit(count % 2 != 0);
        return coefficient;
    } else {
        return static_cast<T>(coefficient * count);
    }
}

template <typename T>
auto asNumber(T coefficient) {
    if constexpr (std::same_as<T, GF256>) {
        return int{coefficient.value()};
    } else {
        return +coefficient;
    }
}

}  // namespace

template <typename T>
Polynomial<T>::Polynomial(std::initializer_list<T> coefficients)
    : Polynomial(std::span(coefficients.begin(), coefficients.size())) {
    trim();
}

template <typename T>
Polynomial<T>::Polynomial(std::span<const T> coefficients) : Polynomial(Length{static_cast<int>(coefficients.size())}) {
    std::copy(coefficients.begin(), coefficients.end(), data_);
}

// The length rounds up so that a partial last stride still counts: 7 elements at stride 3 give (7
// + 2) / 3 = 3 coefficients, at 0, 3 and 6. stride_ must stay declared before length_, which is
// computed from it.
template <typename T>
Polynomial<T>::Polynomial(std::span<T> storage, int stride)
    : data_(storage.data()),
      stride_(std::max(stride, 1)),
      length_(static_cast<int>((storage.size() + stride_ - 1) / stride_)),
      viewCapacity_(length_) {}

template <typename T>
Polynomial<T>::Polynomial(const Polynomial& other) {
    *this = other;
    trim();
}

template <typename T>
Polynomial<T>& Polynomial<T>::operator=(const Polynomial& other) {
    if (this == &other) return *this;
    // A view with enough room is written through. It keeps viewCapacity_ even when length_
    // shrinks, so a longer value may still fit later.
    if (viewCapacity_ == 0 || other.length_ > viewCapacity_) resizeOwned(other.length_);
    length_ = other.length_;
    for (int i = 0; i < length_; ++i) coefficient(i) = other.coefficient(i);
    return *this;
}

template <typename T>
void Polynomial<T>::resizeOwned(int length) {
    length = std::max(length, 0);
    owned_.resize(length);
    // Only a view needs copying, since owned_ keeps its elements when resized. This must come
    // before data_ and stride_ change, as the old elements are read through them.
    if (viewCapacity_ > 0) {
        for (int i = 0; i < std::min(length, length_); ++i) owned_[i] = coefficient(i);
    }
    data_ = owned_.data();
    stride_ = 1;
    length_ = length;
    viewCapacity_ = 0;
}

template <typename T>
void Polynomial<T>::trim() {
    int length = length_;
    while (length > 0 && vanishes(coefficient(length - 1))) --length;
    if (length < length_) resizeOwned(length);
}

template <typename T>
void Polynomial<T>::scale(T factor) {
    for (int i = 0; i < length_; ++i) coefficient(i) *= factor;
}

template <typename T>
void Polynomial<T>::divideBy(T divisor) {
    for (int i = 0; i < length_; ++i) coefficient(i) = coefficientQuotient(coefficient(i), divisor);
}

template <typename T>
Polynomial<T>& Polynomial<T>::operator+=(const Polynomial& other) {
    return addMultiple(other, T{1});
}

template <typename T>
Polynomial<T>& Polynomial<T>::operator-=(const Polynomial& other) {
    return addMultiple(other, negated(T{1}));
}

template <typename T>
Polynomial<T>& Polynomial<T>::addMultiple(const Polynomial& other, T factor) {
    if (length_ < other.length_) resizeOwned(other.length_);
    for (int i = 0; i < other.length_; ++i) {
        coefficient(i) = coefficientMultiplyAdd(factor, other.coefficient(i), coefficient(i));
    }
    trim();
    return *this;
}

template <typename T>
Polynomial<T> Polynomial<T>::derivative() const {
    Polynomial result = zeros(degree() - 1);
    for (int i = 1; i < length_; ++i) result.coefficient(i - 1) = repeated(coefficient(i), i);
    result.trim();
    return result;
}

template <typename T>
void Polynomial<T>::divide(const Polynomial& divisor, Polynomial& quotient, Polynomial& remainder) const {
    // Copies are trimmed, so both leading coefficients are non-zero.
    Polynomial rest(*this);
    const Polynomial by(divisor);
    Polynomial digits = zeros(by.empty() ? -1 : rest.degree() - by.degree());
    // For x² + 3x + 5 by x + 1, the digit 1 turns 3x into 2x, then the digit 2 turns 5 into 3:
    // quotient x + 2, remainder 3.
    for (int i = digits.degree(); i >= 0; --i) {
        T& top = rest.coefficient(i + by.degree());
        const T digit = coefficientQuotient(top, by.coefficient(by.degree()));
        digits.coefficient(i) = digit;
        // Set outright, since subtracting could leave a rounding residue that trim would take for
        // a leading term.
        top = T{};
        for (int k = 0; k < by.degree(); ++k) {
            rest.coefficient(i + k) =
                coefficientMultiplyAdd(negated(digit), by.coefficient(k), rest.coefficient(i + k));
        }
    }
    rest.trim();

    if constexpr (std::same_as<T, double>) {
        // The dividend is measured over the same powers. When rest is empty both maxima are -1, so
        // the ratio is 1 and nothing is cleared.
        const int top = rest.degree();
        if (rest.maxAbsCoefficient(top) / maxAbsCoefficient(top) < kRemainderNoise) rest = {};
    }
    // Stored last, because either result may be this polynomial, which the noise test above still
    // reads.
    quotient = digits;
    remainder = rest;
}

template <typename T>
Polynomial<T> Polynomial<T>::remainder(const Polynomial& divisor) const {
    Polynomial quotient;
    Polynomial rest;
    divide(divisor, quotient, rest);
    return rest;
}

template <typename T>
double Polynomial<T>::maxAbsCoefficient(int highestPower) const {
    double largest = -1.0;
    for (int i = 0; i <= std::min(highestPower, degree()); ++i) {
        largest = std::max<double>(largest, std::abs(asNumber(coefficient(i))));
    }
    return largest;
}

template <typename T>
std::ostream& Polynomial<T>::print(std::ostream& stream) const {
    if (empty()) return stream << "0";
    for (int i = degree(); i >= 0; --i) {
        const auto number = asNumber(coefficient(i));
        if (i < degree() && number > 0) stream << "+";
        stream << number;
        if (i > 0) stream << "x";
        if (i > 1) stream << i;
    }
    return stream;
}

// The member templates are defined only in this file, so another coefficient type needs a line
// here and an extern one in the header.
template class Polynomial<double>;
template class Polynomial<GF256>;
template class Polynomial<uint8_t>;

}  // namespace kelm
