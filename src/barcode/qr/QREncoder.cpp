/*
 * Turns text into a QR or linear symbol and draws it as an image. For QR, generateQR encodes the
 * text, picks the smallest version that holds it and marks the function patterns; build then makes
 * the codewords, places them, chooses a mask and renders, relying on the text, payload and version
 * left by those steps. A linear symbology draws straight into the image. Both share one pixel
 * buffer that is kept between symbols, and an imageSize_ of 0 means that there is no image.
 */
#include "barcode/qr/QREncoder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "barcode/BlockBinarizer.h"
#include "barcode/linear/Code128Symbology.h"
#include "barcode/linear/Code25Symbology.h"
#include "barcode/linear/Code39Symbology.h"
#include "barcode/linear/EanUpcSymbology.h"
#include "barcode/qr/QRTextCodecs.h"
#include "core/TextEncoding.h"

namespace kelm {
namespace {

/// Keeps the number of pixels within an `int`.
constexpr int kMaxImageSide = 32768;

constexpr float kLinearHeightRatio = 0.4f;

constexpr std::array<uint8_t, 2> kPadCodewords = {0xEC, 0x11};

std::optional<QRMode> modeOf(QREncoderMode mode) {
    switch (mode) {
        case QREncoderMode::Alphanumeric: return QRMode::Alphanumeric;
        case QREncoderMode::Byte: return QRMode::Byte;
        // Eci is only a request here: generateQR writes a plain byte segment without an ECI
        // header, and the request merely permits the byte order mark.
        case QREncoderMode::Utf8: return QRMode::Eci;
    }
    return std::nullopt;
}

}  // namespace

bool QREncoder::generate(std::string_view text, BarcodeType type, QRMode mode, QRLevel level, bool withByteOrderMark) {
    startOver(type);
    text = text.substr(0, text.find('\0'));
    if (text.size() >= kTextCapacity) return false;
    if (type == BarcodeType::QR ? generateQR(text, mode, level, withByteOrderMark) : generateLinear(text)) return true;

    // A failed attempt may have set the text, version or size already, so the state is cleared
    // once more.
    startOver(type);
    return false;
}

bool QREncoder::encode(const char* text, BarcodeType type, QREncoderMode mode, QRLevel level, bool withByteOrderMark) {
    const std::optional<QRMode> qrMode = modeOf(mode);
    // A null text or an unknown mode fails before generate runs, so the previous symbol and its
    // image remain.
    return text != nullptr && qrMode && generate(text, type, *qrMode, level, withByteOrderMark);
}

std::optional<QREncoder> QREncoder::generateNew(std::string_view text, QRMode mode, QRLevel level,
                                                bool withByteOrderMark) {
    QREncoder encoder;
    if (!encoder.generate(text, BarcodeType::QR, mode, level, withByteOrderMark)) return std::nullopt;
    return encoder;
}

bool QREncoder::copyModuleImage(std::span<uint8_t> buffer, int width, int height) const {
    if (imageSize_ == 0 || width != imageWidth() || height != imageHeight()) return false;
    if (static_cast<size_t>(width) * static_cast<size_t>(height) != imageSize_ || buffer.size() < imageSize_)
        return false;
    std::copy_n(image_.get(), imageSize_, buffer.begin());
    return true;
}

void QREncoder::startOver(BarcodeType type) {
    reset();
    symbologyType_ = type;
    imageSize_ = 0;
}

bool QREncoder::generateQR(std::string_view text, QRMode mode, QRLevel level, bool withByteOrderMark) {
    if (!isQRLevel(level)) return false;
    heightRatio_ = 1;
    ecLevel_ = level;
    mode_ = mode == QRMode::Eci ? QRMode::Byte : mode;

    text_ = text;
    // Each carriage return is replaced by itself, so a CR LF pair becomes two line feeds and the
    // length stays the same.
    std::replace(text_.begin(), text_.end(), '\r', '\n');
    // The mark becomes part of text_, so the segment's count and the capacity check include it.
    if (mode == QRMode::Eci && withByteOrderMark) text_.insert(0, kUtf8ByteOrderMark);
    if (!encodePayload()) return false;

    const std::optional<int> version = chooseVersion();
    if (!version) return false;
    setVersion(*version);
    markFunctionPatterns();
    return build(kMinPixelsPerModule);
}

bool QREncoder::encodePayload() {
    payload_.clear();
    switch (mode_) {
        case QRMode::Alphanumeric: return QRAlphanumericCodec().encode(text_, payload_);
        case QRMode::Byte: return QRByteCodec().encode(text_, payload_);
        default: return false;
    }
}

std::optional<int> QREncoder::chooseVersion() const {
    for (int version = 1; version <= kMaxQRVersion; ++version) {
        // Bytes always get the room of the widest count, which in a small symbol leaves one to spare.
        const int countBits = qrCountBits(mode_, mode_ == QRMode::Byte ? kMaxQRVersion : version);
        const size_t capacity = QRBlockLayout::of(version, ecLevel_).dataCodewords();
        // Version 1 at level L holds 19 codewords, or 152 bits. With the 16-bit count, 16 bytes
        // take 4 + 16 + 128 = 148 bits and fit, while 17 take 156 and move on to version 2. The
        // terminator is not counted, as a full symbol may cut it short.
        if (kQRModeBits + countBits + payload_.bitCount() <= 8 * capacity) return version;
    }
    return std::nullopt;
}

bool QREncoder::build(int pixelsPerModule) {
    if (symbologyType_ != BarcodeType::QR || version_ == 0) return false;
    // Dividing the limit, rather than multiplying the scale, cannot overflow for a huge scale.
    if (pixelsPerModule > kMaxImageSide / (size_ + 2 * kQuietZone)) return false;
    // A scale that is too small, even zero or negative, is raised and not refused.
    pixelsPerModule_ = std::max(pixelsPerModule, kMinPixelsPerModule);

    buildDataCodewords();
    if (!errorCorrection_.encode(dataCodewords(), version_, ecLevel_, ecCodewords())) return false;

    // Nothing of an earlier build may remain in the grid.
    std::fill(modules_.begin(), modules_.end(), kDark);
    placeCodewords();
    applyFormat();
    chooseMask();
    return renderModules();
}

void QREncoder::buildDataCodewords() {
    segment_.clear();
    segment_.write(static_cast<uint32_t>(mode_), kQRModeBits);
    segment_.write(static_cast<uint32_t>(text_.size()), qrCountBits(mode_, version_));
    segment_.write(payload_);

    codewords_.assign(blockLayout().totalCodewords, 0);
    const std::span<uint8_t> data = dataCodewords();
    std::copy(segment_.bytes().begin(), segment_.bytes().end(), data.begin());

    // Behind an alphanumeric segment, a single codeword that is left over stays 0 instead of becoming padding.
    if (mode_ == QRMode::Alphanumeric && segment_.bytes().size() + 1 >= data.size()) return;

    // Two bytes in version 1 take 4 + 8 + 16 = 28 bits, which the terminator brings to 32, so
    // padding starts at index 4 with 0xEC. The terminator needs no writing, because the codewords
    // start as zeros.
    const size_t terminatedLength = (segment_.bitCount() + kQRModeBits + 7) / 8;
    for (size_t i = terminatedLength; i < data.size(); ++i) data[i] = kPadCodewords[(i - terminatedLength) % 2];
}

void QREncoder::chooseMask() {
    int bestMask = 0;
    int lowestPenalty = std::numeric_limits<int>::max();
    for (int mask = 0; mask < kQRMaskCount; ++mask) {
        changeMask(mask);
        const int penalty = penalty_.score(modules());
        // Among equal penalties the lowest mask number wins.
        if (penalty < lowestPenalty) {
            lowestPenalty = penalty;
            bestMask = mask;
        }
    }
    // The loop ends with the last mask applied, so the best one has to be put back.
    changeMask(bestMask);
}

bool QREncoder::renderModules() {
    Matrix<uint8_t> image = allocateImage();
    if (image.empty()) return false;
    image.fill(kLightPixel);

    const MatrixView<uint8_t> grid = modules();
    const int scale = pixelsPerModule_;
    const int margin = kQuietZone * scale;
    for (int i = 0; i < grid.rows(); ++i) {
        const int top = margin + i * scale;
        uint8_t* pixel = image.row(top) + margin;
        for (int j = 0; j < grid.cols(); ++j) {
            pixel = std::fill_n(pixel, scale, grid.unchecked(i, j) == kDark ? kDarkPixel : kLightPixel);
        }
        // Only the top pixel row of each module row is drawn; at a scale of 3 it is copied to the
        // two below, margins included.
        for (int y = top + 1; y < top + scale; ++y) std::copy_n(image.row(top), image.cols(), image.row(y));
    }
    imageSize_ = image.count();
    return true;
}

bool QREncoder::generateLinear(std::string_view text) {
    heightRatio_ = kLinearHeightRatio;
    switch (symbologyType_) {
        case BarcodeType::Ean8:
        case BarcodeType::Ean13:
        case BarcodeType::UpcA:
        case BarcodeType::UpcE: return renderLinear(EanUpcSymbology(), text);
        case BarcodeType::Code25: return renderLinear(Code25Symbology(), text);
        case BarcodeType::Code39: return renderLinear(Code39Symbology(), text);
        case BarcodeType::Code128: return renderLinear(Code128Symbology(), text);
        default: return false;
    }
}

bool QREncoder::renderLinear(const LinearSymbology& symbology, std::string_view text) {
    size_ = symbology.moduleCount(text.size());
    if (size_ > kMaxImageSide) return false;

    Matrix<uint8_t> image = allocateImage();
    LinearText record = {.type = symbologyType_, .text = std::string(text)};
    if (image.empty() || !symbology.draw(record, {image.cols(), image.rows()}, image.elements())) return false;

    // The text is taken back from the record that was passed to draw, not from the argument.
    text_ = std::move(record.text);
    imageSize_ = image.count();
    return true;
}

Matrix<uint8_t> QREncoder::allocateImage() {
    // The old pixels are about to be overwritten or released, so they stop counting as an image
    // until drawing has succeeded.
    imageSize_ = 0;
    const size_t size = static_cast<size_t>(imageWidth()) * static_cast<size_t>(imageHeight());
    if (size > imageCapacity_) {
        image_ = makeAlignedArray<uint8_t>(size);
        // After a failed allocation the capacity is 0, so the next call tries again.
        imageCapacity_ = image_ ? size : 0;
    }
    if (!image_) return {};
    return Matrix<uint8_t>::view(image_.get(), imageHeight(), imageWidth());
}

}  // namespace kelm
