#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>

#include "core/SmallVector.h"
#include "math/algebra/Coefficient.h"
#include "math/algebra/GaloisField.h"

namespace kelm {

/// A real coefficient of at most this magnitude counts as zero.
inline constexpr double kVanishingCoefficient = 1e-38;

/// c₀ + c₁x + c₂x² + …, lowest degree first, over the reals (`double`), over `GF256` or over the integers modulo 256
/// (`uint8_t`). Up to degree 7 it allocates nothing.
///
/// A polynomial is trimmed when its highest coefficient is not zero. The trimmed zero polynomial is empty, of degree
/// -1. Sums, differences, derivatives, remainders and copy-constructed polynomials are trimmed.
template <typename T>
class Polynomial {
public:
    Polynomial() = default;

    /// Trimmed.
    Polynomial(std::initializer_list<T> coefficients);

    /// Not trimmed.
    explicit Polynomial(std::span<const T> coefficients);

    /// A view of every `stride`-th element of `storage`, which must outlive it. Changes are written through until the
    /// polynomial is trimmed to a lower degree or outgrows the storage; from then on it has storage of its own.
    Polynomial(std::span<T> storage, int stride);

    /// `degree` + 1 zeros, to be filled in.
    [[nodiscard]] static Polynomial zeros(int degree) { return Polynomial(Length{degree + 1}); }

    Polynomial(const Polynomial& other);

    /// Does not trim.
    Polynomial& operator=(const Polynomial& other);

    [[nodiscard]] int length() const { return length_; }
    [[nodiscard]] int degree() const { return length_ - 1; }
    [[nodiscard]] bool empty() const { return length_ == 0; }

    /// The coefficient of xⁱ, for i from 0 to `degree()`.
    [[nodiscard]] T& coefficient(int i) { return data_[i * stride_]; }
    [[nodiscard]] T coefficient(int i) const { return data_[i * stride_]; }

    [[nodiscard]] T evaluate(T x) const {
        if (empty()) return T{};
        T value = coefficient(degree());
        for (int i = degree() - 1; i >= 0; --i) value = coefficientMultiplyAdd(value, x, coefficient(i));
        return value;
    }

    void trim();

    /// These two do not trim. Bytes and field elements divided by zero become zero.
    void scale(T factor);
    void divideBy(T divisor);

    Polynomial& operator+=(const Polynomial& other);
    Polynomial& operator-=(const Polynomial& other);

    [[nodiscard]] Polynomial derivative() const;

    /// Long division: this = `quotient` · `divisor` + `remainder`. A real remainder that is mere rounding noise beside
    /// the dividend is cleared. Division by the zero polynomial gives an empty quotient and leaves the dividend over.
    /// The results may be the operands.
    void divide(const Polynomial& divisor, Polynomial& quotient, Polynomial& remainder) const;

    [[nodiscard]] Polynomial remainder(const Polynomial& divisor) const;

    /// The largest magnitude among the coefficients of x⁰ to x^`highestPower`; -1 when there is none.
    [[nodiscard]] double maxAbsCoefficient(int highestPower) const;

    /// Writes every term, the highest first: 1 - 2x + 3x² is "3x2-2x+1", and the empty polynomial "0".
    std::ostream& print(std::ostream& stream) const;

private:
    struct Length {
        int value;
    };

    explicit Polynomial(Length length) { resizeOwned(length.value); }

    /// Moves the coefficients to storage of its own, cut or padded with zeros to `length`.
    void resizeOwned(int length);

    Polynomial& addMultiple(const Polynomial& other, T factor);

    SmallVector<T, 8> owned_;
    T* data_ = nullptr;
    ptrdiff_t stride_ = 1;
    int length_ = 0;
    int viewCapacity_ = 0;  ///< In coefficients; 0 unless this is a view.
};

extern template class Polynomial<double>;
extern template class Polynomial<GF256>;
extern template class Polynomial<uint8_t>;

}  // namespace kelm
