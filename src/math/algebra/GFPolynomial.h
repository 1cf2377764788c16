#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "math/algebra/GaloisField.h"

namespace kelm {

/// The polynomial of an error-correcting code: coefficients from the field `F`, highest degree first, in the order of
/// the codewords. Leading zeros are codewords like any other, so nothing trims them.
///
/// Leading coefficients can be dropped and restored without copying. A copy holds only those that are not dropped.
template <typename F>
class GFPolynomial {
public:
    /// The zero constant, without storage.
    GFPolynomial() = default;

    explicit GFPolynomial(std::span<const F> coefficients);

    /// The polynomial of that degree which begins with `leading` and goes on with zeros. A message of k codewords
    /// with the degree k + e - 1 is thus the message times x^e.
    GFPolynomial(std::span<const F> leading, int degree);

    GFPolynomial(const GFPolynomial& other) : GFPolynomial(other.coefficients()) {}
    GFPolynomial& operator=(const GFPolynomial& other);

    /// As the constructor does, in the storage that is already there. `leading` must lie elsewhere.
    void assign(std::span<const F> leading, int degree);

    [[nodiscard]] int degree() const { return static_cast<int>(coefficients().size()) - 1; }

    /// The `degree()` + 1 coefficients.
    [[nodiscard]] std::span<const F> coefficients() const {
        return block_.empty() ? std::span(&kZero, 1) : std::span(block_).subspan(dropped_);
    }
    [[nodiscard]] std::span<F> coefficients();

    /// Lowers the degree by up to `count`. The last coefficient always stays.
    void dropLeading(int count);

    /// Brings back up to `count` of the dropped coefficients.
    void restoreLeading(int count);
    void restoreAll() { dropped_ = 0; }

    void scale(F factor);

    /// A divisor of zero makes every coefficient zero.
    void divideBy(F divisor);

    /// Becomes `dividend` modulo `divisor`, either of which may be this object. The result has as many coefficients as
    /// the divisor's degree, or is the dividend itself when that is of lower degree than the divisor. Storage is
    /// reused, so dividing block after block by a monic generator allocates once.
    void remainder(const GFPolynomial& dividend, const GFPolynomial& divisor);

    [[nodiscard]] F evaluate(F x) const { return evaluate(coefficients(), x); }

    /// The value at `x` of coefficients that lie elsewhere, highest degree first.
    [[nodiscard]] static F evaluate(std::span<const F> coefficients, F x);

private:
    static constexpr F kZero{};

    void reduceBy(std::span<const F> monicDivisor);

    std::vector<F> block_;
    size_t dropped_ = 0;
};

/// A polynomial over GF(2) with a byte, 0 or 1, for each coefficient. Bytes multiply and divide as integers modulo
/// 256; `remainder` adds them by XOR, but `evaluate` as integers.
using BinaryPolynomial = GFPolynomial<uint8_t>;

extern template class GFPolynomial<GF16>;
extern template class GFPolynomial<GF32>;
extern template class GFPolynomial<GF64>;
extern template class GFPolynomial<GF256>;
extern template class GFPolynomial<uint8_t>;

}  // namespace kelm
