#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "barcode/qr/BitStream.h"
#include "barcode/qr/QRSymbol.h"

namespace kelm {

/// Turns the sampled modules of a QR symbol into its text.
///
/// It reads numeric, alphanumeric and byte segments in any mixture, and skips ECI headers: no character set is
/// converted, but for half-width katakana, which become UTF-8. It refuses Kanji, structured append and FNC1, most bytes
/// that are not UTF-8, and a symbol without text.
class QRDecoder : public QRSymbol {
public:
    /// Decodes the symbol in the top-left corner of `grid` (0 dark, anything else light), which must be of the version
    /// that its geometry suggested; the version information only confirms that.
    ///
    /// On success the type is QR and `modules()` is the grid with its errors corrected, except in the dark modules of
    /// the function patterns. On failure, which includes a version that does not exist and a grid too small for it,
    /// the type is None and the text is empty.
    [[nodiscard]] bool decode(MatrixView<uint8_t> grid, int expectedVersion);

    /// A new decoder that has decoded `grid`.
    [[nodiscard]] static std::optional<QRDecoder> decodeNew(MatrixView<uint8_t> grid, int expectedVersion);

private:
    bool loadModules(MatrixView<uint8_t> grid, int version);

    bool readVersion() const;
    bool matchVersionInfo(uint32_t word) const;
    bool readFormat();
    bool matchFormatInfo(uint32_t word);
    bool readCodewords();

    bool decodeSegments(std::span<const uint8_t> data);
    /// Adds the bytes that its payload takes to `payloadBytes`.
    bool decodeSegment(BitReader& stream, size_t& payloadBytes);
    bool decodeByteSegment(BitReader& stream, int count);

    std::vector<uint8_t> segmentBytes_;
};

}  // namespace kelm
