#pragma once

#include <array>
#include <cstdint>

namespace kelm {
namespace detail {

/// Powers and logarithms to the base α in the field of `Order` + 1 elements, laid out so that a product needs neither
/// a reduction nor a test: the powers repeat once, and the logarithm of zero lands any sum in the zeros behind them.
template <int Order>
struct GaloisTables {
    static constexpr int kLogOfZero = 2 * Order;

    constexpr explicit GaloisTables(int polynomial) {
        logs[0] = kLogOfZero;
        int power = 1;
        for (int i = 0; i < Order; ++i) {
            powers[i] = powers[i + Order] = static_cast<uint8_t>(power);
            logs[power] = static_cast<uint16_t>(i);
            power <<= 1;
            if (power > Order) power ^= polynomial;
        }
    }

    std::array<uint8_t, 2 * kLogOfZero + 1> powers{};
    std::array<uint16_t, 256> logs{};
};

}  // namespace detail

/// An element of GF(2^Bits), the polynomials over GF(2) modulo the primitive `FieldPolynomial`. It is one byte, whose
/// bit i is the coefficient of αⁱ; α, the class of x, generates the field.
///
/// Nothing fails: a quotient by zero, the logarithm of zero and every power of zero are 0.
template <int Bits, int FieldPolynomial>
class GaloisField {
    static_assert(Bits <= 8 && FieldPolynomial >> Bits == 1);

public:
    static const GaloisField zero;
    static const GaloisField one;

    constexpr GaloisField() = default;
    constexpr explicit GaloisField(uint8_t value) : value_(value) {}

    /// α^exponent; zero for an exponent outside 0 to `order()`.
    [[nodiscard]] static constexpr GaloisField fromExponent(int exponent) {
        return exponent >= 0 && exponent <= kOrder ? tabulatedPower(exponent) : GaloisField();
    }

    /// The order of α, which is the number of non-zero elements.
    [[nodiscard]] static constexpr int order() { return kOrder; }

    [[nodiscard]] constexpr uint8_t value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    constexpr bool operator!() const { return value_ == 0; }
    constexpr bool operator==(const GaloisField&) const = default;

    /// The exponent of α that gives this element, from 0 to `order()` - 1.
    [[nodiscard]] constexpr uint8_t log() const { return value_ ? static_cast<uint8_t>(tabulatedLog()) : 0; }

    [[nodiscard]] constexpr GaloisField pow(uint8_t exponent) const {
        return value_ ? tabulatedPower(tabulatedLog() * exponent % kOrder) : GaloisField();
    }

    /// Multiplies by an element of GF(2).
    constexpr void scaleByBit(bool bit) {
        if (!bit) value_ = 0;
    }

    friend constexpr GaloisField operator+(GaloisField a, GaloisField b) { return a ^ b; }
    friend constexpr GaloisField operator-(GaloisField a, GaloisField b) { return a ^ b; }

    friend constexpr GaloisField operator*(GaloisField a, GaloisField b) {
        return tabulatedPower(a.tabulatedLog() + b.tabulatedLog());
    }

    friend constexpr GaloisField operator/(GaloisField a, GaloisField b) {
        return b ? tabulatedPower(a.tabulatedLog() + kOrder - b.tabulatedLog()) : GaloisField();
    }

    constexpr GaloisField& operator+=(GaloisField b) { return *this = *this + b; }
    constexpr GaloisField& operator-=(GaloisField b) { return *this = *this - b; }
    constexpr GaloisField& operator*=(GaloisField b) { return *this = *this * b; }
    constexpr GaloisField& operator/=(GaloisField b) { return *this = *this / b; }

    /// The bit operations work on the raw byte, and do not reduce their result to the field. Shifts count modulo 32.
    friend constexpr GaloisField operator^(GaloisField a, GaloisField b) { return lowByte(a.value_ ^ b.value_); }
    friend constexpr GaloisField operator&(GaloisField a, GaloisField b) { return lowByte(a.value_ & b.value_); }
    constexpr GaloisField operator~() const { return lowByte(~uint32_t{value_}); }
    constexpr GaloisField operator<<(uint32_t bits) const { return lowByte(uint32_t{value_} << (bits % 32)); }
    constexpr GaloisField operator>>(uint32_t bits) const { return lowByte(uint32_t{value_} >> (bits % 32)); }

    constexpr GaloisField& operator^=(GaloisField b) { return *this = *this ^ b; }
    constexpr GaloisField& operator&=(GaloisField b) { return *this = *this & b; }
    constexpr GaloisField& operator<<=(uint32_t bits) { return *this = *this << bits; }
    constexpr GaloisField& operator>>=(uint32_t bits) { return *this = *this >> bits; }

private:
    static constexpr int kOrder = (1 << Bits) - 1;
    static constexpr detail::GaloisTables<kOrder> kTables{FieldPolynomial};

    static constexpr GaloisField lowByte(uint32_t bits) { return GaloisField(static_cast<uint8_t>(bits)); }
    static constexpr GaloisField tabulatedPower(unsigned index) { return GaloisField(kTables.powers[index]); }
    constexpr unsigned tabulatedLog() const { return kTables.logs[value_]; }

    uint8_t value_ = 0;
};

template <int Bits, int FieldPolynomial>
constexpr GaloisField<Bits, FieldPolynomial> GaloisField<Bits, FieldPolynomial>::zero{0};

template <int Bits, int FieldPolynomial>
constexpr GaloisField<Bits, FieldPolynomial> GaloisField<Bits, FieldPolynomial>::one{1};

using GF16 = GaloisField<4, 0x13>;    ///< x⁴ + x + 1
using GF32 = GaloisField<5, 0x25>;    ///< x⁵ + x² + 1
using GF64 = GaloisField<6, 0x43>;    ///< x⁶ + x + 1
using GF256 = GaloisField<8, 0x11D>;  ///< x⁸ + x⁴ + x³ + x² + 1, the field of QR codes

}  // namespace kelm
