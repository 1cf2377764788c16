#pragma once

#include <string>
#include <string_view>

#include "barcode/qr/BitStream.h"

namespace kelm {

/// Converts between a text and the payload of one segment of a QR symbol, without the segment's header. Both
/// directions append to their output, and leave part of a result there when they fail. Codecs have no state.
class QRTextCodec {
public:
    virtual ~QRTextCodec() = default;

    /// False for a text that the codec cannot carry.
    [[nodiscard]] virtual bool encode(std::string_view text, BitWriter& payload) const = 0;

    /// Reads `count` characters. False when the payload ends before them or holds a value that stands for none.
    [[nodiscard]] virtual bool decode(BitReader& payload, int count, std::string& text) const = 0;
};

/// Digits, three to 10 bits.
class QRNumericCodec final : public QRTextCodec {
public:
    [[nodiscard]] bool encode(std::string_view text, BitWriter& payload) const override;
    [[nodiscard]] bool decode(BitReader& payload, int count, std::string& text) const override;
};

/// Digits, capitals, the space and "$%*+-./:", two to 11 bits. Lower-case letters are encoded as capitals.
class QRAlphanumericCodec final : public QRTextCodec {
public:
    [[nodiscard]] bool encode(std::string_view text, BitWriter& payload) const override;
    [[nodiscard]] bool decode(BitReader& payload, int count, std::string& text) const override;
};

/// Bytes as they are. Any are encoded, but decoding refuses most of what is not UTF-8. Its check is lenient in two
/// ways: the last byte of a sequence may be any but 0xC0 and 0xC1, and the text may end within a sequence.
class QRByteCodec final : public QRTextCodec {
public:
    [[nodiscard]] bool encode(std::string_view text, BitWriter& payload) const override;
    [[nodiscard]] bool decode(BitReader& payload, int count, std::string& text) const override;
};

/// JIS X 0201 in the payload, UTF-8 in the text: ASCII up to 0x7D, the overline at 0x7E, and half-width katakana at
/// 0xA1 to 0xDF. Any other character is encoded as 0; any other byte is refused.
class QRJis8Codec final : public QRTextCodec {
public:
    [[nodiscard]] bool encode(std::string_view text, BitWriter& payload) const override;
    [[nodiscard]] bool decode(BitReader& payload, int count, std::string& text) const override;
};

}  // namespace kelm
