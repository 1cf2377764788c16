#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "barcode/qr/BitStream.h"
#include "barcode/qr/MaskPenalty.h"
#include "barcode/qr/QRSymbol.h"
#include "barcode/qr/ReedSolomonCodec.h"
#include "core/Memory.h"
#include "math/Matrix.h"

namespace kelm {

class LinearSymbology;

/// How the generator's callers choose among the modes of `QREncoder::generate`.
enum class QREncoderMode { Alphanumeric = 0, Byte = 1, Utf8 = 2 };

/// Generates barcodes as grey images of one byte per pixel, 0 dark and 255 light. Each call replaces the symbol before
/// it; after a failure there is no image.
class QREncoder : public QRSymbol {
public:
    /// Generates a symbol of `text`, up to its first zero byte. A linear one is drawn by its `LinearSymbology`, at one
    /// pixel per module, and the last three arguments do not matter.
    ///
    /// A QR symbol is a single segment in the smallest version that holds it, with carriage returns turned into line
    /// feeds, at 4 pixels per module. `mode` is one of
    /// - `Alphanumeric`, which turns lower-case letters into capitals;
    /// - `Byte`;
    /// - `Eci`, for UTF-8 text: a byte segment all the same, without an ECI header, but beginning with a byte-order
    ///   mark if `withByteOrderMark`.
    ///
    /// False for a type, mode or level that does not exist or is not listed, for a text that the symbol cannot carry,
    /// and for an image that would be over 32,768 pixels wide or for which there is no memory.
    [[nodiscard]] bool generate(std::string_view text, BarcodeType type, QRMode mode = QRMode::Byte,
                                QRLevel level = QRLevel::L, bool withByteOrderMark = false);

    /// `generate` for a zero-terminated text. A null text or an unknown mode gives false and changes nothing.
    [[nodiscard]] bool encode(const char* text, BarcodeType type, QREncoderMode mode, QRLevel level,
                              bool withByteOrderMark);

    /// A new encoder that has generated a QR symbol.
    [[nodiscard]] static std::optional<QREncoder> generateNew(std::string_view text, QRMode mode, QRLevel level,
                                                              bool withByteOrderMark = false);

    /// Builds the generated QR symbol anew at another scale, of at least `kMinPixelsPerModule`. False when there is no
    /// such symbol, or its image would be too large.
    [[nodiscard]] bool build(int pixelsPerModule);

    /// Copies the image, row after row. False, with nothing written, unless there is one, it has exactly this width
    /// and height, and `buffer` holds it.
    [[nodiscard]] bool copyModuleImage(std::span<uint8_t> buffer, int width, int height) const;

private:
    void startOver(BarcodeType type);

    bool generateQR(std::string_view text, QRMode mode, QRLevel level, bool withByteOrderMark);
    bool encodePayload();
    std::optional<int> chooseVersion() const;
    void buildDataCodewords();
    void chooseMask();
    bool renderModules();

    bool generateLinear(std::string_view text);
    bool renderLinear(const LinearSymbology& symbology, std::string_view text);

    /// Makes room for `imageWidth()` × `imageHeight()` pixels. Empty when there is no memory for them.
    Matrix<uint8_t> allocateImage();

    BitWriter payload_;
    BitWriter segment_;
    ReedSolomonCodec errorCorrection_;
    MaskPenalty penalty_;

    AlignedArray<uint8_t> image_;
    size_t imageCapacity_ = 0;
    size_t imageSize_ = 0;  ///< 0 while there is no finished image.
};

}  // namespace kelm
