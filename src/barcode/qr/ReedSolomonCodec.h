#pragma once

#include <cstdint>
#include <span>

#include "barcode/qr/QRTables.h"
#include "math/algebra/GFPolynomial.h"

namespace kelm {

/// The generator polynomials (x - α⁰)(x - α¹)…(x - α^(d-1)), built on first use and shared by all codecs.
class QRGeneratorPolynomials {
public:
    /// As far as the standard lists them. Symbols use degrees 7 to 30.
    static constexpr int kMaxDegree = 68;

    /// For a degree from 0 to `kMaxDegree`.
    [[nodiscard]] static const GFPolynomial<GF256>& ofDegree(int degree);
};

/// The Reed-Solomon codes of QR symbols. The data and the error-correction codewords each lie block after block, as
/// `QRBlockLayout` describes. Both operations are false, and touch nothing, unless the version and level exist and both
/// spans have exactly their sizes.
class ReedSolomonCodec {
public:
    [[nodiscard]] bool encode(std::span<const uint8_t> data, int version, QRLevel level, std::span<uint8_t> ec);

    /// Corrects both spans in place, by the method of Peterson, Gorenstein and Zierler. True only when every block
    /// ends as a valid codeword, at most `correctablePerBlock` changes away from what it was. On failure the blocks
    /// before the bad one are corrected and the others untouched.
    [[nodiscard]] static bool decode(std::span<uint8_t> data, std::span<uint8_t> ec, int version, QRLevel level);

private:
    GFPolynomial<GF256> remainder_;
};

}  // namespace kelm
