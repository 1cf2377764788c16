#include "barcode/qr/QRDecoder.h"

#include <bit>

#include "barcode/qr/QRTextCodecs.h"
#include "barcode/qr/ReedSolomonCodec.h"
#include "core/TextEncoding.h"

namespace kelm {
namespace {

/// Format words lie at least 7 bits apart and version words 8, so no word is this close to two of them.
bool isWithinThreeBits(uint32_t word, uint32_t codeword) {
    return std::popcount(word ^ codeword) <= 3;
}

uint32_t bitOfModule(uint8_t value, int bit) {
    return value == QRSymbol::kDark ? 1u << bit : 0;
}

/// A designator takes one, two or three bytes, as its leading bits 0, 10 or 11 tell.
bool skipEciDesignator(BitReader& stream) {
    const std::optional<uint32_t> first = stream.read(8);
    if (!first) return false;
    const int furtherBytes = *first < 0x80 ? 0 : (*first < 0xC0 ? 1 : 2);
    return stream.read(8 * furtherBytes).has_value();
}

}  // namespace

bool QRDecoder::decode(MatrixView<uint8_t> grid, int expectedVersion) {
    reset();
    if (!loadModules(grid, expectedVersion) || !readVersion() || !readFormat() || !readCodewords()) return false;
    if (!decodeSegments(dataCodewords())) {
        text_.clear();
        return false;
    }

    // Callers show the grid, so give them the corrected one.
    placeCodewords();
    applyFormat();
    symbologyType_ = BarcodeType::QR;
    heightRatio_ = 1;
    return true;
}

std::optional<QRDecoder> QRDecoder::decodeNew(MatrixView<uint8_t> grid, int expectedVersion) {
    QRDecoder decoder;
    if (!decoder.decode(grid, expectedVersion)) return std::nullopt;
    return decoder;
}

bool QRDecoder::loadModules(MatrixView<uint8_t> grid, int version) {
    if (!isQRVersion(version)) return false;
    const int size = qrSizeOfVersion(version);
    if (grid.rows() < size || grid.cols() < size) return false;

    setVersion(version);
    uint8_t* value = modules_.data();
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) *value++ = grid.unchecked(i, j) != 0 ? kLight : kDark;
    }
    return true;
}

bool QRDecoder::readVersion() const {
    if (version_ < kFirstQRVersionWithInfo) return true;

    uint32_t topRight = 0;
    uint32_t bottomLeft = 0;
    for (int bit = 0; bit < kQRVersionBits; ++bit) {
        const auto [first, second] = qrVersionBitPositions(bit, size_);
        topRight |= bitOfModule(moduleAt(first), bit);
        bottomLeft |= bitOfModule(moduleAt(second), bit);
    }
    return matchVersionInfo(topRight) || matchVersionInfo(bottomLeft);
}

bool QRDecoder::matchVersionInfo(uint32_t word) const {
    return isWithinThreeBits(word, qrVersionWord(version_));
}

// The two words tried are not the two copies, but what lies along row 8 and along column 8: a half of each copy.
bool QRDecoder::readFormat() {
    uint32_t alongRow = 0;
    uint32_t alongColumn = 0;
    for (int bit = 0; bit < kQRFormatBits; ++bit) {
        for (const ModulePosition at : qrFormatBitPositions(bit, size_)) {
            (at.column == 8 ? alongColumn : alongRow) |= bitOfModule(moduleAt(at), bit);
        }
    }
    return matchFormatInfo(alongRow) || matchFormatInfo(alongColumn);
}

bool QRDecoder::matchFormatInfo(uint32_t word) {
    for (const QRLevel level : {QRLevel::L, QRLevel::M, QRLevel::Q, QRLevel::H}) {
        for (int mask = 0; mask < kQRMaskCount; ++mask) {
            if (!isWithinThreeBits(word, qrFormatWord({level, mask}))) continue;
            ecLevel_ = level;
            mask_ = mask;
            return true;
        }
    }
    return false;
}

/// False when they have more errors than can be corrected.
bool QRDecoder::readCodewords() {
    markFunctionPatterns();
    extractCodewords();
    return ReedSolomonCodec::decode(dataCodewords(), ecCodewords(), version_, ecLevel_);
}

bool QRDecoder::decodeSegments(std::span<const uint8_t> data) {
    BitReader stream(data);
    // The payloads in whole bytes. Once they fill all but two codewords, no segment fits into the bits that are left.
    size_t payloadBytes = 0;
    while (true) {
        // A full symbol may cut its terminator short, or leave it out. Callers see the text up to its first zero
        // byte, so a text that begins with one is no text.
        const auto mode = static_cast<QRMode>(stream.read(kQRModeBits).value_or(0));
        if (mode == QRMode::Terminator || payloadBytes + 2 >= data.size()) return !text().empty();

        mode_ = mode;
        if (!decodeSegment(stream, payloadBytes) || text_.size() >= kTextCapacity) return false;
    }
}

bool QRDecoder::decodeSegment(BitReader& stream, size_t& payloadBytes) {
    if (mode_ == QRMode::Eci) return skipEciDesignator(stream);

    const std::optional<uint32_t> countField = stream.read(qrCountBits(mode_, version_));
    if (!countField) return false;
    const auto count = static_cast<int>(*countField);
    const size_t bitsBefore = stream.bitsLeft();
    bool decoded = false;
    switch (mode_) {
        case QRMode::Numeric: decoded = QRNumericCodec().decode(stream, count, text_); break;
        case QRMode::Alphanumeric: decoded = QRAlphanumericCodec().decode(stream, count, text_); break;
        case QRMode::Byte: decoded = decodeByteSegment(stream, count); break;
        default: return false;
    }
    payloadBytes += (bitsBefore - stream.bitsLeft() + 7) / 8;
    return decoded;
}

bool QRDecoder::decodeByteSegment(BitReader& stream, int count) {
    segmentBytes_.clear();
    for (int i = 0; i < count; ++i) {
        const std::optional<uint32_t> byte = stream.read(8);
        if (!byte) return false;
        segmentBytes_.push_back(static_cast<uint8_t>(*byte));
    }

    const EncodingGuess guess = core::guessTextEncoding(segmentBytes_);
    const int skipped = guess.hasBom ? static_cast<int>(kUtf8ByteOrderMark.size()) : 0;
    BitReader payload(std::span<const uint8_t>(segmentBytes_).subspan(skipped));
    if (guess.encoding == TextEncoding::ShiftJis) return QRJis8Codec().decode(payload, count, text_);
    return QRByteCodec().decode(payload, count - skipped, text_);
}

}  // namespace kelm
